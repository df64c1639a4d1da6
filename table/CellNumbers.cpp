#include "table/CellNumbers.h"

#include "app/basGeneral_Lib.h"

#include <algorithm>

namespace kes {

namespace {

constexpr int kNamedCells = 5;   // rows named in a report line; the rest are counted
constexpr int kQuotedChars = 24; // a longer cell text is shown by its beginning

QString quoted(const QString& text)
{
    const QString shown = text.size() > kQuotedChars ? text.left(kQuotedChars - 3) + QStringLiteral("...") : text;
    return u'"' + shown + u'"';
}

}  // namespace

QString CellNotNumber::message(const QString& consequence) const
{
    // A slip that explains the text (a decimal comma) is named, so that the cell can be mended.
    const QString slip = number_slip_note(text);
    return QStringLiteral("Row %1 of column '").arg(row) + column + QStringLiteral("' holds \"") + text +
           QStringLiteral("\", which is not a number") +
           (slip.isEmpty() ? QString() : QStringLiteral(" (it ") + slip + u')') + QStringLiteral(": ") + consequence +
           u'.';
}

std::optional<double> cell_number(const QString& text)
{
    const double leading = leading_number(text);  // raises for a number beyond the range
    if (!is_numeric_text(text)) return std::nullopt;
    return leading;
}

QString LeftOutCells::description() const
{
    const int n = count();
    QString text = QString::number(n) + (n == 1 ? QStringLiteral(", not a number: row ")
                                                : QStringLiteral(", not numbers: rows "));
    const int named = std::min(n, kNamedCells);
    for (int i = 0; i < named; ++i) {
        if (i > 0) text += i == named - 1 && n == named ? QStringLiteral(" and ") : QStringLiteral(", ");
        const auto& [row, cell] = cells_[static_cast<std::size_t>(i)];
        text += QString::number(row) + u' ' + quoted(cell);
    }
    if (n > named) text += QStringLiteral(" and %1 more").arg(n - named);
    return text;
}

}  // namespace kes
