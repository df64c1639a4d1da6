#include "app/EquationRows.h"

#include "app/basGeneral_Lib.h"

namespace kes {

EquationRowKind equation_row_kind(const QString& row)
{
    if (row.startsWith(QLatin1String("f("))) return EquationRowKind::Implicit;
    if (row.startsWith(QLatin1String("d("))) return EquationRowKind::Differential;
    return row.isEmpty() ? EquationRowKind::Empty : EquationRowKind::Explicit;
}

QString defined_variable(const QString& row)
{
    switch (equation_row_kind(row)) {
    case EquationRowKind::Empty:
        return {};
    case EquationRowKind::Explicit:
        return left_hand_side(row);
    case EquationRowKind::Implicit:
    case EquationRowKind::Differential:
        break;
    }
    const qsizetype open = row.indexOf(u'(');
    const qsizetype close = row.indexOf(u')', open);
    return close < 0 ? QString() : trim_blanks(row.mid(open + 1, close - open - 1));
}

QString left_hand_side(const QString& row)
{
    const qsizetype equals = row.indexOf(u'=');
    return trim_blanks(equals < 0 ? row : row.left(equals));
}

QString right_hand_side(const QString& row)
{
    const qsizetype equals = row.indexOf(u'=');
    return equals < 0 ? QString() : trim_blanks(row.mid(equals + 1));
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
