#include "platform/DrawingSurface.h"

#include "platform/RichTextReader.h"
#include "platform/TextFile.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

namespace kes {

namespace {

constexpr double kInchesPerMeter = 1.0 / 0.0254;
constexpr double kTwipsPerInch = 1440.0;
// The widest pen, in device pixels, whose segments are drawn with square ends.
constexpr double kThinPen = 2.5;

// The lines a text prints as; the empty text is one empty line.
QStringList text_lines(const QString& text)
{
    QStringList lines = split_lines(text);
    if (lines.isEmpty()) lines << QString();
    return lines;
}

double widest_line(const QStringList& lines, const QFontMetricsF& metrics)
{
    double widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Qt counts a sixteenth of a degree; the surface's angles are radians.
int sixteenths_of_degree(double radians) { return static_cast<int>(std::lround(radians * 180.0 / M_PI * 16.0)); }

}  // namespace

QFont qt_font(const font_spec& spec)
{
    install_font_substitutes();
    QFont font(spec.name);
    font.setPointSizeF(spec.size > 0 ? spec.size : 1.0);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    return font;
}

// ---- DrawingSurface

DrawingSurface::DrawingSurface(double scale_width, double scale_height)
    : scale_width_(scale_width), scale_height_(scale_height)
{
}

void DrawingSurface::set_font(const font_spec& font)
{
    font_ = font;
    font_changed();
}

void DrawingSurface::polyline(const QPointF* points, std::size_t count, const QColor& color)
{
    for (std::size_t i = 1; i < count; ++i)
        line(points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y(), color);
}

void DrawingSurface::figure(std::uint64_t, double, double x, double y, const Figure& draw) { draw(*this, x, y); }

void DrawingSurface::figures(std::uint64_t key, double reach, const QPointF* centres, std::size_t count, const Figure& draw)
{
    for (std::size_t i = 0; i < count; ++i) figure(key, reach, centres[i].x(), centres[i].y(), draw);
}

// ---- PainterSurface

PainterSurface::PainterSurface(QPainter& painter, double scale_width, double scale_height, double device_per_twip,
                               double device_per_pen)
    : DrawingSurface(scale_width, scale_height), painter_(painter), k_(device_per_twip), pen_unit_(device_per_pen)
{
    font_changed();
}

double PainterSurface::device_pen_width() const { return pen_width() * pen_unit_; }

void PainterSurface::use_pen(const QColor& color, Edge edge)
{
    painter_.setBrush(Qt::NoBrush);
    if (edge == Edge::Crisp) {
        painter_.setRenderHint(QPainter::Antialiasing, false);
        const int width = std::max(1, static_cast<int>(std::lround(device_pen_width())));
        painter_.setPen(QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        return;
    }
    painter_.setRenderHint(QPainter::Antialiasing, true);
    // Round ends keep the joints of thick segments smooth; on thin pens square ends do as well
    // and cost far less (no arcs to flatten for every one of many short segments).
    const double width = device_pen_width();
    const Qt::PenCapStyle cap = width <= kThinPen ? Qt::SquareCap : Qt::RoundCap;
    painter_.setPen(QPen(color, width, Qt::SolidLine, cap, Qt::RoundJoin));
}

void PainterSurface::clear()
{
    const QRect whole(0, 0, painter_.device()->width(), painter_.device()->height());
    painter_.fillRect(whole, Qt::white);
    last_stamp_ = QPoint(INT32_MIN, INT32_MIN);
}

void PainterSurface::line(double x1, double y1, double x2, double y2, const QColor& color, Edge edge)
{
    use_pen(color, edge);
    if (edge == Edge::Crisp)
        painter_.drawLine(QPoint(static_cast<int>(std::lround(x1 * k_)), static_cast<int>(std::lround(y1 * k_))),
                          QPoint(static_cast<int>(std::lround(x2 * k_)), static_cast<int>(std::lround(y2 * k_))));
    else
        painter_.drawLine(QPointF(x1 * k_, y1 * k_), QPointF(x2 * k_, y2 * k_));
}

void PainterSurface::rectangle(double x1, double y1, double x2, double y2, const QColor& color, Edge edge)
{
    use_pen(color, edge);
    const double left = std::min(x1, x2) * k_;
    const double top = std::min(y1, y2) * k_;
    const double width = std::abs(x2 - x1) * k_;
    const double height = std::abs(y2 - y1) * k_;
    if (edge == Edge::Crisp)
        painter_.drawRect(QRect(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
                                static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height))));
    else
        painter_.drawRect(QRectF(left, top, width, height));
}

void PainterSurface::fill_rectangle(double x1, double y1, double x2, double y2, const QColor& color)
{
    // Fills cover whole device pixels, so boxes and marker backgrounds have clean edges.
    const int left = static_cast<int>(std::lround(std::min(x1, x2) * k_));
    const int top = static_cast<int>(std::lround(std::min(y1, y2) * k_));
    const int right = static_cast<int>(std::lround(std::max(x1, x2) * k_));
    const int bottom = static_cast<int>(std::lround(std::max(y1, y2) * k_));
    painter_.fillRect(QRect(left, top, std::max(1, right - left + 1), std::max(1, bottom - top + 1)), color);
}

void PainterSurface::circle(double x, double y, double radius, const QColor& color)
{
    use_pen(color, Edge::Smooth);
    painter_.drawEllipse(QPointF(x * k_, y * k_), radius * k_, radius * k_);
}

void PainterSurface::arc(double x, double y, double radius, double start, double end, const QColor& color)
{
    use_pen(color, Edge::Smooth);
    double span = end - start;
    if (span < 0) span += 2 * M_PI;  // counterclockwise through the start of the circle
    const double r = radius * k_;
    painter_.drawArc(QRectF(x * k_ - r, y * k_ - r, 2 * r, 2 * r), sixteenths_of_degree(start),
                     sixteenths_of_degree(span));
}

void PainterSurface::point(double x, double y, const QColor& color)
{
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setPen(QPen(color, device_pen_width(), Qt::SolidLine, Qt::RoundCap));
    painter_.drawPoint(QPointF(x * k_, y * k_));
}

void PainterSurface::font_changed()
{
    qfont_ = qt_font(font());
    if (qfont_.pointSizeF() < least_text_points_) qfont_.setPointSizeF(least_text_points_);
}

void PainterSurface::set_least_text_points(double points)
{
    least_text_points_ = points;
    font_changed();
}

void PainterSurface::print(const QString& text)
{
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    painter_.setFont(qfont_);
    painter_.setPen(fore_color());
    const QFontMetricsF metrics(painter_.font(), painter_.device());
    double baseline = current_y() * k_ + metrics.ascent();
    for (const QString& line : text_lines(text)) {
        painter_.drawText(QPointF(current_x() * k_, baseline), line);
        baseline += metrics.height();
    }
}

double PainterSurface::text_width(const QString& text)
{
    const QFontMetricsF metrics(qfont_, painter_.device());
    return widest_line(text_lines(text), metrics) / k_;
}

double PainterSurface::text_height(const QString& text)
{
    const QFontMetricsF metrics(qfont_, painter_.device());
    return static_cast<double>(text_lines(text).size()) * metrics.height() / k_;
}

void PainterSurface::polyline(const QPointF* points, std::size_t count, const QColor& color)
{
    if (count < 2) return;
    use_pen(color, Edge::Smooth);
    lines_.clear();
    if (!reduce_runs_) {
        for (std::size_t i = 1; i < count; ++i)
            lines_.emplace_back(points[i - 1] * k_, points[i] * k_);
        painter_.drawLines(lines_.data(), static_cast<int>(lines_.size()));
        return;
    }
    // Within one device pixel column the segments of a run of points cover what the segments
    // through its first, lowest, highest and last points cover; only those are kept.
    QPointF previous;
    bool have_previous = false;
    const auto keep = [&](const QPointF& p) {
        if (have_previous && p != previous) lines_.emplace_back(previous, p);
        previous = p;
        have_previous = true;
    };
    std::size_t i = 0;
    while (i < count) {
        const QPointF first = points[i] * k_;
        const double column = std::floor(first.x());
        std::size_t low = i, high = i, last = i;
        std::size_t j = i + 1;
        for (; j < count; ++j) {
            const double x = points[j].x() * k_;
            if (std::floor(x) != column) break;
            const double y = points[j].y();
            if (y < points[low].y()) low = j;
            if (y > points[high].y()) high = j;
            last = j;
        }
        keep(first);
        const std::size_t middle1 = std::min(low, high);
        const std::size_t middle2 = std::max(low, high);
        if (middle1 != i) keep(points[middle1] * k_);
        if (middle2 != middle1 && middle2 != i) keep(points[middle2] * k_);
        if (last != middle2 && last != i) keep(points[last] * k_);
        i = j;
    }
    if (lines_.empty() && have_previous) lines_.emplace_back(previous, previous);  // a run in one pixel
    painter_.drawLines(lines_.data(), static_cast<int>(lines_.size()));
}

const PainterSurface::Sprite& PainterSurface::sprite_for(std::uint64_t key, double reach, const Figure& draw)
{
    const auto found = sprites_.find(key);
    if (found != sprites_.end()) return found->second;
    Sprite sprite;
    const int half = static_cast<int>(std::ceil(reach * k_ + device_pen_width())) + 2;
    const int side = 2 * half + 1;
    sprite.image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    sprite.image.fill(Qt::transparent);
    // A pen of odd device width is sharpest centred on a pixel, an even one on a pixel edge.
    const bool odd_pen = std::lround(device_pen_width()) % 2 == 1;
    sprite.centre = half + (odd_pen ? 0.5 : 0.0);
    {
        QPainter painter(&sprite.image);
        PainterSurface inner(painter, side / k_, side / k_, k_, pen_unit_);
        inner.set_exact(true);
        inner.set_pen_width(pen_width());
        inner.set_fore_color(fore_color());
        draw(inner, sprite.centre / k_, sprite.centre / k_);
    }
    // Only the pixels the figure covers are stamped: a stamp costs by the rows it touches.
    QRect covered;
    for (int y = 0; y < side; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(sprite.image.constScanLine(y));
        for (int x = 0; x < side; ++x)
            if (qAlpha(row[x]) != 0) covered |= QRect(x, y, 1, 1);
    }
    if (covered.isEmpty()) covered = QRect(0, 0, 1, 1);
    sprite.image = sprite.image.copy(covered);
    sprite.cut = covered.topLeft();
    const int width = sprite.image.width();
    const int height = sprite.image.height();
    sprite.words_per_row = (width + 63) / 64;
    const auto words = static_cast<std::size_t>(sprite.words_per_row) * static_cast<std::size_t>(height);
    sprite.paints.assign(words, 0);
    sprite.opaque.assign(words, 0);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(sprite.image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const auto word = static_cast<std::size_t>(y) * static_cast<std::size_t>(sprite.words_per_row) +
                              static_cast<std::size_t>(x / 64);
            const std::uint64_t bit = std::uint64_t{1} << (x % 64);
            if (qAlpha(row[x]) != 0) sprite.paints[word] |= bit;
            if (qAlpha(row[x]) == 255) sprite.opaque[word] |= bit;
        }
    }
    return sprites_.emplace(key, std::move(sprite)).first->second;
}

