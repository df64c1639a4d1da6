#include <gtest/gtest.h>

#include "app/basReport.h"
#include "platform/Clock.h"
#include "platform/RichTextReader.h"
#include "tests/platform/rich_text_test_support.h"

#include <QTextDocument>

namespace {

using kes::test::family_of;
using kes::test::format_of;
using kes::test::shown_text;

const QDateTime kNow(QDate(2024, 3, 7), QTime(9, 5, 3));

TEST(ReportHead, EachFormAsGolden)
{
    kes::FixedClock clock(kNow);
    const QString head_line = QStringLiteral(R"({\b\cf2\f5\fs24\ul KESTRANE Results}\par )");
    const struct {
        kes::ReportHeadForm form;
        QString rest;
    } cases[] = {
        {kes::ReportHeadForm::Solution,
         QStringLiteral(R"({\cf2\f5\fs20\b Tank}{\cf2\f5\fs16  03-07-2024,   Rev5.1.230 }\par \par )")},
        {kes::ReportHeadForm::Optimization, QStringLiteral(R"({\cf2\f5\fs20\b Tank}  {\cf2\f5\fs16  03-07-2024}\par \par )")},
        {kes::ReportHeadForm::Regression, QStringLiteral(R"({\cf2\f5\fs16{\b Tank} 03-07-2024}\par \par )")},
        {kes::ReportHeadForm::ColumnStatistics,
         QStringLiteral(R"({\cf2\f5\fs16\b Tank} {\cf2\f5\fs16 03-07-2024}\par \par )")},
        {kes::ReportHeadForm::MatrixCalculations, QStringLiteral(R"(\par )")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kes::report_head(c.form, QStringLiteral("Tank")), head_line + c.rest) << static_cast<int>(c.form);
}

TEST(ReportHead, DateIsMonthDayYearWhateverTheLocale)
{
    EXPECT_EQ(kes::report_date(QDate(2024, 12, 31)), "12-31-2024");
    EXPECT_EQ(kes::report_date(QDate(2031, 1, 2)), "01-02-2031");
    EXPECT_EQ(kes::report_date(QDate(987, 6, 5)), "06-05-0987");
    kes::FixedClock clock(QDateTime(QDate(2025, 11, 9), QTime(23, 59, 59)));
    EXPECT_EQ(kes::report_date(), "11-09-2025");
}

TEST(ReportHead, HeaderAndHeadReadWithTheirFontsSizesAndColours)
{
    kes::FixedClock clock(kNow);
    QTextDocument document;
    kes::read_rtf(kes::rtf_document(kes::report_head(kes::ReportHeadForm::Solution, QStringLiteral("Tank")) +
                                    QStringLiteral(R"(ordinary text\par {\f6\cf3 column}\par )")),
                  document);
    EXPECT_EQ(shown_text(document), "KESTRANE Results\nTank 03-07-2024,   Rev5.1.230 \n\nordinary text\ncolumn\n");

    const QTextCharFormat head = format_of(document, "KESTRANE Results");
    EXPECT_EQ(family_of(head), "Times New Roman");
    EXPECT_DOUBLE_EQ(head.fontPointSize(), 12.0);
    EXPECT_TRUE(head.font().bold());
    EXPECT_TRUE(head.fontUnderline());
    EXPECT_EQ(head.foreground().color(), QColor(150, 0, 0));

    const QTextCharFormat title = format_of(document, "Tank");
    EXPECT_EQ(family_of(title), "Times New Roman");
    EXPECT_DOUBLE_EQ(title.fontPointSize(), 10.0);
    EXPECT_TRUE(title.font().bold());
    EXPECT_FALSE(title.fontUnderline());
    EXPECT_EQ(title.foreground().color(), QColor(150, 0, 0));

    const QTextCharFormat date = format_of(document, "03-07-2024");
    EXPECT_DOUBLE_EQ(date.fontPointSize(), 8.0);
    EXPECT_FALSE(date.font().bold());
    EXPECT_EQ(date.foreground().color(), QColor(150, 0, 0));

    const QTextCharFormat ordinary = format_of(document, "ordinary text");
    EXPECT_EQ(family_of(ordinary), "Arial");
    EXPECT_DOUBLE_EQ(ordinary.fontPointSize(), 9.0);
    EXPECT_FALSE(ordinary.font().bold());
    EXPECT_FALSE(ordinary.fontUnderline());

    const QTextCharFormat column = format_of(document, "column");
    EXPECT_EQ(family_of(column), "Courier New");
    EXPECT_EQ(column.foreground().color(), QColor(0, 128, 0));
}

TEST(ReportHead, RegressionAndStatisticsTitlesAreBoldButNotTheirDates)
{
    kes::FixedClock clock(kNow);
    for (const auto form : {kes::ReportHeadForm::Regression, kes::ReportHeadForm::ColumnStatistics}) {
        QTextDocument document;
        kes::read_rtf(kes::rtf_document(kes::report_head(form, QStringLiteral("Data"))), document);
        EXPECT_EQ(document.findBlockByNumber(1).text(), "Data 03-07-2024");
        EXPECT_TRUE(format_of(document, "Data").font().bold());
        EXPECT_FALSE(format_of(document, "03-07-2024").font().bold());
        EXPECT_DOUBLE_EQ(format_of(document, "03-07-2024").fontPointSize(), 8.0);
    }
}

// User text in a title shows as typed and leaves the report's structure as it was.
TEST(ReportHead, TitleWithRtfCharactersShowsAsTyped)
{
    kes::FixedClock clock(kNow);
    const QString title = QString::fromUtf16(u"Tank {A} \\par } \\b0 Größe");
    for (const auto form : {kes::ReportHeadForm::Solution, kes::ReportHeadForm::Optimization,
                            kes::ReportHeadForm::Regression, kes::ReportHeadForm::ColumnStatistics}) {
        QTextDocument document;
        kes::read_rtf(kes::rtf_document(kes::report_head(form, title) + QStringLiteral(R"(body\par )")), document);
        EXPECT_TRUE(document.findBlockByNumber(1).text().startsWith(title)) << static_cast<int>(form);
        EXPECT_TRUE(format_of(document, QStringLiteral("Größe")).font().bold());
        EXPECT_EQ(document.findBlockByNumber(3).text(), "body");
        EXPECT_DOUBLE_EQ(format_of(document, "body").fontPointSize(), 9.0);
    }
}

TEST(ReportFile, SavedReportBreaksLinesAfterEachParAndReadsTheSame)
{
    kes::FixedClock clock(kNow);
    const QString document = kes::rtf_document(kes::report_head(kes::ReportHeadForm::Solution, QStringLiteral("Tank {A}")) +
                                               QStringLiteral(R"({\f6 x1 =  2.5}\par \par {\i\cf6 note}\par )"));
    const QByteArray saved = kes::rtf_file_bytes(document);
    EXPECT_EQ(saved.count("\\par \r\n"), document.count(QStringLiteral("\\par ")));
    EXPECT_EQ(saved.count("\r\n"), document.count(QStringLiteral("\\par ")) + 1);
    EXPECT_TRUE(saved.endsWith("\\par \r\n}\r\n"));

    QTextDocument shown;
    QTextDocument reopened;
    kes::read_rtf(document, shown);
    kes::read_rtf(QString::fromLatin1(saved), reopened);
    EXPECT_EQ(shown_text(reopened), shown_text(shown));
}

TEST(ReportDocument, IsHeaderBodyAndClosing)
{
    EXPECT_EQ(kes::rtf_document(QStringLiteral(R"(a\par )")),
              QLatin1String(kes::rtf_header) + QStringLiteral(R"(a\par \par })"));
    // Every document of the program starts with this header, byte for byte.
    EXPECT_EQ(QLatin1String(kes::rtf_header),
              QLatin1String(R"({\rtf1\ansi\deff0\deftab720{\fonttbl{\f0\fnil MS Sans Serif;})"
                            R"({\f1\froman\fcharset2{\*\fname Symbol;}MT Symbol;}{\f2\fswiss\fcharset177 MS Sans Serif;})"
                            R"({\f3\fswiss\fprq2 Arial;}{\f4\froman Times New Roman;})"
                            R"({\f5\fswiss\fprq2 Times New Roman;}{\f6\fmodern\fprq1 Courier New;}})"
                            R"({\colortbl\red0\green0\blue0;\red0\green0\blue160;\red150\green0\blue0;)"
                            R"(\red0\green128\blue0;\red128\green128\blue0;\red0\green128\blue128;)"
                            R"(\red128\green0\blue128;\red254\green0\blue0;}\plain\f3\fs18)"));
}

TEST(ElapsedTime, LineFormsAndTheSameSecondRule)
{
    const QDateTime start(QDate(2024, 3, 7), QTime(10, 0, 0, 900));
    const struct {
        int elapsed_ms;
        kes::ElapsedLabel label;
        kes::SameSecond rule;
        const char* line;
    } cases[] = {
        {2000, kes::ElapsedLabel::CourierIndent, kes::SameSecond::NoLine, R"({\f6  }Elapsed time: 2.0000 sec\par )"},
        {2000, kes::ElapsedLabel::Blank, kes::SameSecond::NoLine, R"( Elapsed time: 2.0000 sec\par )"},
        {0, kes::ElapsedLabel::CourierIndent, kes::SameSecond::NoLine, ""},
        {0, kes::ElapsedLabel::Blank, kes::SameSecond::WriteZero, R"( Elapsed time: 0.0000 sec\par )"},
        // The time taken to the millisecond, across the turn of a second or within one.
        {100, kes::ElapsedLabel::Blank, kes::SameSecond::NoLine, R"( Elapsed time: 0.1000 sec\par )"},
        {50, kes::ElapsedLabel::CourierIndent, kes::SameSecond::NoLine, R"({\f6  }Elapsed time: 0.0500 sec\par )"},
        {1, kes::ElapsedLabel::Blank, kes::SameSecond::WriteZero, R"( Elapsed time: 0.0010 sec\par )"},
        {2345, kes::ElapsedLabel::Blank, kes::SameSecond::NoLine, R"( Elapsed time: 2.3450 sec\par )"},
        {3725000, kes::ElapsedLabel::Blank, kes::SameSecond::WriteZero, R"( Elapsed time: 3725.0000 sec\par )"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kes::elapsed_time_line(start, start.addMSecs(c.elapsed_ms), c.label, c.rule), QString::fromLatin1(c.line))
            << c.elapsed_ms;
}

TEST(ElapsedTime, StampsFromAClockThatMovesOnEachReading)
{
    kes::FixedClock clock(kNow, 2);
    const QDateTime before = kes::clock().now();
    const QDateTime after = kes::clock().now();
    EXPECT_EQ(kes::elapsed_time_line(before, after, kes::ElapsedLabel::CourierIndent, kes::SameSecond::NoLine),
              R"({\f6  }Elapsed time: 2.0000 sec\par )");
    clock.set(kNow);
    EXPECT_EQ(kes::clock().now(), kNow);
}

}  // namespace
