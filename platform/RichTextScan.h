#pragma once

#include <QChar>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace kes::rich_text {

inline bool is_ascii_letter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
inline bool is_ascii_digit(QChar c) { return c >= u'0' && c <= u'9'; }

// One RTF control word: letters, an optional signed number, an optional blank delimiter.
struct ControlWord {
    QStringView word;
    bool has_number = false;
    long long number = 0;  // saturates at ±kControlNumberLimit
    bool blank_delimited = false;
    qsizetype end = 0;     // position just after the word and its delimiter
};

inline constexpr long long kControlNumberLimit = 1'000'000'000;

// Reads the control word whose first letter is at `start` (just after the backslash).
ControlWord scan_control_word(QStringView rtf, qsizetype start);

// The byte of a "\'xx" symbol: up to two hex digits from `start` (just after the quote).
struct HexByte {
    int value = -1;  // -1 when fewer than two digits follow
    qsizetype end = 0;
};

HexByte scan_hex_byte(QStringView rtf, qsizetype start);

// After a \uN character come the characters that stand in for it in readers without Unicode;
// a reader with Unicode skips them. \ucN gives their count for the rest of the group (1 at
// first). A text character, a control word or a control symbol each counts as one, line ends
// count as none, and a brace ends the run. The reader and the writer of saved files follow this
// one rule, so a saved file skips exactly what its document skips.
class UnicodeFallback {
public:
    static constexpr int kMaxCount = 16;

    void open_group();
    void close_group();
    // Called for each text character, control word and control symbol in turn: true when it is
    // a stand-in to skip.
    bool skip();
    // Called for each control word that was not skipped.
    void control_word(const ControlWord& control);
    // How many stand-ins follow a \uN written here.
    int count() const { return counts_.back(); }

private:
    std::vector<std::uint8_t> counts_{1};  // one per open group
    int pending_ = 0;
};

}  // namespace kes::rich_text