QPoint PainterSurface::stamp_position(const Sprite& sprite, double x, double y, double device_per_twip)
{
    return QPoint(static_cast<int>(std::lrint(x * device_per_twip - sprite.centre)),
                  static_cast<int>(std::lrint(y * device_per_twip - sprite.centre))) +
           sprite.cut;
}

void PainterSurface::figure(std::uint64_t key, double reach, double x, double y, const Figure& draw)
{
    if (!sprite_figures_) {
        // Still, the same figure on the same device pixels is drawn once.
        const QPoint at(static_cast<int>(std::lround(x * k_)), static_cast<int>(std::lround(y * k_)));
        if (reduce_runs_ && key == last_key_ && at == last_stamp_) return;
        last_key_ = key;
        last_stamp_ = at;
        draw(*this, x, y);
        return;
    }
    if (!last_sprite_ || key != last_sprite_key_) {
        last_sprite_ = &sprite_for(key, reach, draw);
        last_sprite_key_ = key;
    }
    const Sprite& sprite = *last_sprite_;
    const QPoint at = stamp_position(sprite, x, y, k_);
    // The same figure on the same pixels again changes nothing but its anti-aliased rim.
    if (key == last_key_ && at == last_stamp_) return;
    last_key_ = key;
    last_stamp_ = at;
    painter_.drawImage(at, sprite.image);
}

