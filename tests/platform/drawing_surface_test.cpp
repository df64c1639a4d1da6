#include <gtest/gtest.h>

#include "platform/DrawingSurface.h"

#include <QPainter>

#include <cmath>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr double kDpi = 96;

// Paints through a PainterSurface on a picture of the size in twips at the pixel ratio.
QImage painted(double width, double height, double ratio, const std::function<void(kes::PainterSurface&)>& draw,
               bool exact = false)
{
    QImage image = kes::picture_image(width, height, kDpi, ratio);
    QPainter painter(&image);
    kes::PainterSurface surface(painter, width, height, kDpi * ratio / 1440, ratio);
    surface.set_exact(exact);
    draw(surface);
    return image;
}

int darkness(QRgb pixel) { return 255 - qGray(pixel); }

TEST(PainterSurface, CrispLinesCoverWholeDevicePixelsInLogicalPenWidths)
{
    for (const double ratio : {1.0, 2.0}) {
        const QImage image = painted(1500, 1500, ratio, [](kes::PainterSurface& s) {
            s.line(150, 300, 1200, 300, Qt::black, kes::Edge::Crisp);  // 20 logical pixels down
        });
        const int row = static_cast<int>(std::lround(20 * ratio));
        int dark_rows = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb pixel = image.pixel(image.width() / 2, y);
            if (pixel == qRgb(255, 255, 255)) continue;
            EXPECT_EQ(pixel, qRgb(0, 0, 0)) << "no anti-aliased rim at ratio " << ratio;
            EXPECT_NEAR(y, row, ratio) << ratio;
            ++dark_rows;
        }
        EXPECT_EQ(dark_rows, static_cast<int>(ratio)) << "a pen of 1 is one logical pixel";
    }
}

TEST(PainterSurface, TextIsMeasuredInTwipsWhateverThePixelRatio)
{
    double widths[2] = {};
    double heights[2] = {};
    int i = 0;
    for (const double ratio : {1.0, 2.0}) {
        painted(3000, 1000, ratio, [&](kes::PainterSurface& s) {
            s.set_font({"Arial", false, false, 6.75});
            widths[i] = s.text_width("Pressure drop 12.5");
            heights[i] = s.text_height("one\r\ntwo\r\n");
        });
        ++i;
    }
    EXPECT_NEAR(widths[1], widths[0], widths[0] * 0.06);
    EXPECT_NEAR(heights[1], heights[0], heights[0] * 0.06);
    EXPECT_GT(widths[0], 900);  // about 60 pixels of 15 twips
    EXPECT_LT(widths[0], 1800);
    EXPECT_NEAR(heights[0], 2 * 165, 60);  // two lines of a 9-pixel font
}

// The share of painted pixels where two pictures differ by more than anti-aliasing could make.
// Dropping the lowest and highest point of each column makes about a quarter of them differ.
double disagreement(const QImage& a, const QImage& b)
{
    int painted_pixels = 0, different = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int da = darkness(a.pixel(x, y));
            const int db = darkness(b.pixel(x, y));
            if (da > 0 || db > 0) ++painted_pixels;
            if (std::abs(da - db) > 128) ++different;
        }
    }
    return painted_pixels == 0 ? 1.0 : static_cast<double>(different) / painted_pixels;
}

TEST(PainterSurface, ReducedAndSpriteDrawingsAgreeWithTheFullOnesButForAntiAliasing)
{
    // A dense, noisy curve: many points to every device column.
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 60);
    std::vector<QPointF> points;
    for (int i = 0; i < 40000; ++i) {
        const double x = 300 + 8400.0 * i / 40000;
        points.emplace_back(x, 3000 + 1800 * std::sin(x / 900) + noise(random));
    }
    const auto marker = [](kes::DrawingSurface& s, double x, double y) {
        s.fill_rectangle(x - 33, y - 33, x + 33, y + 33, Qt::white);
        s.circle(x, y, 40, QColor(0, 0, 128));
        s.line(x - 33, y, x + 33, y, QColor(0, 0, 128));
    };
    for (const double ratio : {1.0, 2.0}) {
        const auto draw = [&](kes::PainterSurface& s) {
            s.set_pen_width(1);
            s.polyline(points.data(), points.size(), QColor(0, 128, 0));
            for (std::size_t i = 0; i < points.size(); i += 40)
                s.figure(1, 60, points[i].x(), points[i].y() - 900, marker);
        };
        const QImage fast = painted(9000, 6000, ratio, draw);
        const QImage full = painted(9000, 6000, ratio, draw, true);
        EXPECT_LT(disagreement(fast, full), 0.05) << "ratio " << ratio;
    }
}

