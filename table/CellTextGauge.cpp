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

int CellTextGauge::width(QAnyStringView text) const
{
    return text.visit([this](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QLatin1StringView>) {
            int sum = 0;
            for (const char c : view) sum += advance_[static_cast<unsigned char>(c)];
            return sum;
        } else if constexpr (std::is_same_v<View, QStringView>) {
            int sum = 0;
            for (const QChar c : view) {
                if (c.unicode() > 255) return metrics_.horizontalAdvance(view.toString());
                sum += advance_[c.unicode()];
            }
            return sum;
        } else {
            return metrics_.horizontalAdvance(view.toString());
        }
    });
}

}  // namespace kes
