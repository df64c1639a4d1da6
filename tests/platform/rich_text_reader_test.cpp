/*
 * Tests the RTF reader by turning RTF source into a QTextDocument and checking the shown text, the
 * character and block formats, and how malformed input is handled. Table-driven cases pass inline
 * RTF through read_shown, or read files from the rtf fixture directory, and compare the result
 * with the expected UTF-16 text. The format tests call kes::read_rtf directly and then look up
 * runs by their text with format_of and family_of. A randomised test and a deep-nesting test check
 * that the reader always finishes on any input, and a last test checks the font substitutes that
 * install_font_substitutes registers with QFont.
 */
#include <gtest/gtest.h>

#include "platform/RichTextReader.h"
#include "tests/platform/rich_text_test_support.h"

#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QTextBlock>
#include <QTextDocument>

#include <random>

namespace {

using kes::test::family_of;
using kes::test::format_of;
using kes::test::read_shown;
using kes::test::shown_text;

// One inline case: RTF source kept as Latin-1 bytes, so each byte becomes one QChar, and the text
// it must show as UTF-16.
struct TextCase {
    const char* rtf;
    const char16_t* shown;
};

class RtfText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RtfText, ShowsTheTextTheDocumentStandsFor)
{
    // The RTF is streamed after a failure so the message names the case that broke.
    EXPECT_EQ(read_shown(QString::fromLatin1(GetParam().rtf)), QString::fromUtf16(GetParam().shown))
        << GetParam().rtf;
}

INSTANTIATE_TEST_SUITE_P(
    ControlSymbolsAndCharacters, RtfText,
    ::testing::Values(
        TextCase{R"({\rtf1 a\\b\{c\}d})", u"a\\b{c}d"},
        TextCase{R"({\rtf1 x\~y\_z\-w})", u"x\u00A0y\u2011zw"},
        TextCase{R"({\rtf1 a\ b})", u"a b"},
        TextCase{R"({\rtf1\fs16\ date})", u" date"},  // the report head of older reports
        TextCase{R"({\rtf1{\b Tank}{\fs16  date}})", u"Tank date"},  // and of today's
        TextCase{R"({\rtf1 caf\'e9 \'80 \'93q\'94})", u"café € “q”"},
        TextCase{R"({\rtf1 \u8364?\u233?t\u-10179?\u-8704?})", u"€ét😀"},
        TextCase{R"({\rtf1\uc2\u233ab c\uc1\u233\'e9x})", u"é céx"},
        TextCase{R"({\rtf1 a\u bc\u-x})", u"abc-x"},
        TextCase{R"({\rtf1 a\tab b	c\line d\emdash e})", u"a\tb\tc\u2028d—e"},
        TextCase{R"({\rtf1 a\par b\par\par c\par })", u"a\nb\n\nc"},
        TextCase{"{\\rtf1 a\\\r\nb\r\nc}", u"a\nbc"},
        TextCase{R"({\rtf1{\*\unknown hidden {nested}}{\info{\title T}}shown})", u"shown"},
        TextCase{R"({\rtf1 a\*b})", u"ab"},
        TextCase{R"({\rtf1 {\fonttbl{\f0 Arial;}}{\colortbl;\red1\green2\blue3;}body})", u"body"},
        TextCase{R"({\rtf1 kept}after)", u"kept"},
        TextCase{" \r\n{\\rtf1 x}", u"x"},
        TextCase{"plain {text} \\par stays", u"plain {text} \\par stays"}));

// Malformed or truncated documents show what could be read and never crash or hang.
struct FixtureCase {
    // A file name relative to the fixture directory's rtf folder.
    const char* file;
    const char16_t* shown;
};

