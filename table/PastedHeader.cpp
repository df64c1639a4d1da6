#include "table/PastedHeader.h"

#include "app/basGeneral_Lib.h"
#include "app/basGridHelpers.h"

#include <algorithm>

namespace kes {

namespace {

bool is_ascii_letter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool is_ascii_digit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

QStringList header_line_texts(const PastedBlock& pasted)
{
    if (pasted.rows() < 2) return {};
    QStringList texts;
    bool names_one = false;
    for (int j = 0; j < pasted.width(0); ++j) {
        const QString text = trim_blanks_view(pasted.field(0, j)).toString();
        // A number, or one written with a slip ("3,26"), is a reading, not a name; and a name
        // holds a letter ("1,5;2" is a line of readings that lacks its tabs).
        if (is_numeric_text(text) || !number_slip_note(text).isEmpty()) return {};
        if (!text.isEmpty() && std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); })) return {};
        names_one = names_one || !text.isEmpty();
        texts << text;
    }
    if (!names_one) return {};
    bool reading = false;
    for (int i = 1; i < pasted.rows(); ++i) {
        for (int j = 0; j < pasted.width(i); ++j) {
            const QString text = trim_blanks_view(pasted.field(i, j)).toString();
            if (text.isEmpty()) continue;
            if (!is_numeric_text(text) && number_slip_note(text).isEmpty()) return {};
            reading = true;
        }
    }
    return reading ? texts : QStringList{};
}

QString column_name_from_text(const QString& text)
{
    // Compatibility decomposition splits an accented letter into its letter and its accent
    // ("é" into "e" and a combining mark), and the accent goes with the other characters.
    const QString plain = text.normalized(QString::NormalizationForm_KD);
    QString name;
    bool gap = false;
    for (const QChar c : plain) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        if (is_ascii_letter(c) || is_ascii_digit(c)) {
            if (gap && !name.isEmpty()) name += u'_';
            name += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    if (!name.isEmpty() && !is_ascii_letter(name.front())) name.prepend(QStringLiteral("C_"));
    return name;
}

}  // namespace kes
