#include "platform/DrawingSurface.h"

#include "platform/RichTextReader.h"
#include "platform/TextFile.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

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

void PainterSurface::font_changed() { qfont_ = qt_font(font()); }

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
    return sprites_.emplace(key, std::move(sprite)).first->second;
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
    const QPoint at = QPoint(static_cast<int>(std::lrint(x * k_ - sprite.centre)),
                             static_cast<int>(std::lrint(y * k_ - sprite.centre))) +
                      sprite.cut;
    // The same figure on the same pixels again changes nothing but its anti-aliased rim.
    if (key == last_key_ && at == last_stamp_) return;
    last_key_ = key;
    last_stamp_ = at;
    painter_.drawImage(at, sprite.image);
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