class MalformedRtf : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(MalformedRtf, ShowsWhatCouldBeRead)
{
    // KES_FIXTURES_DIR is a string literal, so it joins the path prefix at compile time.
    QFile file(QStringLiteral(KES_FIXTURES_DIR "/rtf/") + QString::fromLatin1(GetParam().file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << GetParam().file;
    EXPECT_EQ(read_shown(QString::fromLatin1(file.readAll())), QString::fromUtf16(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, MalformedRtf,
    ::testing::Values(FixtureCase{"unclosed_groups.rtf", u"first bold deeper"},
                      FixtureCase{"extra_closing_braces.rtf", u"kept"},
                      FixtureCase{"unknown_words.rtf", u"abcdefg"},
                      FixtureCase{"truncated_hex.rtf", u"café and caf"},
                      FixtureCase{"bad_hex.rtf", u"one twozz three"},
                      FixtureCase{"huge_numbers.rtf", u"big x y z wé"},
                      FixtureCase{"truncated_backslash.rtf", u"text then a cut control wo"},
                      FixtureCase{"truncated_font_table.rtf", u""},
                      FixtureCase{"odd_color_table.rtf", u"rednone"}));

// \fs counts half points (\fs18 reads as 9 below), so the expected 1638 points matches a
// half-point value of 3276 after clamping.
TEST(MalformedRtf, HugeNumbersAreClampedAndBadColoursFallBack)
{
    QTextDocument document;
    QFile huge(QStringLiteral(KES_FIXTURES_DIR "/rtf/huge_numbers.rtf"));
    ASSERT_TRUE(huge.open(QIODevice::ReadOnly));
    kes::read_rtf(QString::fromLatin1(huge.readAll()), document);
    EXPECT_DOUBLE_EQ(format_of(document, "big").fontPointSize(), 1638.0);
    EXPECT_FALSE(format_of(document, "x").hasProperty(QTextFormat::ForegroundBrush));

    QFile colours(QStringLiteral(KES_FIXTURES_DIR "/rtf/odd_color_table.rtf"));
    ASSERT_TRUE(colours.open(QIODevice::ReadOnly));
    // The same document is read a second time, and the checks only look at runs found by their own
    // text.
    kes::read_rtf(QString::fromLatin1(colours.readAll()), document);
    EXPECT_EQ(format_of(document, "red").foreground().color(), QColor(255, 0, 0));
    EXPECT_FALSE(format_of(document, "none").hasProperty(QTextFormat::ForegroundBrush));
}

TEST(MalformedRtf, DeepNestingIsSkippedWithoutExhaustingTheStack)
{
    // Builds a document with depth braces around a bold "deep" and closes them all again.
    const auto nested = [](int depth) {
        return QStringLiteral("{\\rtf1 start ") + QString(depth, u'{') + QStringLiteral("\\b deep") +
               QString(depth, u'}') + QStringLiteral(" end}");
    };
    EXPECT_EQ(read_shown(nested(100)), "start deep end");
    // At depth 100 the group is read, but at 100000 the nested text is skipped, leaving the two
    // spaces around it.
    EXPECT_EQ(read_shown(nested(100000)), "start  end");
    // Never closed at all.
    EXPECT_EQ(read_shown(QStringLiteral("{\\rtf1 start ") + QString(100000, u'{') + "deep"), "start ");
}

// Random documents made of RTF's own characters: the reader always finishes, and it never
// shows more characters than the document has.
TEST(MalformedRtf, RandomDocumentsNeverRunAway)
{
    // The braces and backslashes are repeated so that they come up more often than the letters,
    // which makes nested groups and control words common.
    const QString alphabet = QStringLiteral("{}{}\\\\\\'abcfsulinpr0123456789-; *?\t\r\n");
    // A fixed seed makes a failing document reproducible from the printed text.
    std::mt19937 random(20240307);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
    std::uniform_int_distribution<int> length(0, 400);
    QTextDocument document;
    for (int round = 0; round < 500; ++round) {
        QString rtf = QStringLiteral("{\\rtf1 ");
        for (int k = length(random); k > 0; --k)
            rtf += alphabet[pick(random)];
        kes::read_rtf(rtf, document);
        // The shown text can never be longer than the source, because each shown character has to
        // come from at least one source character.
        ASSERT_LE(document.toRawText().size(), rtf.size()) << rtf.toStdString();
    }
}

TEST(RtfFormats, FontTableColourTableAndEmphasis)
{
    QTextDocument document;
    // \deff1 makes Arial the default font, and \f7 is not in the table, so "missing" falls back to
    // it. This colour table has no leading empty entry, so \cf0 is black, \cf1 is (0,0,160) and
    // \cf2 is (150,0,0), while \cf99 is out of range and sets no foreground. A bare \fs restores
    // the 12-point default.
    kes::read_rtf(QStringLiteral(
                      R"({\rtf1\ansi\deff1{\fonttbl{\f0\froman\fcharset2{\*\fname Symbol;}MT Symbol;})"
                      R"({\f1\fswiss Arial;}{\f2\fmodern Courier New;}})"
                      R"({\colortbl\red0\green0\blue0;\red0\green0\blue160;\red150\green0\blue0;})"
                      R"(\plain\fs18 normal {\f2\fs24\cf2\b\i\ul all} \f0 sym\f7 missing\plain)"
                      R"( {\b on\b0 off} {\i on\i0 off} {\ul on\ulnone off} {\ul on\ul0 off})"
                      R"( {\cf1 blue {\cf0 black} {\cf99 nothing}} {\fs restored}})"),
                  document);

    const QTextCharFormat normal = format_of(document, "normal");
    EXPECT_EQ(family_of(normal), "Arial");
    EXPECT_EQ(normal.fontStyleHint(), QFont::SansSerif);
    EXPECT_DOUBLE_EQ(normal.fontPointSize(), 9.0);
    EXPECT_FALSE(normal.font().bold());
    EXPECT_FALSE(normal.hasProperty(QTextFormat::ForegroundBrush));

    const QTextCharFormat all = format_of(document, "all");
    EXPECT_EQ(family_of(all), "Courier New");
    EXPECT_EQ(all.fontStyleHint(), QFont::TypeWriter);
    EXPECT_DOUBLE_EQ(all.fontPointSize(), 12.0);
    EXPECT_TRUE(all.font().bold());
    EXPECT_TRUE(all.fontItalic());
    EXPECT_TRUE(all.fontUnderline());
    EXPECT_EQ(all.foreground().color(), QColor(150, 0, 0));

    EXPECT_EQ(family_of(format_of(document, "sym")), "MT Symbol");  // \*\fname is not the name
    EXPECT_EQ(family_of(format_of(document, "missing")), "Arial");  // unknown font: \deff
    // \plain: default size 12 points and no emphasis.
    EXPECT_DOUBLE_EQ(format_of(document, "off").fontPointSize(), 12.0);

    QTextBlock block = document.firstBlock();
    QStringList emphasis;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        if (it.fragment().text().contains("on") || it.fragment().text().contains("off"))
            emphasis << QStringLiteral("%1:%2%3%4")
                            .arg(it.fragment().text().trimmed())
                            .arg(f.font().bold() ? "b" : "")
                            .arg(f.fontItalic() ? "i" : "")
                            .arg(f.fontUnderline() ? "u" : "");
    }
    EXPECT_EQ(emphasis, QStringList({"on:b", "off:", "on:i", "off:", "on:u", "off:", "on:u", "off:"}));

    EXPECT_EQ(format_of(document, "blue").foreground().color(), QColor(0, 0, 160));
    EXPECT_EQ(format_of(document, "black").foreground().color(), QColor(0, 0, 0));
    EXPECT_FALSE(format_of(document, "nothing").hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_DOUBLE_EQ(format_of(document, "restored").fontPointSize(), 12.0);
}

TEST(RtfFormats, IndentAndTabStopsAreTwips)
{
    QTextDocument document;
    // \deftab1440 gives 1440/15 = 96 pixels, and \li300 and \li600 give 20 and 40 pixels. \pard
    // resets the indent for "flush", and the indent set inside the group applies only to
    // "grouped".
    kes::read_rtf(QStringLiteral(R"({\rtf1\deftab1440 \li300 indented\par\pard flush\par {\li600 grouped\par}})"),
                  document);
    // 15 twips to the pixel at 96 DPI (the offscreen platform's logical DPI).
    EXPECT_DOUBLE_EQ(document.defaultTextOption().tabStopDistance(), 96.0);
    ASSERT_EQ(document.blockCount(), 3);
    EXPECT_DOUBLE_EQ(document.findBlockByNumber(0).blockFormat().leftMargin(), 20.0);
    EXPECT_DOUBLE_EQ(document.findBlockByNumber(1).blockFormat().leftMargin(), 0.0);
    EXPECT_DOUBLE_EQ(document.findBlockByNumber(2).blockFormat().leftMargin(), 40.0);

    kes::read_rtf(QStringLiteral(R"({\rtf1 no deftab})"), document);
    // Without \deftab the tab stop is 48 pixels, which is 720 twips at 15 twips to the pixel.
    EXPECT_DOUBLE_EQ(document.defaultTextOption().tabStopDistance(), 48.0);
}

// What word processors write into files users open: alignment, strike-through, raised and
// lowered text and highlighting.
TEST(RtfFormats, AlignmentStrikeScriptsAndHighlight)
{
    QTextDocument document;
    kes::read_rtf(QStringLiteral(R"({\rtf1{\colortbl;\red255\green255\blue0;})"
                                 R"(\qc centred\par \qr right\par \qj justified\par \pard left\par )"
                                 R"(\strike gone\strike0  kept x\super 2\nosupersub  H\sub 2\sub0 O )"
                                 R"({\highlight1 marked} plain})"),
                  document);
    // Each block's index paired with the alignment its paragraph control word should give.
    const struct {
        int block;
        Qt::Alignment alignment;
    } blocks[] = {{0, Qt::AlignHCenter}, {1, Qt::AlignRight}, {2, Qt::AlignJustify}, {3, Qt::AlignLeft}};
    for (const auto& b : blocks)
        EXPECT_EQ(document.findBlockByNumber(b.block).blockFormat().alignment(), b.alignment) << b.block;

    EXPECT_TRUE(format_of(document, "gone").fontStrikeOut());
    EXPECT_FALSE(format_of(document, "kept").fontStrikeOut());
    EXPECT_EQ(format_of(document, "2").verticalAlignment(), QTextCharFormat::AlignSuperScript);
    // The space after \nosupersub ends the control word, so the run that follows is " H" with a
    // single leading space.
    EXPECT_EQ(format_of(document, " H").verticalAlignment(), QTextCharFormat::AlignNormal);
    EXPECT_EQ(format_of(document, "O").verticalAlignment(), QTextCharFormat::AlignNormal);
    EXPECT_EQ(format_of(document, "marked").background().color(), QColor(255, 255, 0));
    EXPECT_EQ(format_of(document, "plain").background().style(), Qt::NoBrush);

    // The subscript is its own run between "H" and "O".
    QTextDocument water;
    // A fresh document makes the subscript the only run whose text is "2", so format_of cannot
    // find the superscript "2" from above.
    kes::read_rtf(QStringLiteral(R"({\rtf1 H\sub 2\nosupersub O})"), water);
    EXPECT_EQ(format_of(water, "2").verticalAlignment(), QTextCharFormat::AlignSubScript);
}

TEST(RtfFormats, EmptyLinesKeepTheSizeInForce)
{
    QTextDocument document;
    kes::read_rtf(QStringLiteral(R"({\rtf1\fs40 big\par\par\fs16 small\par})"), document);
    ASSERT_EQ(document.blockCount(), 3);
    // The empty middle block still carries the 20 points set by \fs40, because \fs16 only comes
    // after the second \par.
    EXPECT_DOUBLE_EQ(document.findBlockByNumber(1).charFormat().fontPointSize(), 20.0);
}

TEST(FontSubstitutes, MissingWindowsFontsMapToMetricCompatibleOnes)
{
    // The first checks read Qt's substitution table directly. The QFontInfo checks depend on the
    // Liberation fonts being installed, because QFontInfo reports the family that is actually
    // resolved.
    kes::install_font_substitutes();
    EXPECT_TRUE(QFont::substitutes("Arial").contains("Liberation Sans", Qt::CaseInsensitive));
    EXPECT_TRUE(QFont::substitutes("Times New Roman").contains("Liberation Serif", Qt::CaseInsensitive));
    EXPECT_TRUE(QFont::substitutes("Courier New").contains("Liberation Mono", Qt::CaseInsensitive));
    EXPECT_TRUE(QFont::substitutes("MS Sans Serif").contains("DejaVu Sans", Qt::CaseInsensitive));
    // fonts-liberation is among the packages the set-up installs.
    EXPECT_EQ(QFontInfo(QFont("Times New Roman")).family(), "Liberation Serif");
    EXPECT_EQ(QFontInfo(QFont("Courier New")).family(), "Liberation Mono");
}

}  // namespace
