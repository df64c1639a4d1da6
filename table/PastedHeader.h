#pragma once

// A pasted block whose first line names its columns ("L (m)<TAB>T (s)" over lines of readings, as
// spreadsheets and loggers write their data first): finding that line, and the column names its
// texts give.

#include <QString>
#include <QStringList>

namespace kes {

class PastedBlock;

// The texts of the block's first line, blanks around them removed, when that line names columns
// over readings: every text of the first line holds a letter and is no number, not even one
// written with a slip (one text at least; an empty one names nothing), and every other line
// holds only readings (numbers, numbers written with a slip such as a decimal comma, which the
// paste then names, or empty fields), one at least. Empty when the block has no such line.
QStringList header_line_texts(const PastedBlock& pasted);

// A column name made from a header text, such as the table takes (a letter first, then letters,
// digits and "_"): accents are dropped, and every run of other characters becomes one "_", with
// none left at either end; a name that would start with a digit is put after "C_". "L (m)" gives
// L_m, "Temp [°C]" Temp_C, "1/T" C_1_T. Empty when the text holds no letter or digit at all.
QString column_name_from_text(const QString& text);

}  // namespace kes
