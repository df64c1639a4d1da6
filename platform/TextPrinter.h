#pragma once

#include <QString>
#include <QStringList>

class QPagedPaintDevice;

namespace kes {

// Prints lines of plain text down each page in a fixed-pitch font, starting a new page when one
// is full; a line wider than the page goes on in the lines below it. False, with error saying
// why, when the printer cannot be written to.
bool print_text_lines(QPagedPaintDevice& printer, const QStringList& lines, QString& error);

}  // namespace kes
