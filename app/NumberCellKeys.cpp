#include "app/NumberCellKeys.h"

#include "platform/Grid.h"

namespace kes {

namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;

bool ends_with_exponent(const QString& text) { return text.endsWith(u'E') || text.endsWith(u'e'); }

bool has_exponent(const QString& text) { return text.contains(u'E') || text.contains(u'e'); }

}  // namespace

NumberCellKey number_cell_key(const QString& text, int key_ascii)
{
    NumberCellKey result{text, false};
    QString& t = result.text;
    if (key_ascii >= '0' && key_ascii <= '9') {
        t += QChar(key_ascii);
    } else if (key_ascii == '.') {
        if (!t.contains(u'.') && !has_exponent(t)) t += u'.';
    } else if (key_ascii == kBackspace) {
        t.chop(1);
    } else if (key_ascii == '-') {
        if (t.isEmpty() || ends_with_exponent(t)) t += u'-';
    } else if (key_ascii == '+') {
        if (ends_with_exponent(t)) t += u'+';
    } else if (key_ascii == 'E' || key_ascii == 'e') {
        if (!has_exponent(t)) t += QChar(key_ascii);
    } else if (key_ascii == kEnter) {
        if (ends_with_exponent(t)) t.chop(1);
        result.next_row = true;
    }
    return result;
}

bool type_into_number_cell(Grid& grid, int& key_ascii)
{
    const bool rule_key = key_ascii >= ' ' || key_ascii == kBackspace || key_ascii == kEnter;
    if (!rule_key) return false;
    const int row = grid.Row();
    const int col = grid.Col();
    const QString text = grid.TextMatrix(row, col);
    const NumberCellKey key = number_cell_key(text, key_ascii);
    key_ascii = 0;
    grid.setTextMatrix(row, col, key.text);
    if (key.next_row && row < grid.Rows() - 1) grid.setRow(row + 1);
    return key.text != text;
}

}  // namespace kes
