#pragma once

#include <QString>
#include <QStringList>

class QPagedPaintDevice;

namespace kes {

// The margin every printout of the program keeps from the paper's edges: printers cannot print
// the outermost few millimetres of a sheet, and a listing that starts there loses its edges.
inline constexpr double kPrintMarginMm = 15.0;
// The smallest text any printout sets, in points: smaller text does not read on paper.
inline constexpr double kLeastPrintedPoints = 7.0;

// Gives the printer the program's margins; a print command sets them before its print dialog,
// which may change them.
void use_print_margins(QPagedPaintDevice& printer);

// How print_text_lines sets its lines.
struct TextPrintStyle {
    double point_size = 10;         // of the fixed-pitch font; never below kLeastPrintedPoints
    int lines_in_printer_font = 0;  // the first lines in the printer's own font, the rest fixed-pitch
};

// Prints lines of plain text down each page within the printer's margins, in a fixed-pitch
// font (the first lines in the printer's own font when the style asks so), starting a new page
// when one is full. A line wider than the page goes on in the lines below it, broken after the
// last blank or operator of the part that fits (never inside a number or a name), else where the
// page ends; no character is lost. False, with error saying why, when the printer cannot be written to.
bool print_text_lines(QPagedPaintDevice& printer, const QStringList& lines, QString& error,
                      const TextPrintStyle& style = {});

}  // namespace kes
