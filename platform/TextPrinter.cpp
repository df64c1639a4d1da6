#include "platform/TextPrinter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPagedPaintDevice>

#include <algorithm>

namespace kes {

bool print_text_lines(QPagedPaintDevice& printer, const QStringList& lines, QString& error)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = QStringLiteral("The printer could not be started.");
        return false;
    }
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect page = printer.pageLayout().paintRectPixels(printer.logicalDpiX());
    // The font is fixed-pitch, so a count of characters tells what fits across the page.
    const int per_line = std::max(1, page.width() / std::max(1, metrics.horizontalAdvance(u'M')));
    const int top = metrics.ascent();
    int y = top;
    for (const QString& line : lines) {
        qsizetype from = 0;
        do {
            if (y != top && y + metrics.descent() > page.height()) {
                if (!printer.newPage()) {
                    error = QStringLiteral("The printer could not start a new page.");
                    return false;
                }
                y = top;
            }
            painter.drawText(0, y, line.mid(from, per_line));
            y += metrics.lineSpacing();
            from += per_line;
        } while (from < line.size());
    }
    if (!painter.end()) {
        error = QStringLiteral("The printer could not finish the print job.");
        return false;
    }
    return true;
}

}  // namespace kes
