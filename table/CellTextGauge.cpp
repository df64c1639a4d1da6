/*
 * Builds a table of each Latin-1 character's advance, and the widest of them, once from the font's
 * metrics; a text is measured by summing table entries, or whole by the metrics when a character
 * lies beyond Latin-1.
 */
#include "table/CellTextGauge.h"

#include <QChar>
#include <QString>

#include <algorithm>

namespace kes {

CellTextGauge::CellTextGauge(const QFont& font) : font_(font), metrics_(font)
{
    for (int c = 0; c < 256; ++c) {
        advance_[static_cast<std::size_t>(c)] = metrics_.horizontalAdvance(QChar(c));
        widest_ = std::max(widest_, advance_[static_cast<std::size_t>(c)]);
    }
}

int CellTextGauge::width_of_other(const QString& text) const
{
    int sum = 0;
    for (const QChar c : text) {
        // One character beyond the table drops the partial sum, and the whole text is measured at
        // once.
        if (c.unicode() > 255) return metrics_.horizontalAdvance(text);
        sum += advance_[c.unicode()];
    }
    return sum;
}

}  // namespace kes
