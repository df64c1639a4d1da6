#include "app/EquationRows.h"

#include "app/basGeneral_Lib.h"

namespace kes {

namespace {

EquationRowKind row_kind(QStringView row)
{
    if (row.startsWith(u"f(")) return EquationRowKind::Implicit;
    if (row.startsWith(u"d(")) return EquationRowKind::Differential;
    return row.isEmpty() ? EquationRowKind::Empty : EquationRowKind::Explicit;
}

}  // namespace

EquationRowKind equation_row_kind(const QString& row) { return row_kind(row); }

QString defined_variable(const QString& row) { return defined_variable_view(row).toString(); }

QString left_hand_side(const QString& row) { return left_hand_side_view(row).toString(); }

QString right_hand_side(const QString& row) { return right_hand_side_view(row).toString(); }

QStringView defined_variable_view(QStringView row)
{
    switch (row_kind(row)) {
    case EquationRowKind::Empty:
        return {};
    case EquationRowKind::Explicit:
        return left_hand_side_view(row);
    case EquationRowKind::Implicit:
    case EquationRowKind::Differential:
        break;
    }
    const qsizetype open = row.indexOf(u'(');
    const qsizetype close = row.indexOf(u')', open);
    return close < 0 ? QStringView() : trim_blanks_view(row.mid(open + 1, close - open - 1));
}

QStringView left_hand_side_view(QStringView row)
{
    const qsizetype equals = row.indexOf(u'=');
    return trim_blanks_view(equals < 0 ? row : row.left(equals));
}

QStringView right_hand_side_view(QStringView row)
{
    const qsizetype equals = row.indexOf(u'=');
    return equals < 0 ? QStringView() : trim_blanks_view(row.mid(equals + 1));
}

QString independent_variable(const QString& row)
{
    const qsizetype close = row.indexOf(u')', row.indexOf(u'('));
    if (close < 0) return {};
    const qsizetype open = row.indexOf(u'(', close);
    const qsizetype end = open < 0 ? -1 : row.indexOf(u')', open);
    return end < 0 ? QString() : trim_blanks(row.mid(open + 1, end - open - 1));
}

QString implicit_equation_row(const QString& name, const QString& expression)
{
    return QStringLiteral("f(") + name + QStringLiteral(") = ") + expression;
}

QString differential_equation_row(const QString& name, const QString& independent, const QString& expression)
{
    return QStringLiteral("d(") + name + QStringLiteral(")/d(") + independent + QStringLiteral(") = ") + expression;
}

QString explicit_equation_row(const QString& name, const QString& expression)
{
    return name + QStringLiteral(" = ") + expression;
}

}  // namespace kes
