#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class QPainter;

namespace kes {

// A font as the windows keep it: a name, bold and italic flags and a size in points.
struct font_spec {
    QString name;
    bool bold = false;
    bool italic = false;
    double size = 0;  // points

    bool operator==(const font_spec&) const = default;
};

// The Qt font of a font_spec (Arial and the other Windows names mapped onto the metric-compatible
// fonts found here).
QFont qt_font(const font_spec& spec);

// How a segment or an outline lies on the device: smooth (anti-aliased: curves, markers) or
// crisp on whole device pixels (frames, tick marks, grid lines).
enum class Edge { Smooth, Crisp };

// A picture drawn in twips (1440 to the inch) from the top-left corner of its inner area, x to the
// right and y downward, with the state a drawing keeps between operations: the pen width (in
// logical pixels, 1 = 15 twips at 96 DPI), the foreground colour, the selected font and the text
// position. The background is white.
class DrawingSurface {
public:
    // Draws a figure around the centre (x, y) on the surface it is given.
    using Figure = std::function<void(DrawingSurface& surface, double x, double y)>;

    DrawingSurface(double scale_width, double scale_height);
    virtual ~DrawingSurface() = default;
    DrawingSurface(const DrawingSurface&) = delete;
    DrawingSurface& operator=(const DrawingSurface&) = delete;

    // The inner area's size in twips.
    double scale_width() const { return scale_width_; }
    double scale_height() const { return scale_height_; }

    int pen_width() const { return pen_width_; }
    void set_pen_width(int width) { pen_width_ = width < 1 ? 1 : width; }
    const QColor& fore_color() const { return fore_color_; }
    void set_fore_color(const QColor& color) { fore_color_ = color; }
    const font_spec& font() const { return font_; }
    void set_font(const font_spec& font);
    double current_x() const { return current_x_; }
    double current_y() const { return current_y_; }
    void set_text_position(double x, double y)
    {
        current_x_ = x;
        current_y_ = y;
    }

    // Fills the whole picture with the white background.
    virtual void clear() = 0;
    // The segment at the current pen width.
    virtual void line(double x1, double y1, double x2, double y2, const QColor& color, Edge edge = Edge::Smooth) = 0;
    // The outline of the rectangle between two corners, at the current pen width.
    virtual void rectangle(double x1, double y1, double x2, double y2, const QColor& color,
                           Edge edge = Edge::Smooth) = 0;
    virtual void fill_rectangle(double x1, double y1, double x2, double y2, const QColor& color) = 0;
    virtual void circle(double x, double y, double radius, const QColor& color) = 0;
    // The arc of the circle from angle start to angle end (radians, from the positive x direction
    // towards the top of the picture), counterclockwise as seen on the screen.
    virtual void arc(double x, double y, double radius, double start, double end, const QColor& color) = 0;
    // A dot of the current pen width.
    virtual void point(double x, double y, const QColor& color) = 0;
    // The text at the text position (its top-left corner) in the selected font and the foreground
    // colour; a line break starts the next line below.
    virtual void print(const QString& text) = 0;
    // The size of the text in the selected font, in twips: its widest line, and all its lines
    // (a line break at the very end starts no further line).
    virtual double text_width(const QString& text) = 0;
    virtual double text_height(const QString& text) = 0;

    // The segments joining successive points, each drawn by itself at the current pen width.
    virtual void polyline(const QPointF* points, std::size_t count, const QColor& color);
    // The figure that draw paints around (x, y), reaching at most reach twips from it. One key
    // stands for one figure drawn alike wherever it is put (same shape, colours and pen), so a
    // surface may paint it once and repeat the result.
    virtual void figure(std::uint64_t key, double reach, double x, double y, const Figure& draw);
    // The figure around each of count centres in turn, as figure() would draw them one by one.
    virtual void figures(std::uint64_t key, double reach, const QPointF* centres, std::size_t count, const Figure& draw);

protected:
    virtual void font_changed() {}

private:
    double scale_width_;
    double scale_height_;
    int pen_width_ = 1;
    QColor fore_color_ = Qt::black;
    font_spec font_;
    double current_x_ = 0;
    double current_y_ = 0;
};

// Draws through a QPainter on any device: an image, a printer, a PDF file.
//
// Fast paths, on unless set_exact(true): successive points of a polyline that fall in one device
// pixel column are reduced to the first, the lowest, the highest and the last; figures are
// painted once into a sprite per key and stamped, and a figure stamped where the same figure was
// stamped just before is not stamped again. Only anti-aliasing tells the results apart. For
// vector output (a printer) set_vector_figures(true) keeps figures as drawings of their own.
// On an image, of many figures drawn at once only the pixels that no later figure of the batch
// paints over opaquely are painted, blended as a stamp blends them: the picture is the same to
// the last bit, for the work of the few pixels that show.
class PainterSurface : public DrawingSurface {
public:
    // painter is active on its device; device_per_twip is the device units per twip,
    // device_per_pen the device units per logical pixel of pen width.
    PainterSurface(QPainter& painter, double scale_width, double scale_height, double device_per_twip,
                   double device_per_pen);

    void set_exact(bool exact)
    {
        reduce_runs_ = !exact;
        sprite_figures_ = !exact;
    }
    void set_vector_figures(bool vector) { sprite_figures_ = !vector; }
    // Text in a smaller font than this many points is drawn and measured at this size: on paper
    // a screen's small fonts would not read.
    void set_least_text_points(double points);