// Many figures drawn at once leave the picture that drawing them one by one leaves, to the
// last bit: figures with opaque and anti-aliased pixels, with none opaque, wider than 64 device
// pixels; crowded and scattered in any order over a picture that is not plain, partly and
// wholly off its edges.
TEST(PainterSurface, FiguresDrawnAtOnceLeaveThePictureThatDrawingThemOneByOneLeaves)
{
    const std::vector<std::pair<const char*, kes::DrawingSurface::Figure>> figures = {
        {"circle on white", [](kes::DrawingSurface& s, double x, double y) {
             s.fill_rectangle(x - 33, y - 33, x + 33, y + 33, Qt::white);
             s.circle(x, y, 47, QColor(0, 0, 128));
         }},
        {"cross, nothing opaque", [](kes::DrawingSurface& s, double x, double y) {
             s.line(x - 40, y - 40, x + 40, y + 40, QColor(128, 0, 0));
             s.line(x - 40, y + 40, x + 40, y - 40, QColor(128, 0, 0));
         }},
        {"wide ring", [](kes::DrawingSurface& s, double x, double y) {
             s.fill_rectangle(x - 300, y - 40, x + 300, y + 40, QColor(255, 255, 0));
             s.circle(x, y, 330, QColor(0, 128, 0));
         }},
    };
    std::mt19937 random(11);
    std::normal_distribution<double> spread(0, 150);
    std::uniform_real_distribution<double> anywhere(-800, 6800);
    std::vector<QPointF> centres;
    for (int i = 0; i < 3000; ++i) centres.emplace_back(2000 + spread(random) + i % 7 * 20, 1500 + spread(random));
    for (int i = 0; i < 400; ++i) centres.emplace_back(anywhere(random), anywhere(random) * 0.7);
    for (int i = 0; i < 200; ++i) centres.emplace_back(30 * (i % 20), 4000 + 15 * (i / 20));  // across the left edge
    for (int i = 0; i < 50; ++i) centres.emplace_back(40000, 40000);                          // far off
    centres.emplace_back(centres.back());  // the same spot twice in a row
    centres.emplace_back(centres.front());

    for (const double ratio : {1.0, 2.0}) {
        for (const int pen : {1, 3}) {
            for (const auto& named_figure : figures) {
                // Plain names rather than a structured binding: the lambdas below capture them,
                // which clang accepts of a binding only from version 16 on.
                const char* const name = named_figure.first;
                const kes::DrawingSurface::Figure& figure = named_figure.second;
                const auto background = [](kes::PainterSurface& s) {
                    s.fill_rectangle(0, 0, 3000, 6000, QColor(200, 220, 255));
                    s.set_pen_width(5);
                    s.line(0, 0, 6000, 4000, QColor(255, 0, 255));
                };
                const QImage at_once = painted(6000, 4000, ratio, [&](kes::PainterSurface& s) {
                    background(s);
                    s.set_pen_width(pen);
                    s.figures(5, 400, centres.data(), centres.size(), figure);
                });
                const QImage one_by_one = painted(6000, 4000, ratio, [&](kes::PainterSurface& s) {
                    background(s);
                    s.set_pen_width(pen);
                    for (const QPointF& c : centres) s.figure(5, 400, c.x(), c.y(), figure);
                });
                EXPECT_TRUE(at_once == one_by_one) << name << ", pen " << pen << ", ratio " << ratio;
            }
        }
    }
}

TEST(RecordingSurface, PolylinesAndFiguresArriveAsTheirPrimitives)
{
    kes::RecordingSurface s(1000, 1000);
    const QPointF points[] = {{0, 0}, {10, 10}, {20, 0}};
    s.set_pen_width(3);
    s.polyline(points, 3, Qt::red);
    s.figure(7, 10, 50, 60, [](kes::DrawingSurface& surface, double x, double y) { surface.point(x, y, Qt::blue); });
    const auto lines = s.of(kes::RecordingSurface::Op::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].x1, 10);
    EXPECT_EQ(lines[1].x2, 20);
    EXPECT_EQ(lines[1].pen_width, 3);
    const auto dots = s.of(kes::RecordingSurface::Op::Point);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].x1, 50);
    EXPECT_EQ(dots[0].y1, 60);
}

}  // namespace
