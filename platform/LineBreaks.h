#pragma once

#include <QString>
#include <QStringView>

class QTextDocument;

namespace kes {

// Where a line of an equation or a report may wrap: after a blank, or after an operator (+ - * /
// ^ = , ; < > & |) that stands between two operands. Never inside a number or a name: the sign
// of a number ("-3", "2*-3") and of its exponent ("1.5E-08") stays with its digits, and the two
// characters of "<=", ">=", "<>" stay together. A reader who finds "0." at the end of a line and
// "001" on the next takes them for two numbers.

// True when a line may break between text[at] and text[at + 1].
bool may_break_after(QStringView text, qsizetype at);

// How many characters of text go on a line that holds at most `fitting` of them: up to the last
// place where the line may break, else (one unbroken word longer than the line) `fitting`. All
// of text when it fits.
qsizetype line_break_length(QStringView text, qsizetype fitting);

// The zero-width space that marks a break for a laid-out document: its layout breaks only at
// blanks and where the Unicode rules allow, and those allow none inside "0.001*sin(x*9)".
inline constexpr char16_t kBreakMark = u'\u200B';

// Puts a break mark after every operator where a line may break and the layout would not break
// by itself (no blank follows), each in the format of the character before it.
void mark_line_breaks(QTextDocument& document);

// text without break marks.
QString without_break_marks(QString text);

}  // namespace kes