    void clear() override;
    void line(double x1, double y1, double x2, double y2, const QColor& color, Edge edge = Edge::Smooth) override;
    void rectangle(double x1, double y1, double x2, double y2, const QColor& color, Edge edge = Edge::Smooth) override;
    void fill_rectangle(double x1, double y1, double x2, double y2, const QColor& color) override;
    void circle(double x, double y, double radius, const QColor& color) override;
    void arc(double x, double y, double radius, double start, double end, const QColor& color) override;
    void point(double x, double y, const QColor& color) override;
    void print(const QString& text) override;
    double text_width(const QString& text) override;
    double text_height(const QString& text) override;
    void polyline(const QPointF* points, std::size_t count, const QColor& color) override;
    void figure(std::uint64_t key, double reach, double x, double y, const Figure& draw) override;
    void figures(std::uint64_t key, double reach, const QPointF* centres, std::size_t count, const Figure& draw) override;

protected:
    void font_changed() override;

private:
    struct Sprite {
        QImage image;       // cut to what the figure covers
        double centre = 0;  // device position of the figure's centre from where the image was cut...
        QPoint cut;         // ...this far from its first pixel
        // One bit a pixel, row by row, words_per_row 64-bit words a row: where the image paints
        // (alpha above 0) and where it paints over whatever lies below (alpha 255).
        int words_per_row = 0;
        std::vector<std::uint64_t> paints;
        std::vector<std::uint64_t> opaque;
    };

    double device_pen_width() const;
    void use_pen(const QColor& color, Edge edge);
    const Sprite& sprite_for(std::uint64_t key, double reach, const Figure& draw);
    // Where the sprite's image goes for a figure centred on (x, y) twips.
    static QPoint stamp_position(const Sprite& sprite, double x, double y, double device_per_twip);
    // The image the painter paints on when it stamps as blend_shown_pixels does: a premultiplied
    // ARGB image, untransformed and unclipped, composed source over at full opacity; else null.
    QImage* image_stamped_over() const;
    // Paints on image what the stamps of sprite at stamps, in order, leave there, blending only
    // the pixels that no later stamp paints opaquely. False, with nothing painted, when the
    // stamps overlap in too many ways to keep track of them.
    bool blend_shown_pixels(QImage& image, const Sprite& sprite, const std::vector<QPoint>& stamps);
    template <int kWordsPerRow>  // 0: the sprite's own count
    bool blend_shown_pixels(QImage& image, const Sprite& sprite, const std::vector<QPoint>& stamps);

    QPainter& painter_;
    double k_;        // device units per twip
    double pen_unit_; // device units per logical pixel of pen width
    bool reduce_runs_ = true;
    bool sprite_figures_ = true;
    double least_text_points_ = 0;
    QFont qfont_;
    std::unordered_map<std::uint64_t, Sprite> sprites_;
    std::vector<QLineF> lines_;  // reused between polylines
    std::vector<QPoint> stamps_;  // reused between batches of figures
    std::vector<std::uint64_t> pixel_bits_;  // one bit a device pixel, while a batch is stamped
    std::uint64_t last_key_ = 0;
    const Sprite* last_sprite_ = nullptr;  // map nodes stay put
    std::uint64_t last_sprite_key_ = 0;
    QPoint last_stamp_{INT32_MIN, INT32_MIN};
};

// An image for a picture of the size in twips at dpi logical dots per inch and the pixel ratio:
// white, with its resolution set so that fonts take their point sizes at that scale. It carries
// the pixel ratio once painted (set it after painting: painters draw in device pixels here).
// A reusable image that fits and is held nowhere else is given back as it is, to be cleared by
// whoever draws on it.
QImage picture_image(double width_twips, double height_twips, double dpi, double pixel_ratio,
                     QImage reusable = QImage());

// A surface that draws nothing and records every primitive, for tests. Polylines and figures
// arrive as the segments and primitives that make them. Text is measured in the selected font
// at 96 DPI.
class RecordingSurface : public DrawingSurface {
public:
    enum class Op { Clear, Line, Rectangle, FillRectangle, Circle, Arc, Point, Text };

    struct Call {
        Op op = Op::Clear;
        QColor color;
        int pen_width = 1;
        Edge edge = Edge::Smooth;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // corners or ends; circle: centre in x1, y1
        double radius = 0, start = 0, end = 0;
        QString text;
        font_spec font;
    };

    RecordingSurface(double scale_width, double scale_height) : DrawingSurface(scale_width, scale_height) {}

    std::vector<Call> calls;

    // The calls of one kind, in order.
    std::vector<Call> of(Op op) const;

    void clear() override;
    void line(double x1, double y1, double x2, double y2, const QColor& color, Edge edge = Edge::Smooth) override;
    void rectangle(double x1, double y1, double x2, double y2, const QColor& color, Edge edge = Edge::Smooth) override;
    void fill_rectangle(double x1, double y1, double x2, double y2, const QColor& color) override;
    void circle(double x, double y, double radius, const QColor& color) override;
    void arc(double x, double y, double radius, double start, double end, const QColor& color) override;
    void point(double x, double y, const QColor& color) override;
    void print(const QString& text) override;
    double text_width(const QString& text) override;
    double text_height(const QString& text) override;

private:
    Call& record(Op op, const QColor& color);
};

}  // namespace kes
