#include "platform/RichTextWriter.h"

#include "platform/RichTextScan.h"

#include <QRegularExpression>
#include <QStringList>

namespace kes {

namespace {

// RTF writes a Unicode unit as a signed 16-bit number.
void append_unicode_escape(QString& out, QChar c)
{
    const int unit = c.unicode();
    out += QStringLiteral("\\u%1?").arg(unit > 32767 ? unit - 65536 : unit);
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
    const qsizetype n = document.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = document[i];
        if (c != u'\\') {
            if (c.unicode() > 0x7F)
                append_unicode_escape(out, c);
            else
                out += c;
            ++i;
            continue;
        }
        if (i + 1 >= n) {
            out += c;
            break;
        }
        const QChar next = document[i + 1];
        if (!rich_text::is_ascii_letter(next)) {
            // A control symbol. One made of a non-ASCII character means nothing to a reader; it
            // becomes "\|", which means nothing either, rather than being dropped: letters after
            // it would otherwise join the control word before it.
            out += next.unicode() <= 0x7F ? QStringView(document).mid(i, 2) : QStringView(u"\\|");
            i += 2;
            continue;
        }
        const rich_text::ControlWord control = rich_text::scan_control_word(document, i + 1);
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
