#pragma once

#include <QString>

#include <memory>

class QTextDocument;

namespace kes {

class TextLines;
class TextLinesReader;

// Replaces the document's content with what the RTF text shows. Understands the RTF the
// program writes: groups, the font and colour tables, \plain, \pard, \f, \fs, \cf, \b, \i,
// \ul, \ulnone, \li, \tab, \par, \line, \deff, \deftab, \uN with \uc, \'xx (Windows-1252),
// what word processors add to files users open (paragraph alignment \ql, \qc, \qr, \qj,
// \strike, \super, \sub, \nosupersub, \highlight), the control symbols \\ \{ \} \~ \_ and "\ " (a blank), and skips ignorable destinations
// ({\*...}) and the usual non-text ones (style sheet, document info, pictures, ...).
// Malformed or truncated input shows what could be read: unknown words are skipped, missing
// closing braces are supplied, anything after the document's last brace is ignored, numbers
// are clamped, and groups nested deeper than any real document are skipped whole. A text that
// does not begin with "{\rtf" is shown as plain text.
void read_rtf(const QString& rtf, QTextDocument& document);

// Reads the same RTF into numbered lines, a slice at a time: the text as read_rtf shows it, each
// paragraph and each \line a line of its own, with the runs' colours and emphasis and the
// paragraphs' left indents (fonts, sizes and alignment are not kept). The reader keeps its own
// share of the text.
std::unique_ptr<TextLinesReader> rtf_lines_reader(QString rtf, TextLines& lines);

// True when the text is an RTF document: it begins with "{\rtf" (blanks and line ends before it
// allowed).
bool looks_like_rtf(const QString& text);

// Maps the fonts the documents name onto metric-compatible fonts found on Linux
// (Arial -> Liberation Sans, ...). Idempotent; the reader and the view call it.
void install_font_substitutes();

}  // namespace kes
