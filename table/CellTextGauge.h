#pragma once

#include <QAnyStringView>
#include <QFont>
#include <QFontMetrics>
#include <QLatin1StringView>
#include <QString>

#include <array>
#include <limits>
#include <type_traits>

namespace kes {

// The width in pixels of cell texts in one font, fast enough for a table of millions of numbers:
// the advance of each Latin-1 character is looked up once, and a text of them is the sum of its
// characters' advances (a text beyond Latin-1 is measured whole).
class CellTextGauge {
public:
    explicit CellTextGauge(const QFont& font);

    const QFont& font() const { return font_; }
    int width(QAnyStringView text) const
    {
        return text.visit([this](auto view) {
            if constexpr (std::is_same_v<decltype(view), QLatin1StringView>) {
                int sum = 0;
                for (const char c : view) sum += advance_[static_cast<unsigned char>(c)];
                return sum;
            } else {
                return width_of_other(view.toString());
            }
        });
    }
    // No text like this one (its kind and length) is wider than this: a bound for a text of
    // Latin-1 characters, which is as cheap to make as its length; a text of other characters
    // has none (some of them are wider than any Latin-1 one) and is to be measured.
    int most_for(QAnyStringView text) const
    {
        return text.visit([this](auto view) {
            if constexpr (std::is_same_v<decltype(view), QLatin1StringView>)
                return static_cast<int>(view.size()) * widest_;
            else
                return std::numeric_limits<int>::max();
        });
    }

private:
    int width_of_other(const QString& text) const;

    QFont font_;
    QFontMetrics metrics_;
    std::array<int, 256> advance_{};
    int widest_ = 0;
};

}  // namespace kes
