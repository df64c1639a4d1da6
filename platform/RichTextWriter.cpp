#include "platform/RichTextWriter.h"

#include "platform/RichTextScan.h"

#include <QRegularExpression>
#include <QStringList>

namespace kes {

namespace {

// RTF writes a Unicode unit as a signed 16-bit number, followed by `stand_ins` "?" for readers
// without Unicode; with none, a blank ends the number.
void append_unicode_escape(QString& out, QChar c, int stand_ins = 1)
{
    const int unit = c.unicode();
    out += QStringLiteral("\\u%1").arg(unit > 32767 ? unit - 65536 : unit);
    out += stand_ins > 0 ? QString(stand_ins, u'?') : QStringLiteral(" ");
}

}  // namespace

QString rtf_escape(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += u'\\';
            out += c;
        } else if (c == u'\t') {
            out += QLatin1String("\\tab ");
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            continue;  // no meaning inside a line of a report
        } else if (c.unicode() > 0x7F) {
            append_unicode_escape(out, c);
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray rtf_file_bytes(const QString& document)
{
    QString out;
    out.reserve(document.size() + document.size() / 16 + 2);
    // Where the document's text holds a stand-in of a \uN character, the saved text must hold
    // one too, or a reader would skip what the document shows, or show what it skips.
    rich_text::UnicodeFallback fallback;
    const qsizetype n = document.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = document[i];
        if (c == u'{' || c == u'}') {
            if (c == u'{')
                fallback.open_group();
            else
                fallback.close_group();
            out += c;
            ++i;
            continue;
        }
        if (c != u'\\') {
            const bool line_end = c == u'\r' || c == u'\n';
            if (!line_end && fallback.skip())
                out += c.unicode() <= 0x7F ? c : QChar(u'?');  // a stand-in: shown by no reader with Unicode
            else if (c.unicode() > 0x7F)
                append_unicode_escape(out, c, fallback.count());
            else
                out += c;
            ++i;
            continue;
        }
        if (i + 1 >= n)
            break;  // a backslash that ends the text stands for nothing
        const QChar next = document[i + 1];
        if (!rich_text::is_ascii_letter(next)) {
            fallback.skip();
            qsizetype j = i + 2;
            if (next == u'\'')
                j = rich_text::scan_hex_byte(document, j).end;
            // A control symbol made of a non-ASCII character means nothing to a reader; it
            // becomes "\|", which means nothing either, rather than being dropped: letters after
            // it would otherwise join the control word before it.
            out += next.unicode() <= 0x7F ? QStringView(document).mid(i, j - i) : QStringView(u"\\|");
            i = j;
            continue;
        }
        const rich_text::ControlWord control = rich_text::scan_control_word(document, i + 1);
        if (!fallback.skip())
            fallback.control_word(control);
        qsizetype j = control.end;
        out += QStringView(document).mid(i, j - i);
        if (control.word == u"par" && !control.has_number && control.blank_delimited) {
            while (j < n && (document[j] == u'\r' || document[j] == u'\n'))
                ++j;
            out += QLatin1String("\r\n");
        }
        i = j;
    }
    while (out.endsWith(u'\n') || out.endsWith(u'\r'))
        out.chop(1);  // the line end of an earlier save
    out += QLatin1String("\r\n");
    return out.toLatin1();
}

QString rtf_from_plain_text(const QString& text, const QString& font_name, int point_size)
{
    QString out = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern\\fprq1 %1;}}\\plain\\f0\\fs%2 ")
                      .arg(rtf_escape(font_name))
                      .arg(point_size * 2);
    static const QRegularExpression line_end(QStringLiteral("\r\n|\r|\n"));
    for (const QString& line : text.split(line_end)) {
        out += rtf_escape(line);
        out += QLatin1String("\\par ");
    }
    out += u'}';
    return out;
}

}  // namespace kes
