#include <gtest/gtest.h>

#include "platform/LineBreaks.h"
#include "platform/RichTextReader.h"
#include "platform/RichTextView.h"
#include "platform/TextFile.h"
#include "platform/TextLinesView.h"
#include "platform/TextPrinter.h"
#include "tests/platform/rich_text_test_support.h"
#include "tests/platform/test_support.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPageSize>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCursor>

namespace {

using kes::test::family_of;
using kes::test::format_of;

TEST(RichTextView, ShowsTheDocumentAndKeepsItsRtfText)
{
    kes::RichTextView view;
    const QString rtf = QStringLiteral(R"({\rtf1{\fonttbl{\f0 Arial;}}\f0\fs18 {\b first}\par second\par })");
    view.set_rtf(rtf);
    EXPECT_EQ(view.rtf_text(), rtf);
    EXPECT_EQ(view.plain_text(), "first\nsecond");
    EXPECT_TRUE(format_of(*view.document(), "first").font().bold());
    EXPECT_TRUE(view.isReadOnly());

    view.set_rtf(QStringLiteral(R"({\rtf1 replaced})"));
    EXPECT_EQ(view.plain_text(), "replaced");
}

// A document grown a line at a time shows what the whole document shows when read at once.
TEST(RichTextView, AppendedDocumentsShowAsTheWholeDocumentWould)
{
    const QString head = QStringLiteral(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Courier New;}}{\colortbl;\red254\green0\blue0;}\f1 )");
    const QString parts[] = {QStringLiteral(R"({\cf1\b > }a{\par }\tab = 1)"), QStringLiteral(R"({\i b}{\par }  = 2)"),
                             QStringLiteral(R"(c \{x\})")};
    kes::RichTextView grown;
    QString body;
    for (const QString& part : parts) {
        body += body.isEmpty() ? part : QStringLiteral(R"({\par })") + part;
        const QString whole = head + body + QStringLiteral(R"(\par })");
        if (grown.plain_text().isEmpty())
            grown.set_rtf(whole);
        else
            grown.append_rtf(whole, head + part + QStringLiteral(R"(\par })"));
        EXPECT_EQ(grown.rtf_text(), whole);
    }
    kes::RichTextView read_at_once;
    read_at_once.set_rtf(grown.rtf_text());
    EXPECT_EQ(grown.plain_text(), "> a\n\t= 1\nb\n  = 2\nc {x}");
    EXPECT_EQ(grown.document()->toHtml(), read_at_once.document()->toHtml());
}

TEST(RichTextView, PlainTextShowsInCourierNewAndSavesAsRtf)
{
    kes::RichTextView view;
    const QString text = QStringLiteral("x = 1\r\n{y}\t\\ 2\r\n");
    view.set_plain_text(text);
    EXPECT_EQ(view.plain_text(), "x = 1\n{y}\t\\ 2\n");
    EXPECT_EQ(family_of(format_of(*view.document(), "x = 1")), "Courier New");
    EXPECT_DOUBLE_EQ(format_of(*view.document(), "x = 1").fontPointSize(), 10.0);

    // What Save As writes for ".rtf" shows the same text again.
    kes::RichTextView reopened;
    reopened.set_rtf(view.rtf_text());
    EXPECT_EQ(reopened.plain_text(), view.plain_text());
}

// A text laid out whole up to the limits, and shown as numbered lines beyond them; either way
// every line shows as a line of its own and the text reads, selects and saves as it was given.
TEST(RichTextView, PlainTextOfAnySizeKeepsEveryLine)
{
    const struct {
        int lines;
        int width;  // characters in each line
        bool shown_as_lines;
    } cases[] = {
        {3, 6, false},
        {kes::RichTextView::kMaxLaidOutLines, 6, false},
        {kes::RichTextView::kMaxLaidOutLines + 1, 6, true},
        {1, kes::RichTextView::kMaxLaidOutLineLength, false},
        {1, kes::RichTextView::kMaxLaidOutLineLength + 1, true},
        {100, 6000, true},  // more characters than a laid-out document takes
    };
    for (const auto& c : cases) {
        QStringList lines;
        for (int i = 0; i < c.lines; ++i) lines << QStringLiteral("l%1 ").arg(i).leftJustified(c.width, u'x', true);
        const QString text = lines.join(QStringLiteral("\r\n"));
        const QString expected = lines.join(u'\n');
        kes::RichTextView view;
        view.resize(400, 300);
        view.set_plain_text(text);
        view.show();
        QApplication::processEvents();
        EXPECT_EQ(view.shows_lines(), c.shown_as_lines) << c.lines << " x " << c.width;
        EXPECT_EQ(view.plain_text(), expected) << c.lines << " x " << c.width;
        view.select_all();
        EXPECT_EQ(view.selected_text(), expected) << c.lines << " x " << c.width;

        kes::RichTextView reopened;
        reopened.set_rtf(view.rtf_text());
        EXPECT_EQ(reopened.plain_text(), expected) << c.lines << " x " << c.width;
    }
}

