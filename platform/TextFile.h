#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <utility>

namespace kes {

// Reading and saving the program's files. Text files are written as UTF-8, but older files are
// 8-bit Windows-1252, a file saved by another program may be UTF-16 (or UTF-32) told by its
// byte-order mark (UTF-16 also without one), and line ends may be CR LF, a lone CR or a lone LF.

// The bytes as the UTF-16 or UTF-32 their byte-order mark tells; else as UTF-8 (a leading
// byte-order mark dropped) when they are all complete, valid UTF-8 (the end included), else as
// Windows-1252.
QString decode_text(const QByteArray& bytes);

// The encoding a UTF-16 or UTF-32 byte-order mark at the start of the bytes tells, or UTF-16
// written without a mark, told by the zero byte beside each Latin character; none for any other
// start (UTF-8's own mark among them).
std::optional<QStringConverter::Encoding> wide_text_encoding(QByteArrayView bytes);

// The bytes of a text told by a UTF-16 or UTF-32 mark, as UTF-8 without the mark, for readers
// that look at the bytes themselves; any other bytes as they are.
QByteArray utf8_of_wide_text(const QByteArray& bytes);

// True when every byte is ASCII: such bytes decode to the same text in either encoding, a
// character a byte.
bool is_ascii(QByteArrayView bytes);

// True when the bytes read as they are, a character a byte: ASCII, and no UTF-16 written without
// a mark (whose zero bytes are ASCII too).
bool reads_as_ascii(QByteArrayView bytes);

// Decodes bytes as decode_text does, a slice at a time, so that megabytes never hold the window
// for long: as UTF-8 while the bytes are valid UTF-8, and once an invalid sequence shows, from
// the start again as Windows-1252.
class TextDecoder {
public:
    explicit TextDecoder(QByteArray bytes);
    // Decodes about `budget` more bytes; true once all of them are decoded.
    bool decode_some(qsizetype budget);
    // The whole text, once decoded (it is handed over, not copied).
    QString take_text() { return std::move(text_); }

private:
    QByteArray bytes_;
    qsizetype pos_ = 0;
    bool windows_1252_ = false;
    std::optional<QStringDecoder> wide_;  // for bytes a UTF-16 or UTF-32 mark tells
    QString text_;
};

// The first `count` characters of decode_text(bytes), decoding no more than those when they
// are plain ASCII (the same in both decodings).
QString decoded_start(const QByteArray& bytes, qsizetype count);

// The text without the line end of its last line (CR LF, CR or LF), which would otherwise show
// as an empty line: a text file's last line ends as every other does. A text of megabytes is
// neither gone through nor copied for it.
QString without_final_line_end(QString text);

// The character a Windows-1252 byte stands for. The five bytes the code page leaves undefined
// keep their Latin-1 control characters.
char16_t windows_1252_char(unsigned char byte);

// The lines of text; CR LF, a lone CR and a lone LF each end a line. A line end at the very
// end does not start another, empty line, so "a\r\nb\r\n" is two lines and "" none.
QStringList split_lines(const QString& text);

// True when the bytes end with a line end (CR or LF), or are empty.
bool ends_with_line_end(QByteArrayView bytes);

// True when the bytes are all complete, valid UTF-8 (the end included). Looked at a slice at a
// time: a file of megabytes is not decoded whole for it.
bool is_valid_utf8(QByteArrayView bytes);

// The lines of a file as split_lines makes them of decode_text(bytes), each decoded only when it
// is asked for: a reader that uses the first dozen lines of a file of megabytes neither decodes
// nor splits the rest. Lines are best asked for in order; an earlier one is found again from the
// start. Made from lines already split, it hands out those.
class TextFileLines {
public:
    explicit TextFileLines(QByteArray bytes);
    TextFileLines(QStringList lines);  // NOLINT: lines already split stand for a file
    TextFileLines(std::initializer_list<QString> lines) : TextFileLines(QStringList(lines)) {}

    // The number of lines; counted once, without decoding any.
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // Line i (from 0), i below size().
    QString at(qsizetype i) const;
    QString operator[](qsizetype i) const { return at(i); }
    // Line i, or an empty text beyond the last line.
    QString value(qsizetype i) const { return i >= 0 && i < size() ? at(i) : QString(); }
    // The first count lines (fewer when the file has fewer).
    QStringList first(qsizetype count) const;
    // True when the last line ends with a line end, as every line a save writes does (and for an
    // empty file, or lines already split); false when the file stops inside its last line.
    bool last_line_ended() const;

private:
    // Where the line after the one starting at pos starts (bytes_.size() after the last).
    qsizetype next_line_start(qsizetype pos, qsizetype& line_end) const;
    // Where the line before the one starting at pos starts (pos past the file's first line).
    qsizetype previous_line_start(qsizetype pos) const;

    QStringList split_;
    bool from_bytes_ = false;
    QByteArray bytes_;
    bool utf8_ = true;
    qsizetype text_start_ = 0;  // after a byte-order mark
    mutable qsizetype size_ = -1;
    // The line the last look-up ended on, and where it starts.
    mutable qsizetype cursor_line_ = 0;
    mutable qsizetype cursor_pos_ = 0;
};

// The text with each line break written as CR LF, as files and the clipboard carry text: CR LF,
// a lone CR or LF, and a text box's paragraph and line separators alike.
QString with_crlf_line_ends(const QString& text);

// The text made to stand on one line of a file: every CR and LF becomes a blank.
QString one_line(QString text);

// Asks the system to back a large buffer that is about to be written whole (a file's bytes, a
// document's text) with large pages where it offers them on request: touching megabytes a small
// page at a time costs more than reading them. Nothing changes in what the buffer holds; a
// small buffer, or a system without such pages, is left as it is.
void prefer_large_pages(void* data, qsizetype size);

// The path as the file system names it, for QFile, QFileInfo and QDir: a relative name that
// begins with ":" (":x.kes") is a file in the current folder, never one of the program's own
// resources, so it is given with "./" before it. Any other path is returned as it is.
QString file_system_path(const QString& path);

// Why the file at path cannot be read, in plain words that name it: "File not found: " and the
// path when nothing is there; that it is a folder, or a pipe, socket or device; that the user
// may not open the folder on its way (naming that folder) or may not read the file; else the
// system's own words.
QString read_refusal(const QString& path);

// True when nothing at all is at path (no folder on the way keeps it from being looked at).
bool nothing_at(const QString& path);

// Why the file at path could not be written, in plain words that name it and, where that is the
// cause, its folder: no such folder, no permission to write in it or to replace the file, a full
// disk, a disk that can only be read, a file larger than the system allows. error_number is the
// failure's errno (0 when unknown); the system's own words (by default those of error_number)
// follow in brackets.
QString write_refusal(const QString& path, int error_number, const QString& system_words = {});

// The whole file at path, decoded. False, with text left empty, when it cannot be read.
bool read_text_file(const QString& path, QString& text);

// The whole file at path as it is. False, with bytes left empty, when it cannot be read or is no
// regular file (a folder, a pipe, a device).
bool read_file_bytes(const QString& path, QByteArray& bytes);

// The first max_bytes bytes of the file at path (all of a shorter file). False, with bytes left
// empty, when it cannot be read or is no regular file.
bool read_file_head(const QString& path, qint64 max_bytes, QByteArray& bytes);

// Writes bytes to a temporary file beside path and renames it over path only when everything
// was written, so a failed save leaves any earlier file as it was. False on failure, with error
// saying why (write_refusal); the folder must exist.
bool save_file_atomically(const QString& path, const QByteArray& bytes, QString& error);

}  // namespace kes
