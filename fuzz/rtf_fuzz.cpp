// The rich-text reader on any text, and the writer's promises: escaped user text reads back as
// typed, and a document saved with rtf_file_bytes shows what the document shows.
#include "fuzz/FuzzSupport.h"
#include "platform/RichTextReader.h"
#include "platform/RichTextWriter.h"
#include "platform/TextFile.h"

#include <QTextDocument>

#include <cstdint>

namespace {

// What rtf_escape keeps of a text: tabs and every character from the blank up but DEL.
QString shown_of(const QString& text)
{
    QString shown;
    for (const QChar c : text)
        if (c == u'\t' || (c.unicode() >= 0x20 && c.unicode() != 0x7F)) shown += c;
    return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 8192) return 0;
    kes::fuzz::start_offscreen_application();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = kes::decode_text(bytes);

    QTextDocument document;
    kes::read_rtf(text, document);
    const QString shown = document.toRawText();

    if (text.startsWith(QLatin1String("{\\rtf"))) {
        QTextDocument saved;
        kes::read_rtf(kes::decode_text(kes::rtf_file_bytes(text)), saved);
        KES_CONTRACT(saved.toRawText() == shown);
        KES_CONTRACT(saved.toHtml() == document.toHtml());  // the same fonts, sizes, colours, indents
    }

    QTextDocument escaped;
    kes::read_rtf(QStringLiteral("{\\rtf1\\ansi\\deff0 ") + kes::rtf_escape(text) + QStringLiteral("}"), escaped);
    KES_CONTRACT(escaped.toRawText() == shown_of(text));
    return 0;
}