// The same limits hold for RTF, counting the lines the document shows.
TEST(RichTextView, RtfBeyondTheLimitsShowsAsNumberedLines)
{
    const auto document = [](int paragraphs) {
        QString rtf = QStringLiteral(R"({\rtf1{\colortbl;\red0\green0\blue160;}{\b head}\par )");
        for (int i = 1; i < paragraphs; ++i) rtf += QStringLiteral(R"({\cf1 %1}\tab x\par )").arg(i);
        return rtf + u'}';
    };
    for (const int paragraphs : {int(kes::RichTextView::kMaxLaidOutLines), int(kes::RichTextView::kMaxLaidOutLines) + 1}) {
        kes::RichTextView view;
        const QString rtf = document(paragraphs);
        view.set_rtf(rtf);
        EXPECT_EQ(view.shows_lines(), paragraphs > kes::RichTextView::kMaxLaidOutLines);
        EXPECT_EQ(view.rtf_text(), rtf);
        QTextDocument read;
        kes::read_rtf(rtf, read);
        EXPECT_EQ(view.plain_text(), read.toPlainText()) << paragraphs;
    }
}
// A report file shows as its decoded text, whether it is small enough to be read at once or is
// read from the file a slice at a time after the start its caller read: ASCII, other characters
// in either encoding, and RTF.
TEST(RichTextView, AReportFileShowsAsItsDecodedText)
{
    QTemporaryDir dir;
    const qsizetype large = kes::RichTextView::kMaxRtfReadAtOnce + 1000;
    const auto lines_of = [](qsizetype size, const QByteArray& line) {
        QByteArray bytes;
        while (bytes.size() < size) bytes += line;
        return bytes;
    };
    const QByteArray rtf_body = lines_of(large, "{\\cf1 x}\\tab 1.5\\par \r\n");
    const struct {
        const char* what;
        QByteArray bytes;
        bool rich_text;
    } cases[] = {
        {"small", "a\r\nb\tc\r\n", false},
        {"large ASCII", lines_of(large, "   1.25   -3.5E+07\r\n"), false},
        {"large UTF-8", lines_of(large, "x = 3 \xC2\xB0" "C\r\n"), false},
        {"large Windows-1252", lines_of(large, "x = 3 \xB0" "C\r\n"), false},
        {"large, one line", QByteArray(large, 'w'), false},
        {"large RTF", "{\\rtf1{\\colortbl;\\red0\\green0\\blue160;}" + rtf_body + "}\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("report"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const QString text = kes::decode_text(c.bytes);
        kes::RichTextView expected;
        if (c.rich_text)
            expected.set_rtf(text);
        else
            expected.set_plain_text(kes::without_final_line_end(text));

        for (const qsizetype start : {qsizetype{0}, qsizetype{10}, qsizetype{2 * 1024 * 1024 + 1}}) {
            kes::RichTextView view;
            view.set_file_text(path, c.bytes.left(start), c.rich_text);
            EXPECT_EQ(view.plain_text(), expected.plain_text()) << start;
            if (c.rich_text) {
                EXPECT_EQ(view.rtf_text(), text) << start;
            }
        }
    }
    // A file that is gone, or was cut short, after its start was read shows that start.
    const QByteArray start = lines_of(large, "   1.25   -3.5E+07\r\n");
    const QString cut = dir.filePath(QStringLiteral("cut"));
    QFile cut_file(cut);
    ASSERT_TRUE(cut_file.open(QIODevice::WriteOnly));
    cut_file.write(start.left(100));
    cut_file.close();
    kes::RichTextView expected;
    expected.set_plain_text(kes::without_final_line_end(kes::decode_text(start)));
    for (const QString& path : {dir.filePath(QStringLiteral("gone")), cut}) {
        kes::RichTextView view;
        view.set_file_text(path, start, false);
        EXPECT_EQ(view.plain_text(), expected.plain_text()) << path.toStdString();
    }
}

TEST(RichTextView, LongLinesDoNotWrapButScroll)
{
    kes::RichTextView view;
    view.resize(200, 120);
    view.set_rtf(QStringLiteral("{\\rtf1 ") + QString(400, u'w') + QStringLiteral("\\par short\\par }"));
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.document()->firstBlock().layout()->lineCount(), 1);
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
}