void PainterSurface::figures(std::uint64_t key, double reach, const QPointF* centres, std::size_t count, const Figure& draw)
{
    if (!sprite_figures_ || count == 0) {
        DrawingSurface::figures(key, reach, centres, count, draw);
        return;
    }
    if (!last_sprite_ || key != last_sprite_key_) {
        last_sprite_ = &sprite_for(key, reach, draw);
        last_sprite_key_ = key;
    }
    const Sprite& sprite = *last_sprite_;
    // The stamps figure() would make, one by one.
    stamps_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const QPoint at = stamp_position(sprite, centres[i].x(), centres[i].y(), k_);
        if (key == last_key_ && at == last_stamp_) continue;
        last_key_ = key;
        last_stamp_ = at;
        stamps_.push_back(at);
    }
    QImage* image = stamps_.size() > 1 ? image_stamped_over() : nullptr;
    if (image && blend_shown_pixels(*image, sprite, stamps_)) return;
    for (const QPoint& at : stamps_) painter_.drawImage(at, sprite.image);
}

QImage* PainterSurface::image_stamped_over() const
{
    QPaintDevice* device = painter_.device();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    const bool plain = image->format() == QImage::Format_ARGB32_Premultiplied && !painter_.hasClipping() &&
                       painter_.compositionMode() == QPainter::CompositionMode_SourceOver &&
                       painter_.opacity() == 1.0 && painter_.deviceTransform().type() == QTransform::TxNone;
    return plain ? image : nullptr;
}

