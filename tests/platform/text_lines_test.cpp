#include <gtest/gtest.h>

#include "platform/RichTextReader.h"
#include "platform/TextFile.h"
#include "platform/TextLines.h"
#include "platform/Twips.h"

#include <QDir>
#include <QTextDocument>

#include <functional>

namespace {

// Reads the whole source, `budget` characters at a time.
void read_all(kes::TextLinesReader& reader, qsizetype budget)
{
    while (!reader.read_some(budget)) {
    }
}

kes::TextLines rtf_lines(const QString& rtf, qsizetype budget)
{
    kes::TextLines lines;
    read_all(*kes::rtf_lines_reader(rtf, lines), budget);
    return lines;
}

kes::TextLines plain_lines(const QString& text, qsizetype budget)
{
    kes::TextLines lines;
    read_all(*kes::plain_lines_reader(text, lines), budget);
    return lines;
}

// Numbered lines read as the laid-out document reads, whatever the slices they were read in:
// documents of every kind the reader meets, malformed ones included.
TEST(TextLines, RtfReadsAsTheLaidOutDocumentInAnySlices)
{
    QStringList documents = {
        R"({\rtf1 a\\b\{c\}d})",
        R"({\rtf1 x\~y\_z\-w})",
        R"({\rtf1 caf\'e9 \'80 \'93q\'94 \u8364?\u-10179?\u-8704?})",
        R"({\rtf1\uc2\u233ab c\uc1\u233\'e9x})",
        R"({\rtf1 a\tab b	c\line d\emdash e})",
        R"({\rtf1 a\par b\par\par c\par })",
        "{\\rtf1 a\\\r\nb\r\nc}",
        R"({\rtf1{\*\unknown hidden {nested}}{\info{\title T}}shown})",
        R"({\rtf1 {\fonttbl{\f0 Arial;}}{\colortbl;\red1\green2\blue3;}body})",
        R"({\rtf1 kept}after)",
        "plain {text} \\par stays",
        R"({\rtf1 one\u8232?two\u8233?three\u-560?four\u-559?five})",
        "",
    };
    for (const QString& name : QDir(QStringLiteral(KES_FIXTURES_DIR "/rtf")).entryList(QDir::Files)) {
        QFile file(QStringLiteral(KES_FIXTURES_DIR "/rtf/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        documents << QString::fromLatin1(file.readAll());
    }
    for (const QString& rtf : documents) {
        QTextDocument document;
        kes::read_rtf(rtf, document);
        for (const qsizetype budget : {qsizetype{1}, qsizetype{7}, rtf.size() + 1})
            EXPECT_EQ(rtf_lines(rtf, budget).text(), document.toPlainText()) << rtf.left(80).toStdString() << " / " << budget;
    }
}

// Colours and emphasis go with their runs, each paragraph's indent with every line it shows.
TEST(TextLines, RtfRunsKeepTheirColoursAndEmphasisAndLinesTheirIndents)
{
    const kes::TextLines lines = rtf_lines(
        QStringLiteral(R"({\rtf1{\colortbl;\red0\green0\blue160;\red254\green0\blue0;})"
                       R"(plain {\b bold} {\cf1\i blue}\par )"
                       R"({\li720 first\line second\par }{\highlight2\ul\strike marked}\par })"),
        5);
    ASSERT_EQ(lines.text(), "plain bold blue\nfirst\nsecond\nmarked");
    const auto style_at = [&](const QString& word) {
        const qsizetype run = lines.run_at(lines.text().indexOf(word));
        return lines.style(run < 0 ? 0 : lines.runs()[static_cast<std::size_t>(run)].style);
    };
    EXPECT_EQ(style_at("plain"), kes::TextStyle{});
    EXPECT_TRUE(style_at("bold").bold);
    const kes::TextStyle blue = style_at("blue");
    EXPECT_EQ(blue.foreground, QColor(0, 0, 160));
    EXPECT_TRUE(blue.italic);
    EXPECT_FALSE(blue.bold);
    const kes::TextStyle marked = style_at("marked");
    EXPECT_EQ(marked.background, QColor(254, 0, 0));
    EXPECT_TRUE(marked.underline && marked.strike);

    const double half_inch = kes::screen_logical_dpi() / 2;
    EXPECT_EQ(lines.indent(0), 0.0);
    EXPECT_DOUBLE_EQ(lines.indent(1), half_inch);
    EXPECT_DOUBLE_EQ(lines.indent(2), half_inch) << "a \\line goes on in its paragraph's indent";
    EXPECT_EQ(lines.indent(3), 0.0);
    EXPECT_DOUBLE_EQ(lines.max_indent(), half_inch);
}

// Every line end ends a line, a CR LF split between two slices included; control characters
// other than the tab are dropped, and a no-break space reads as a blank.
TEST(TextLines, PlainTextLinesInAnySlices)
{
    const QString text = QStringLiteral("a\r\nb\rc\nd\u2028e\u2029f\tg\u0001h\u00A0i\r\n\r\n\uFDD0\uFDD1");
    for (const qsizetype budget : {qsizetype{1}, qsizetype{2}, qsizetype{3}, text.size()}) {
        const kes::TextLines lines = plain_lines(text, budget);
        EXPECT_EQ(lines.text(), QStringLiteral("a\nb\nc\nd\ne\nf\tgh i\n\n\n\n")) << budget;
        ASSERT_EQ(lines.line_count(), 10) << budget;
        EXPECT_EQ(lines.line(5), QStringLiteral("f\tgh i"));
        EXPECT_EQ(lines.line_of(lines.line_start(5) + 2), 5);
        EXPECT_EQ(lines.line_of(lines.line_end(5)), 5) << "a line end belongs to its line";
        EXPECT_EQ(lines.longest_line(), 6);
    }
    EXPECT_EQ(plain_lines(QString(), 1).line_count(), 1) << "an empty text is one empty line";
}

// ASCII bytes read into the same lines as their decoded text, line ends of every kind, control
// characters and the last line's end included, in any slices.
TEST(TextLines, AsciiBytesReadAsTheirText)
{
    const QByteArray texts[] = {
        "", "a", "a\r\n", "a\r\nb", "a\rb\nc\r\n", "\r\n\r\n", "x\ty\x01z\r", "a\r\r\n", "\n", "a\n\r", "\x7F\x1F",
    };
    for (const QByteArray& bytes : texts) {
        for (const qsizetype budget : {qsizetype{1}, qsizetype{2}, qsizetype{3}, qsizetype{1000}}) {
            const kes::TextLines expected = plain_lines(kes::without_final_line_end(QString::fromLatin1(bytes)), budget);
            kes::TextLines lines;
            read_all(*kes::ascii_lines_reader(bytes, lines), budget);
            const std::string trace = bytes.toHex().toStdString() + " / " + std::to_string(budget);
            EXPECT_EQ(lines.text(), expected.text()) << trace;
            ASSERT_EQ(lines.line_count(), expected.line_count()) << trace;
            for (qsizetype line = 0; line < lines.line_count(); ++line)
                EXPECT_EQ(lines.line_start(line), expected.line_start(line)) << trace;
            EXPECT_EQ(lines.longest_line(), expected.longest_line()) << trace;
        }
    }
}

}  // namespace