namespace {

// The places where the laid-out lines of the document's blocks break inside a number or a name
// (a letter, digit, "." or "_" on both sides, or an exponent's sign at a line's end).
QStringList breaks_inside_words(QTextDocument& document)
{
    document.documentLayout();  // lays it out
    const auto word = [](QChar c) { return c.isLetterOrNumber() || c == u'.' || c == u'_'; };
    QStringList found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        const QTextLayout* layout = block.layout();
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            qsizetype end = line.textStart() + line.textLength();
            qsizetype before = end - 1;
            while (before > 0 && text.at(before) == QChar(kes::kBreakMark)) --before;
            const QChar last = text.at(before);
            const QChar next = text.at(end);
            const bool sign = (last == u'+' || last == u'-') && before > 0 &&
                              (text.at(before - 1) == u'E' || text.at(before - 1) == u'e');
            if ((word(last) && word(next)) || sign)
                found << kes::without_break_marks(text.mid(before - 8, 8) + u'|' + text.mid(end, 8));
        }
    }
    return found;
}

const QString kLongEquation = QStringLiteral("f(x) = ") + QStringLiteral("0.001*sin(x*9)+1.5E-08*x^2-").repeated(12) +
                              QStringLiteral("y_total");

}  // namespace

// A long equation wraps after its operators and blanks, on screen and on paper, and never inside
// a number or a name: "0." at a line's end and "001" on the next read as two numbers. The marks
// that allow the breaks are no part of its text.
TEST(RichTextView, WrappedLinesBreakAfterOperatorsNeverInsideANumber)
{
    kes::RichTextView view;
    view.setLineWrapMode(QTextEdit::WidgetWidth);
    view.resize(170, 300);
    view.set_rtf(QStringLiteral("{\\rtf1 ") + kLongEquation + QStringLiteral("\\par }"));
    view.show();
    QApplication::processEvents();
    EXPECT_GT(view.document()->firstBlock().layout()->lineCount(), 4);
    EXPECT_EQ(breaks_inside_words(*view.document()), QStringList());
    EXPECT_EQ(view.plain_text(), kLongEquation);
    view.selectAll();
    EXPECT_EQ(view.selected_text(), kLongEquation);
    view.copy();
    ASSERT_NE(QApplication::clipboard()->mimeData(), nullptr);
    EXPECT_EQ(QApplication::clipboard()->mimeData()->text(), kLongEquation);

    // The printed page of a view that does not wrap on screen.
    kes::RichTextView unwrapped;
    unwrapped.set_rtf(QStringLiteral("{\\rtf1 ") + kLongEquation + QStringLiteral("\\par }"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QPdfWriter printer(dir.filePath("page.pdf"));
    printer.setPageSize(QPageSize(QPageSize::A6));
    const std::unique_ptr<QTextDocument> page = unwrapped.page_document(printer);
    page->documentLayout();
    EXPECT_GT(page->firstBlock().layout()->lineCount(), 2);
    EXPECT_EQ(breaks_inside_words(*page), QStringList());
}

// On paper no text is smaller than a printout may set: a report file's 4-point text prints at the
// least printed size, its 12-point text keeps its size, and the text itself is unchanged.
TEST(RichTextView, PrintedTextIsNeverSmallerThanThePrintoutsLeast)
{
    kes::RichTextView view;
    view.set_rtf(QStringLiteral(R"({\rtf1 {\fs8 tiny} and {\fs24 large}\par {\fs12 small too}\par })"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QPdfWriter printer(dir.filePath("page.pdf"));
    const std::unique_ptr<QTextDocument> page = view.page_document(printer);
    EXPECT_EQ(page->toPlainText(), view.document()->toPlainText());
    int fragments = 0;
    for (QTextBlock block = page->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const double points = fragment.charFormat().hasProperty(QTextFormat::FontPointSize)
                                      ? fragment.charFormat().fontPointSize()
                                      : page->defaultFont().pointSizeF();
            ++fragments;
            EXPECT_GE(points, kes::kLeastPrintedPoints) << fragment.text().toStdString();
            if (fragment.text().contains("large")) {
                EXPECT_EQ(points, 12);
            }
        }
    }
    EXPECT_GE(fragments, 3);
}

// Where a printed line of plain text breaks: after the last blank or operator that fits, never
// inside a number or a name, and only where the page ends when a word is longer than a line.
TEST(LineBreaks, ALineBreaksAfterItsLastBlankOrOperatorThatFits)
{
    const struct {
        const char* text;
        int fitting;
        int length;
    } cases[] = {
        {"a = 0.001*sin(x*9)", 12, 10},     // "a = 0.001*" : not "a = 0.001*si"
        {"a = 0.001*sin(x*9)", 8, 4},       // "a = " : not "a = 0.00"
        {"y = 2.5E-08*x", 9, 4},            // the exponent's sign stays with its number
        {"y = 2.5E-08*x", 12, 12},          // after "*"
        {"z = x1e-5", 8, 8},                // a name's "e": the "-" is an operator
        {"z = x1e-5", 7, 4},
        {"k = a*-3", 7, 6},                 // a sign stays with its number
        {"if a<=b then 1", 5, 3},           // "<=" stays whole
        {"abcdefghijkl", 5, 5},             // a word longer than the line
        {"short", 10, 5},                   // it fits
        {"x = 12345 + 1", 9, 9},            // a blank just past the line
    };
    for (const auto& c : cases)
        EXPECT_EQ(kes::line_break_length(QString::fromLatin1(c.text), c.fitting), c.length)
            << c.text << " in " << c.fitting;
}

TEST(RichTextView, SelectionTextAndCopy)
{
    kes::RichTextView view;
    view.set_rtf(QStringLiteral(R"({\rtf1 alpha\par {\b beta}\par gamma\par })"));
    EXPECT_EQ(view.selected_text(), QString());

    QTextCursor cursor(view.document());
    cursor.setPosition(2);
    cursor.setPosition(8, QTextCursor::KeepAnchor);  // "pha" + paragraph end + "be"
    view.setTextCursor(cursor);
    EXPECT_EQ(view.selected_text(), "pha\nbe");

    view.selectAll();
    EXPECT_EQ(view.selected_text(), view.plain_text());
    view.copy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), "alpha\nbeta\ngamma");
    EXPECT_TRUE(copied->hasHtml());  // the formatting goes along
}

TEST(RichTextView, PrintsTheSelectionOrElseTheWholeDocument)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kes::RichTextView view;
    QString body;
    for (int line = 1; line <= 300; ++line)
        body += QStringLiteral("line %1\\par ").arg(line);
    view.set_rtf(QStringLiteral("{\\rtf1 ") + body + u'}');

    const QString whole = dir.filePath("whole.pdf");
    {
        QPdfWriter printer(whole);
        view.print_selection(&printer);
    }
    QTextCursor cursor(view.document());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    const QString selection = dir.filePath("selection.pdf");
    {
        QPdfWriter printer(selection);
        view.print_selection(&printer);
    }
    EXPECT_GT(kes::test::pdf_page_count(whole), 3);
    EXPECT_EQ(kes::test::pdf_page_count(selection), 1);
}