namespace {

// 64 bits of a row of bits from bit position at on; the row has a word to spare after them.
[[gnu::always_inline]] inline std::uint64_t bits_at(const std::uint64_t* row, unsigned at)
{
    const unsigned word = at / 64;
    const unsigned shift = at % 64;
    return (row[word] >> shift) | ((row[word + 1] << 1) << (63 - shift));  // no branch on shift 0
}

[[gnu::always_inline]] inline void add_bits_at(std::uint64_t* row, unsigned at, std::uint64_t bits)
{
    const unsigned word = at / 64;
    const unsigned shift = at % 64;
    row[word] |= bits << shift;
    if (shift != 0) row[word + 1] |= bits >> (64 - shift);
}

// x * a / 255 in each 8-bit channel, rounded as the raster engine's blending rounds it.
QRgb scaled_channels(QRgb x, unsigned a)
{
    std::uint64_t t = ((std::uint64_t{x} | (std::uint64_t{x} << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return static_cast<QRgb>(t) | static_cast<QRgb>(t >> 24);
}

// Pixels painted by a stamp that a later one paints opaquely first: from that stamp on the
// pixel shows what stamps leave there.
struct Activation {
    std::uint32_t stamp;
    int y;
    unsigned bit;  // in the row of pixel bits
    std::uint64_t bits;
};

// Beyond this many, the stamps overlap too unevenly to be worth following pixel by pixel.
constexpr std::size_t kMostActivations = std::size_t{1} << 20;

}  // namespace

// Stamping a premultiplied image over a pixel sets it to the image's pixel where that is opaque,
// whatever lay below, and leaves it as it was where the image is transparent. So a pixel shows
// only what the stamps leave on it from the last one that paints it opaquely on. Going from the
// last stamp back, a bit a device pixel records which pixels a later stamp paints opaquely, and
// the stamp that first (in that order) paints a pixel opaquely makes it "shown" from then on;
// then, going forward, each stamp blends just its pixels that are shown, as the raster engine
// blends them.
bool PainterSurface::blend_shown_pixels(QImage& image, const Sprite& sprite, const std::vector<QPoint>& stamps)
{
    // Figures as wide as markers take one word a row: that case is written out.
    return sprite.words_per_row == 1 ? blend_shown_pixels<1>(image, sprite, stamps)
                                     : blend_shown_pixels<0>(image, sprite, stamps);
}

template <int kWordsPerRow>
bool PainterSurface::blend_shown_pixels(QImage& image, const Sprite& sprite, const std::vector<QPoint>& stamps)
{
    const int width = image.width();
    const int height = image.height();
    const int sprite_width = sprite.image.width();
    const int sprite_height = sprite.image.height();
    const auto per_row = static_cast<std::size_t>(kWordsPerRow > 0 ? kWordsPerRow : sprite.words_per_row);
    // A margin a sprite wide on both sides holds the pixels beyond the image's edges: painted
    // over from the start, so never shown.
    const auto margin = static_cast<unsigned>(64 * (per_row + 1));
    const std::size_t words = static_cast<std::size_t>(width + 63) / 64 + 2 * (per_row + 1) + 1;
    pixel_bits_.assign(words * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        std::uint64_t* row = pixel_bits_.data() + static_cast<std::size_t>(y) * words;
        std::fill(row, row + margin / 64, ~std::uint64_t{0});
        const std::size_t right = margin + static_cast<std::size_t>(width);
        if (right % 64 != 0) row[right / 64] |= ~std::uint64_t{0} << (right % 64);
        std::fill(row + (right + 63) / 64, row + words, ~std::uint64_t{0});
    }
    const auto on_image = [&](const QPoint& at) {
        return at.x() < width && at.x() + sprite_width > 0 && at.y() < height && at.y() + sprite_height > 0;
    };
    const auto bit_rows = [&](const QPoint& at) {
        return pixel_bits_.data() + static_cast<std::ptrdiff_t>(at.y()) * static_cast<std::ptrdiff_t>(words);
    };

    std::vector<Activation> activations;
    for (std::size_t i = stamps.size(); i-- > 0;) {
        const QPoint at = stamps[i];
        if (!on_image(at)) continue;
        const unsigned left = static_cast<unsigned>(at.x()) + margin;
        std::uint64_t* rows = bit_rows(at);
        const int last = std::min(sprite_height, height - at.y());
        for (int r = std::max(0, -at.y()); r < last; ++r) {
            std::uint64_t* row = rows + static_cast<std::size_t>(r) * words;
            const std::uint64_t* opaque = sprite.opaque.data() + static_cast<std::size_t>(r) * per_row;
            for (std::size_t j = 0; j < per_row; ++j) {
                const unsigned bit = left + static_cast<unsigned>(64 * j);
                const std::uint64_t first_time = opaque[j] & ~bits_at(row, bit);
                if (first_time == 0) continue;
                if (activations.size() == kMostActivations) return false;
                activations.push_back({static_cast<std::uint32_t>(i), at.y() + r, bit, first_time});
                add_bits_at(row, bit, first_time);
            }
        }
    }

    // Shown from the start: the pixels on the image that no stamp paints opaquely.
    for (std::uint64_t& word : pixel_bits_) word = ~word;
    auto* pixels = const_cast<uchar*>(image.constBits());  // where the painter paints, shared or not
    const qsizetype bytes_per_line = image.bytesPerLine();
    const uchar* sprite_pixels = sprite.image.constBits();
    const qsizetype sprite_bytes_per_line = sprite.image.bytesPerLine();
    std::size_t next = activations.size();
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        for (; next > 0 && activations[next - 1].stamp == i; --next) {
            const Activation& a = activations[next - 1];
            add_bits_at(pixel_bits_.data() + static_cast<std::size_t>(a.y) * words, a.bit, a.bits);
        }
        const QPoint at = stamps[i];
        if (!on_image(at)) continue;
        const unsigned left = static_cast<unsigned>(at.x()) + margin;
        const std::uint64_t* rows = bit_rows(at);
        const int last = std::min(sprite_height, height - at.y());
        for (int r = std::max(0, -at.y()); r < last; ++r) {
            const std::uint64_t* shown_row = rows + static_cast<std::size_t>(r) * words;
            const std::uint64_t* paints = sprite.paints.data() + static_cast<std::size_t>(r) * per_row;
            for (std::size_t j = 0; j < per_row; ++j) {
                std::uint64_t shown = paints[j] & bits_at(shown_row, left + static_cast<unsigned>(64 * j));
                if (shown == 0) continue;
                const auto* from = reinterpret_cast<const QRgb*>(sprite_pixels + r * sprite_bytes_per_line);
                auto* line = reinterpret_cast<QRgb*>(pixels + (at.y() + r) * bytes_per_line);
                for (; shown != 0; shown &= shown - 1) {
                    const int x = static_cast<int>(64 * j) + std::countr_zero(shown);
                    const QRgb s = from[x];
                    QRgb& d = line[at.x() + x];
                    d = qAlpha(s) == 255 ? s : s + scaled_channels(d, 255 - qAlpha(s));
                }
            }
        }
    }
    return true;
}

QImage picture_image(double width_twips, double height_twips, double dpi, double pixel_ratio, QImage reusable)
{
    const double device_per_twip = dpi * pixel_ratio / kTwipsPerInch;
    const int width = std::max(1, static_cast<int>(std::lround(width_twips * device_per_twip)));
    const int height = std::max(1, static_cast<int>(std::lround(height_twips * device_per_twip)));
    const int dots_per_meter = static_cast<int>(std::lround(dpi * pixel_ratio * kInchesPerMeter));
    // An image of the same size and resolution that nothing else holds is drawn over as it is.
    if (reusable.size() == QSize(width, height) && reusable.dotsPerMeterX() == dots_per_meter &&
        reusable.format() == QImage::Format_ARGB32_Premultiplied && reusable.isDetached()) {
        reusable.setDevicePixelRatio(1);
        return reusable;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(dots_per_meter);
    image.setDotsPerMeterY(dots_per_meter);
    image.fill(Qt::white);
    return image;
}

// ---- RecordingSurface

namespace {

// The device text is measured on: 96 DPI, where a pixel is 15 twips.
const QImage& measuring_device()
{
    static const QImage device = picture_image(15, 15, 96, 1);
    return device;
}

constexpr double kTwipsPerMeasuredPixel = 15.0;

}  // namespace

std::vector<RecordingSurface::Call> RecordingSurface::of(Op op) const
{
    std::vector<Call> result;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(result), [op](const Call& c) { return c.op == op; });
    return result;
}

RecordingSurface::Call& RecordingSurface::record(Op op, const QColor& color)
{
    Call& call = calls.emplace_back();
    call.op = op;
    call.color = color;
    call.pen_width = pen_width();
    call.font = font();
    return call;
}

void RecordingSurface::clear() { record(Op::Clear, Qt::white); }

void RecordingSurface::line(double x1, double y1, double x2, double y2, const QColor& color, Edge edge)
{
    Call& call = record(Op::Line, color);
    call.edge = edge;
    call.x1 = x1, call.y1 = y1, call.x2 = x2, call.y2 = y2;
}

void RecordingSurface::rectangle(double x1, double y1, double x2, double y2, const QColor& color, Edge edge)
{
    Call& call = record(Op::Rectangle, color);
    call.edge = edge;
    call.x1 = x1, call.y1 = y1, call.x2 = x2, call.y2 = y2;
}

void RecordingSurface::fill_rectangle(double x1, double y1, double x2, double y2, const QColor& color)
{
    Call& call = record(Op::FillRectangle, color);
    call.x1 = x1, call.y1 = y1, call.x2 = x2, call.y2 = y2;
}

void RecordingSurface::circle(double x, double y, double radius, const QColor& color)
{
    Call& call = record(Op::Circle, color);
    call.x1 = x, call.y1 = y, call.radius = radius;
}

void RecordingSurface::arc(double x, double y, double radius, double start, double end, const QColor& color)
{
    Call& call = record(Op::Arc, color);
    call.x1 = x, call.y1 = y, call.radius = radius, call.start = start, call.end = end;
}

void RecordingSurface::point(double x, double y, const QColor& color)
{
    Call& call = record(Op::Point, color);
    call.x1 = x, call.y1 = y;
}

void RecordingSurface::print(const QString& text)
{
    Call& call = record(Op::Text, fore_color());
    call.x1 = current_x(), call.y1 = current_y();
    call.text = text;
}

double RecordingSurface::text_width(const QString& text)
{
    const QFontMetricsF metrics(qt_font(font()), &measuring_device());
    return widest_line(text_lines(text), metrics) * kTwipsPerMeasuredPixel;
}

double RecordingSurface::text_height(const QString& text)
{
    const QFontMetricsF metrics(qt_font(font()), &measuring_device());
    return static_cast<double>(text_lines(text).size()) * metrics.height() * kTwipsPerMeasuredPixel;
}

}  // namespace kes
