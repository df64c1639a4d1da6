#include "platform/TextPrinter.h"

#include "platform/LineBreaks.h"

#include <QFont>
#include <QFontMetrics>
#include <QMarginsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace kes {

namespace {

// The number of characters of text, from its start, that fit in width: at least one, so that
// even a character wider than the page goes on. A fixed-pitch font's count is known from one
// character; another font's is searched for, starting from what its average width suggests.
qsizetype fitting_length(const QFontMetrics& metrics, QStringView text, int width, bool fixed_pitch)
{
    if (text.isEmpty()) return 0;
    if (fixed_pitch) {
        const int per_line = std::max(1, width / std::max(1, metrics.horizontalAdvance(u'M')));
        return std::min<qsizetype>(text.size(), per_line);
    }
    const auto fits = [&](qsizetype n) { return metrics.horizontalAdvance(text.first(n).toString()) <= width; };
    qsizetype low = 1;  // fits, or must be taken anyway
    qsizetype high = std::min<qsizetype>(text.size(), 2 * (width / std::max(1, metrics.averageCharWidth())) + 16);
    while (high < text.size() && fits(high)) {
        low = high;
        high = std::min<qsizetype>(text.size(), 2 * high);
    }
    if (fits(high)) return high;
    while (high - low > 1) {
        const qsizetype middle = low + (high - low) / 2;
        (fits(middle) ? low : high) = middle;
    }
    return low;
}

}  // namespace

void use_print_margins(QPagedPaintDevice& printer)
{
    printer.setPageMargins(QMarginsF(kPrintMarginMm, kPrintMarginMm, kPrintMarginMm, kPrintMarginMm),
                           QPageLayout::Millimeter);
}

bool print_text_lines(QPagedPaintDevice& printer, const QStringList& lines, QString& error, const TextPrintStyle& style)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = QStringLiteral("The printer could not be started.");
        return false;
    }
    const QFont printer_font = painter.font();
    QFont fixed(QStringLiteral("Courier New"), 10);
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSizeF(std::max(style.point_size, kLeastPrintedPoints));
    // The painter's own coordinates start at the printable area's corner, inside the margins.
    const QRect page = printer.pageLayout().paintRectPixels(printer.logicalDpiX());
    int top = 0;  // of the next printed line
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool own_font = i < style.lines_in_printer_font;
        if (i == 0 || i == style.lines_in_printer_font) painter.setFont(own_font ? printer_font : fixed);
        const QFontMetrics metrics = painter.fontMetrics();
        const bool fixed_pitch = !own_font && QFontInfo(painter.font()).fixedPitch();
        QStringView rest = lines.at(i);
        do {
            if (top > 0 && top + metrics.height() > page.height()) {
                if (!printer.newPage()) {
                    error = QStringLiteral("The printer could not start a new page.");
                    return false;
                }
                top = 0;
            }
            const qsizetype length = line_break_length(rest, fitting_length(metrics, rest, page.width(), fixed_pitch));
            painter.drawText(0, top + metrics.ascent(), rest.first(length).toString());
            top += metrics.lineSpacing();
            rest = rest.sliced(length);
        } while (!rest.isEmpty());
    }
    if (!painter.end()) {
        error = QStringLiteral("The printer could not finish the print job.");
        return false;
    }
    return true;
}

}  // namespace kes