// Numbered lines print as plain text, the selection alone when there is one, up to the print
// limits; beyond them printing is refused with the sizes, and nothing is printed.
TEST(RichTextView, NumberedLinesPrintUpToTheLimits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList lines;
    for (int i = 0; i < 5000; ++i) lines << QStringLiteral("row\t%1").arg(i);
    kes::RichTextView view;
    view.set_plain_text(lines.join(u'\n'));
    ASSERT_TRUE(view.shows_lines());
    EXPECT_TRUE(view.print_refusal().isEmpty());

    const QString whole = dir.filePath("whole.pdf");
    {
        QPdfWriter printer(whole);
        view.print_selection(&printer);
    }
    EXPECT_GT(kes::test::pdf_page_count(whole), 50);

    const qsizetype from = view.plain_text().indexOf(QStringLiteral("row\t10\n"));
    view.lines_view()->select(from, from + QStringLiteral("row\t10\nrow\t11").size());
    const QString selection = dir.filePath("selection.pdf");
    {
        QPdfWriter printer(selection);
        view.print_selection(&printer);
    }
    EXPECT_EQ(kes::test::pdf_page_count(selection), 1);

    view.set_plain_text(QString(kes::RichTextView::kMaxPrintedLines, u'\n'));
    EXPECT_EQ(view.print_refusal(),
              QStringLiteral("The report is too large to print: %1 lines, %2 characters. Select at most %3 lines and "
                             "%4 characters, and print the selection.")
                  .arg(kes::RichTextView::kMaxPrintedLines + 1)
                  .arg(kes::RichTextView::kMaxPrintedLines)
                  .arg(kes::RichTextView::kMaxPrintedLines)
                  .arg(kes::RichTextView::kMaxPrintedCharacters));
    const QString refused = dir.filePath("refused.pdf");
    {
        QPdfWriter printer(refused);
        view.print_selection(&printer);
    }
    EXPECT_FALSE(QFile::exists(refused) && kes::test::pdf_page_count(refused) > 0);
    view.lines_view()->select(0, 10);
    EXPECT_TRUE(view.print_refusal().isEmpty()) << "a part of it prints";
}

}  // namespace

