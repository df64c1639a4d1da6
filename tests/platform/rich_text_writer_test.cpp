#include <gtest/gtest.h>

#include "platform/RichTextReader.h"
#include "platform/RichTextWriter.h"
#include "platform/TextFile.h"
#include "tests/platform/rich_text_test_support.h"

#include <QTextDocument>

namespace {

using kes::test::read_shown;
using kes::test::shown_text;

TEST(RtfEscape, EscapesWhatWouldBreakTheDocument)
{
    const struct {
        const char16_t* text;
        const char* escaped;
    } cases[] = {
        {u"plain ASCII 1.5 * (x + y)", "plain ASCII 1.5 * (x + y)"},
        {u"f(x) = {a} \\ b", R"(f(x) = \{a\} \\ b)"},
        {u"\\par }", R"(\\par \})"},
        {u"é€", R"(\u233?\u8364?)"},
        {u"😀", R"(\u-10179?\u-8704?)"},
        {u"a\tb", R"(a\tab b)"},
        {u"line\r\nbreak\x01", "linebreak"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kes::rtf_escape(QString::fromUtf16(c.text)), QString::fromLatin1(c.escaped))
            << QString::fromUtf16(c.text).toStdString();
}

TEST(RtfEscape, UserTextReadsBackAsTyped)
{
    for (const char16_t* typed : {u"Tank {A} \\ drain }{", u"Größe µ° – ½", u"\\par \\b0 {\\rtf1", u"x😀y",
                                  u"\\'e9 \\u233? \\~"}) {
        const QString text = QString::fromUtf16(typed);
        const QString document = QStringLiteral(R"({\rtf1{\b )") + kes::rtf_escape(text) +
                                 QStringLiteral(R"(}\par after\par })");
        EXPECT_EQ(read_shown(document), text + QStringLiteral("\nafter")) << text.toStdString();
    }
}

TEST(RtfFileBytes, BreaksTheLineAfterEveryParMarkOnly)
{
    const QString document = QStringLiteral(R"({\rtf1 a\par b\\par c\pard d\par\par e\par2 f\par })");
    EXPECT_EQ(kes::rtf_file_bytes(document),
              QByteArray("{\\rtf1 a\\par \r\nb\\\\par c\\pard d\\par\\par \r\ne\\par2 f\\par \r\n}\r\n"));
}

TEST(RtfFileBytes, SavedFileShowsTheSameAndSavingAgainChangesNothing)
{
    const QString document = QStringLiteral(R"({\rtf1{\b Title \{x\}}\par )") + QStringLiteral("raw é\\par ") +
                             QStringLiteral(R"(\'e9 \u8364?\par \par })");
    const QByteArray saved = kes::rtf_file_bytes(document);
    for (const char byte : saved)
        ASSERT_LT(static_cast<unsigned char>(byte), 0x80u) << "saved RTF is 7-bit";
    EXPECT_EQ(saved.count("\\par \r\n"), 4);
    const QString reopened = QString::fromLatin1(saved);
    EXPECT_EQ(read_shown(reopened), read_shown(document));
    EXPECT_EQ(read_shown(reopened), QString::fromUtf16(u"Title {x}\nraw é\né €\n"));
    EXPECT_EQ(kes::rtf_file_bytes(reopened), saved);
}

// Found by fuzzing: a control symbol made of a non-ASCII character, once dropped, let the
// letters after it join the control word before it and vanish from the saved file.
TEST(RtfFileBytes, ANonAsciiControlSymbolKeepsTheWordsAroundItApart)
{
    const QString document = QStringLiteral("{\\rtf1\\ansi\\\u00DAeff0 text}");
    EXPECT_EQ(kes::rtf_file_bytes(document), QByteArray("{\\rtf1\\ansi\\|eff0 text}\r\n"));
    EXPECT_EQ(kes::test::read_shown(kes::decode_text(kes::rtf_file_bytes(document))), kes::test::read_shown(document));
}

// Found by fuzzing: a non-ASCII character written as "\uN?" stood for one character where the
// document had one, so after a \uN (whose stand-in it was) or under \uc0 or \uc2 the saved file
// showed a "?" or skipped a letter the document showed.
TEST(RtfFileBytes, NonAsciiTextKeepsTheStandInsOfUnicodeCharacters)
{
    const struct {
        const char16_t* document;
        const char* saved;
        const char16_t* shown;
    } cases[] = {
        {u"{\\rtf1 caf\\u233\u00E9!}", "{\\rtf1 caf\\u233?!}", u"café!"},
        {u"{\\rtf1\\uc2\\u8364\u00E9\\'80x}", "{\\rtf1\\uc2\\u8364?\\'80x}", u"€x"},
        {u"{\\rtf1\\uc0 \u00E95}", "{\\rtf1\\uc0 \\u233 5}", u"é5"},
        {u"{\\rtf1\\uc2 \u00E9ab}", "{\\rtf1\\uc2 \\u233??ab}", u"éab"},
        {u"{\\rtf1\\u8364{\u00E9}\\uc0{\\uc1 \u00E9}\u00E9}", "{\\rtf1\\u8364{\\u233?}\\uc0{\\uc1 \\u233?}\\u233 }", u"€ééé"},
    };
    for (const auto& c : cases) {
        const QString document = QString::fromUtf16(c.document);
        const QByteArray saved = kes::rtf_file_bytes(document);
        EXPECT_EQ(saved, QByteArray(c.saved) + "\r\n") << document.toStdString();
        EXPECT_EQ(read_shown(document), QString::fromUtf16(c.shown)) << document.toStdString();
        EXPECT_EQ(read_shown(QString::fromLatin1(saved)), QString::fromUtf16(c.shown)) << document.toStdString();
    }
}

TEST(RtfFromPlainText, ShowsTheSameTextInTheGivenFont)
{
    for (const char16_t* text : {u"", u"one line", u"a\nb", u"a\nb\n", u"\n\n", u"x{y}\\z\tw é€"}) {
        const QString plain = QString::fromUtf16(text);
        const QString rtf = kes::rtf_from_plain_text(plain, QStringLiteral("Courier New"), 10);
        QTextDocument document;
        kes::read_rtf(rtf, document);
        EXPECT_EQ(shown_text(document), plain) << plain.toStdString();
        EXPECT_EQ(kes::test::family_of(document.firstBlock().charFormat()), "Courier New");
    }
    // Any line end of the text ends a line of the document.
    EXPECT_EQ(read_shown(kes::rtf_from_plain_text("a\r\nb\rc\n", "Courier New", 10)), "a\nb\nc\n");
}

}  // namespace
