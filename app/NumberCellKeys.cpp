#include "app/NumberCellKeys.h"

#include "app/basGridHelpers.h"
#include "platform/Grid.h"

#include <QObject>

#include <optional>

namespace kes {

namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;

bool ends_with_exponent(const QString& text) { return text.endsWith(u'E') || text.endsWith(u'e'); }

bool has_exponent(const QString& text) { return text.contains(u'E') || text.contains(u'e'); }

bool has_digit(const QString& text)
{
    for (const QChar c : text)
        if (c.isDigit()) return true;
    return false;
}

// The text with the printable character key appended when it can continue a number there.
std::optional<QString> continued(const QString& t, int key)
{
    bool fits = false;
    if (key >= '0' && key <= '9')
        fits = true;
    else if (key == '.')
        fits = !t.contains(u'.') && !has_exponent(t);
    else if (key == '-')
        fits = t.isEmpty() || ends_with_exponent(t);
    else if (key == '+')
        fits = ends_with_exponent(t);
    else if (key == 'E' || key == 'e')
        fits = !has_exponent(t) && has_digit(t);
    if (!fits) return std::nullopt;
    return t + QChar(key);
}

}  // namespace

NumberCellKey number_cell_key(const QString& text, int key_ascii, bool first_key)
{
    NumberCellKey result{text, true, false};
    QString& t = result.text;
    if (key_ascii == kBackspace) {
        t.chop(1);
    } else if (key_ascii == kEnter) {
        if (ends_with_exponent(t)) t.chop(1);
        result.next_row = true;
    } else if (key_ascii < ' ') {
        result.taken = false;  // a control character is no key of the rule
    } else if (const std::optional<QString> fresh = first_key ? continued(QString(), key_ascii) : std::nullopt) {
        t = *fresh;  // a new value in place of the old one
    } else if (const std::optional<QString> longer = continued(t, key_ascii)) {
        t = *longer;
    } else {
        result.taken = false;
    }
    return result;
}

namespace {

// The start of every note on a character no number holds: '"," is no part of a number: '.
QString no_part_of_a_number(int key_ascii)
{
    const QString key = key_ascii == ' ' ? QStringLiteral("A blank") : u'"' + QString(QChar(key_ascii)) + u'"';
    return key + QStringLiteral(" is no part of a number: ");
}

}  // namespace

QString key_not_in_number_note(int key_ascii)
{
    return no_part_of_a_number(key_ascii) +
           QStringLiteral("Solve refuses this cell until it holds one number, of digits, one \".\" as the decimal "
                          "point, a leading \"-\" and an exponent (as in -1.5E-3).");
}

QString key_goes_on_in_box_note(int key_ascii)
{
    return no_part_of_a_number(key_ascii) +
           QStringLiteral("the typing goes on in the box above the table, which asks what to make of the text when "
                          "it is accepted.");
}

QString typed_over(const QString& text, int key_ascii, bool first_key)
{
    return (first_key ? QString() : text) + QChar(key_ascii);
}

CellFirstKey::CellFirstKey(Grid& grid)
{
    entered_ = QObject::connect(&grid, &Grid::EnterCell, [this] { typing_ = false; });
}

CellFirstKey::~CellFirstKey() { QObject::disconnect(entered_); }

void CellFirstKey::typed(int key_ascii, bool taken)
{
    // Enter ends the value, also on the last row where it does not move on.
    if (key_ascii == kEnter)
        typing_ = false;
    else if (taken)
        typing_ = true;
}

namespace {

struct TypedKey {
    bool taken = false;    // the rule took the key
    bool changed = false;  // the cell's text changed
};

TypedKey type_key(Grid& grid, int& key_ascii, bool first_key)
{
    const bool rule_key = key_ascii >= ' ' || key_ascii == kBackspace || key_ascii == kEnter;
    if (!rule_key) return {};
    const int row = grid.Row();
    const int col = grid.Col();
    const QString text = grid.TextMatrix(row, col);
    NumberCellKey key = number_cell_key(text, key_ascii, first_key);
    if (!key.taken) {
        // The cell takes what the rule refuses, so that what it shows is what was typed ("3,14"
        // stands as typed, where leaving the comma out would make it 314), and says why Solve
        // will refuse it.
        key.text = typed_over(text, key_ascii, first_key);
        key.taken = true;
        tell_at_cell(grid, key_not_in_number_note(key_ascii));
    }
    key_ascii = 0;
    grid.setTextMatrix(row, col, key.text);
    if (key.next_row && row < grid.Rows() - 1) grid.setRow(row + 1);
    return {key.taken, key.text != text};
}

}  // namespace

bool type_into_number_cell(Grid& grid, int& key_ascii, bool first_key)
{
    return type_key(grid, key_ascii, first_key).changed;
}

bool NumberCellTyping::type(int& key_ascii)
{
    const int key = key_ascii;
    const TypedKey typed = type_key(grid_, key_ascii, first_key_.first());
    first_key_.typed(key, typed.taken);
    return typed.changed;
}

}  // namespace kes
