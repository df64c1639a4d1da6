#pragma once

#include <QByteArray>
#include <QString>

namespace kes {

// User text (titles, equations, comments, names) as RTF text: "\", "{" and "}" are escaped,
// a tab becomes "\tab ", other control characters are dropped and every non-ASCII character
// is written as "\uN?" (one signed 16-bit UTF-16 unit each, "?" for readers without Unicode).
// The result shows as typed and cannot end, open or command anything in the document around it.
QString rtf_escape(const QString& text);

// The bytes of an RTF document as saved to a .rtf file: a CR LF after every "\par " mark (line
// breaks already standing there are replaced, so saving again adds nothing), any non-ASCII
// character left in the text written as "\uN" and the "?" stand-ins the \uc in force asks for
// (one that is itself the stand-in of an earlier \uN as "?"), and one CR LF after the document
// (in place of any line ends it already ends with). RTF readers ignore those line breaks, so
// the file shows exactly what the document shows.
QByteArray rtf_file_bytes(const QString& document);

// A complete RTF document that shows plain text in one font: every line of the text (split at
// CR LF, CR or LF) ends with "\par ".
QString rtf_from_plain_text(const QString& text, const QString& font_name, int point_size);

}  // namespace kes
