#include "tests/leq/leq_test_support.h"

#include "app/ComputationGuard.h"
#include "app/basReport.h"
#include "leq/LeqReport.h"
#include "tests/numerics/LinearSystemCases.h"

#include <QRegularExpression>
#include <QToolButton>

#include <cmath>

namespace {

using kes::MsgIcon;

// The program's version as the about box shows it, "Version 5.1 build 230".
QString version() { return QStringLiteral("5.1.230"); }

using LeqSolve = LeqWindowTest;

const char* const kSingular = "Error, Singular Matrix entered !\rThe system has no unique solution: its equations "
                              "are dependent, at least to the precision of their numbers.";

TEST(LeqEquationText, TermsFollowTheCoefficientsAsTyped)
{
    const QStringList names{"x1", "x2", "x3"};
    const struct {
        QStringList row;  // three coefficients and the constant
        const char* text;
    } cases[] = {
        {{"2", "-1", "0.5", "7"}, "2·x1 - x2 + 0.5·x3 = 7"},
        {{"1", "1", "-1", "3"}, "x1 + x2 - x3 = 3"},            // unit coefficients give the name alone
        {{"0", "4", "1", "1"}, "4·x2 + x3 = 1"},                // a leading zero term is left out, no "+"
        {{"-2", "3", "0", "5"}, "-2·x1 + 3·x2 = 5"},            // no blank after a leading minus
        {{"-1", "0", "0", " 8 "}, "-x1 = 8"},
        {{"0", "0", "0", "3"}, " = 3"},                         // a row of zeros
        {{" -2", "1.50", "2e3", "0"}, "-2·x1 + 1.50·x2 + 2e3·x3 = 0"},  // pasted blanks go first
        {{"1", " - 2", "abc", "x"}, "x1 - 2·x2 = x"},           // text reads as its leading number
    };
    for (const auto& c : cases) EXPECT_EQ(kes::equation_text(names, c.row), QString::fromUtf8(c.text)) << c.text;
}

TEST_F(LeqSolve, TwoByTwoSystemGivesTheReport)
{
    kes::frmLEQ* leq = leq_with({{"1", "1", "3"}, {"1", "-1", "1"}});
    leq->cmdRun->click();
    ASSERT_EQ(reports().size(), 1);
    kes::frmSolution* report = reports().first();
    EXPECT_EQ(report->windowTitle(), "Linear Equations Solution #1");
    EXPECT_EQ(kes::leq_solution_count, 1);
    const QString body = QStringLiteral(R"({\b\cf2\f5\fs24\ul KESTRANE Results}\par )"
                                        R"({\cf2\f5\fs20\b }{\cf2\f5\fs16  03-07-2024,   Rev)") +
                         version() +
                         QStringLiteral(R"( }\par \par )"
                                        R"({\b\cf1\f5\fs20\ul LEQ SOLUTION}\par \par )"
                                        R"({\cf3  [1] }x1 =  2        \par )"
                                        R"({\cf3  [2] }x2 =  1        \par )"
                                        R"(\par )"
                                        R"({\b\cf1\f5\fs20\ul LEQ REPORT}\par \par )"
                                        R"({\cf1  Coefficients matrix and beta matrix }\par )"
                                        R"({\f6\fs16  {\cf6\ul x1}         {\cf6\ul x2}        \par )"
                                        R"( 1          1         |  3         \par )"
                                        R"( 1         -1         |  1         \par )"
                                        R"(}\par )"
                                        R"({\cf1  The equations }\par )"
                                        R"({\cf3  [1] }x1 + x2 = 3\par )"
                                        R"({\cf3  [2] }x1 - x2 = 1\par )"
                                        R"(\par )"
                                        R"({\cf1  General}\par )"
                                        R"( Number of equations :  2\par )");
    EXPECT_EQ(report->txtSolution->rtf_text(), kes::rtf_document(body));
}

TEST_F(LeqSolve, EquationsAreWrittenOutUpToSixUnknownsAndNamesStayWholeInTheTable)
{
    for (const int n : {6, 7}) {
        std::vector<QStringList> rows;
        for (int i = 1; i <= n; ++i) {
            QStringList row;
            for (int j = 1; j <= n; ++j) row << (i == j ? "2" : "0");
            rows.push_back(row << QString::number(2 * i));
        }
        kes::frmLEQ* leq = leq_with(rows);
        leq->grdMatrix->setTextMatrix(0, 1, "a_very_long_name");
        leq->redim_var_names();
        leq->mnuSolutionItem_Click(1);
        const QString rtf = reports().last()->txtSolution->rtf_text();
        EXPECT_EQ(rtf.contains(R"({\cf1  The equations })"), n <= 6) << n;
        EXPECT_EQ(rtf.contains(R"({\cf3  [1] }2\u183?a_very_long_name = 2\par )"), n <= 6) << n;
        EXPECT_TRUE(rtf.contains(QStringLiteral(R"({\cf3  [%1] }x%1 =  %1)").arg(n))) << n;
        EXPECT_TRUE(rtf.contains(R"({\cf3  [1] }a_very_long_name =  1        \par )")) << n;
        // A column is as wide as a number, or as its name when that is longer.
        EXPECT_TRUE(rtf.contains(R"({\f6\fs16  {\cf6\ul a_very_long_name} {\cf6\ul x2}        )")) << n;
        EXPECT_TRUE(rtf.contains(R"(\par  2                0          0         )")) << n;
        EXPECT_TRUE(rtf.contains(QStringLiteral(R"( Number of equations :  %1\par )").arg(n))) << n;
        EXPECT_EQ(reports().last()->windowTitle(), QStringLiteral("Linear Equations Solution #%1").arg(n - 5));
    }
}

// A solution above 10000 keeps the digits one below it has, and a coefficient that needs more
// room than ten characters widens its column, so the rows stay under their names.
TEST_F(LeqSolve, LargeSolutionsKeepTheirDigitsAndWideNumbersWidenTheirColumn)
{
    kes::frmLEQ* leq = leq_with({{"1", "1", "202764.1"}, {"0.00123456789", "-1", "1"}});
    leq->cmdRun->click();
    ASSERT_EQ(reports().size(), 1);
    const QString rtf = reports().first()->txtSolution->rtf_text();
    // x1 = 202765.1 / 1.00123456789, x2 = 202764.1 - x1
    EXPECT_TRUE(rtf.contains(R"({\cf3  [1] }x1 =  202515.08\par )")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(R"({\cf3  [2] }x2 =  249.01862\par )")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(R"({\f6\fs16  {\cf6\ul x1}            {\cf6\ul x2}        \par )"
                             R"( 1             1         |  202764.1  \par )"
                             R"( 0.0012345679 -1         |  1         \par )"))
        << rtf.toStdString();
}

TEST_F(LeqSolve, TitleElapsedTimeAndDataFileReachTheReportEscaped)
{
    kes::FixedClock ticking(QDateTime(QDate(2024, 3, 7), QTime(9, 30, 0)), 1);
    const QString path =
        write_temp_file("sys{1}.kes", "T\r\n1\r\nvarsnames==x1,x2,\r\n2\t0\t\r\n0\t4\t\r\n2\t8\t\r\r\n");
    kes::frmLEQ* leq = new_leq();
    leq->leq_open(true, path);
    dialogs.input_answers.push_back(R"(Beam {A}\B)");
    leq->mnuEditItem_Click(5);
    auto* frame = qobject_cast<QMdiSubWindow*>(leq->parentWidget());
    frame->showMaximized();
    leq->mnuSolutionItem_Click(1);
    EXPECT_FALSE(frame->isMaximized()) << "the window returns to its normal size";
    const QString rtf = reports().last()->txtSolution->rtf_text();
    EXPECT_TRUE(rtf.contains(R"({\cf2\f5\fs20\b Beam \{A\}\\B})"));
    EXPECT_TRUE(rtf.contains(R"({\cf3  [2] }x2 =  2        \par )"));
    EXPECT_TRUE(rtf.contains(QStringLiteral(R"( Number of equations :  2\par  Elapsed time: )")));
    EXPECT_TRUE(rtf.endsWith(QStringLiteral(" Data file: ") + kes::rtf_escape(path) + R"(\par \par })"));
    EXPECT_TRUE(kes::rtf_escape(path).contains(R"(sys\{1\}.kes)"));
}

TEST_F(LeqSolve, RefusalsAndFailuresMakeNoReport)
{
    const struct {
        const char* what;
        std::vector<QStringList> rows;
        const char* message;
        int count;  // leq_solution_count afterwards
    } cases[] = {
        // Columns are scanned before rows: column 1's empty cell in row 4 is named, column first.
        {"empty cells",
         {{"1", "1", "1", "1", "1"}, {"1", "1", "1", "1", "1"}, {"1", "", "1", "1", "1"}, {"", "1", "1", "1", "1"}},
         "Error: The coefficients matrix contains one or more empty cells (1,4)",
         0},
        {"empty constant",
         {{"1", "2", "3"}, {"4", "5", ""}},
         "Error: The coefficients matrix contains one or more empty cells (3,2)",
         0},
        // A cell Solve cannot read (a paste can bring a word) is named, never taken as 0.
        {"a word", {{"1", "2", "3"}, {"1", "two", "1"}},
         "Error: The cell in row 2, column 2 holds \"two\", which is not a number.", 0},
        {"a number beyond range", {{"1e400", "1", "3"}, {"1", "2", "1"}},
         "Error: The cell in row 1, column 1 holds a number beyond the range of numbers.", 0},
        // What typing leaves before Enter, and a cell of blanks, are no numbers: never solved
        // with as the number they begin with, or as 0.
        {"a cell of blanks is empty", {{"1", "1", "3"}, {"  ", "2", "1"}},
         "Error: The coefficients matrix contains one or more empty cells (1,2)", 0},
        {"an unfinished exponent", {{"1", "2", "3"}, {"1", "1e", "1"}},
         "Error: The cell in row 2, column 2 holds \"1e\", which is not a number.", 0},
        {"a sign alone", {{"-", "2", "3"}, {"1", "1", "1"}},
         "Error: The cell in row 1, column 1 holds \"-\", which is not a number.", 0},
        {"a decimal comma", {{"1", "2", "3,26"}, {"1", "1", "1"}},
         "Error: The cell in row 1, column 3 holds \"3,26\", which is not a number.\r\"3,26\" has a decimal comma; "
         "numbers are written with a point: 3.26.",
         0},
        {"two points", {{"1", "2", "3"}, {"1", "1.2.3", "1"}},
         "Error: The cell in row 2, column 2 holds \"1.2.3\", which is not a number.", 0},
        {"two equal rows", {{"1", "2", "3"}, {"1", "2", "3"}}, kSingular, 1},
    };
    for (const auto& c : cases) {
        kes::leq_solution_count = 0;
        dialogs.messages.clear();
        kes::frmLEQ* leq = leq_with(c.rows);
        auto* frame = qobject_cast<QMdiSubWindow*>(leq->parentWidget());
        frame->showMaximized();
        leq->mnuSolutionItem_Click(1);
        EXPECT_EQ(message_texts(), QStringList{c.message}) << c.what;
        EXPECT_TRUE(frame->isMaximized()) << c.what << ": a refusal leaves the window as it was";
        EXPECT_EQ(dialogs.messages.back().icon, MsgIcon::Critical) << c.what;
        EXPECT_EQ(dialogs.messages.back().title, "Kestrane Guide") << c.what;
        EXPECT_TRUE(reports().isEmpty()) << c.what;
        EXPECT_EQ(kes::leq_solution_count, c.count) << c.what;
    }

    // A singular solve still counts: the next report carries the number after it.
    kes::frmLEQ* leq = leq_with({{"1", "1", "3"}, {"1", "-1", "1"}});
    leq->mnuSolutionItem_Click(1);
    EXPECT_EQ(reports().last()->windowTitle(), "Linear Equations Solution #2");
}

// Equations dependent to the precision of their numbers have no unique solution: the box says
// so and no number is shown as one; a regular system, however ill-conditioned, is solved.
TEST_F(LeqSolve, DependentEquationsAreNotSolved)
{
    const QRegularExpression solution_line(QStringLiteral(R"(\[(\d+)\] \}x\d+ = ([^\\]+)\\par )"));
    for (const kes::testing::LinearSystemCase& c : kes::testing::linear_system_cases()) {
        SCOPED_TRACE(c.what);
        std::vector<QStringList> rows;
        for (const auto& row : c.rows) {
            QStringList texts;
            for (const std::string& text : row) texts << QString::fromStdString(text);
            rows.push_back(texts);
        }
        dialogs.messages.clear();
        const int reports_before = static_cast<int>(reports().size());
        leq_with(rows)->mnuSolutionItem_Click(1);
        if (c.singular) {
            EXPECT_EQ(message_texts(), QStringList{kSingular});
            EXPECT_EQ(static_cast<int>(reports().size()), reports_before);
            continue;
        }
        EXPECT_TRUE(dialogs.messages.empty());
        ASSERT_EQ(static_cast<int>(reports().size()), reports_before + 1);
        // The solution section only: an equation such as "x2 = 1" looks like a solution line.
        const QString rtf = reports().last()->txtSolution->rtf_text().section(QStringLiteral("LEQ REPORT"), 0, 0);
        auto line = solution_line.globalMatch(rtf);
        std::size_t shown = 0;
        for (; line.hasNext(); ++shown) {
            const QRegularExpressionMatch match = line.next();
            const double expected = c.solution.at(match.captured(1).toULong() - 1);
            // The report shows four significant digits at least.
            EXPECT_NEAR(match.captured(2).trimmed().toDouble(), expected, 1e-3 * std::fabs(expected))
                << match.captured(0).toStdString();
        }
        EXPECT_EQ(shown, c.solution.size());
    }
}

// A regular system whose conditioning leaves fewer than about 6 of the 16 digits is solved and
// says, right below its solution, how many may be lost. The condition numbers are those of the
// closed-form inverses: ||B||_1 ||B^-1||_1 of the equilibrated Hilbert matrices, and (2 + d)^2 / d
// for [[1, 1], [1, 1 + d]].
TEST_F(LeqSolve, IllConditionedSolutionsSayHowManyDigitsMayBeLost)
{
    const auto rows_of = [](const kes::testing::LinearSystemCase& c) {
        std::vector<QStringList> rows;
        for (const auto& row : c.rows) {
            QStringList texts;
            for (const std::string& text : row) texts << QString::fromStdString(text);
            rows.push_back(texts);
        }
        return rows;
    };
    const struct {
        const char* what;
        std::vector<QStringList> rows;
        const char* warning;  // nullptr: none
    } cases[] = {
        {"Hilbert 6, condition 1.5e7", rows_of(kes::testing::hilbert_case(6)), nullptr},
        {"Hilbert 10", rows_of(kes::testing::hilbert_case(10)),
         "condition number 1.8E+13): the results may have lost up to 14 of their 16 significant digits."},
        {"Hilbert 11", rows_of(kes::testing::hilbert_case(11)),
         "condition number 5.9E+14): the results may have lost up to 15 of their 16 significant digits."},
        {"d = 1e-10", {{"1", "1", "2"}, {"1", "1.0000000001", "2"}},
         "condition number 4.0E+10): the results may have lost up to 11 of their 16 significant digits."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.messages.clear();
        leq_with(c.rows)->mnuSolutionItem_Click(1);
        EXPECT_TRUE(dialogs.messages.empty());
        const QString rtf = reports().last()->txtSolution->rtf_text();
        const int n = static_cast<int>(c.rows.size());
        // The last solution line, then the warning or the blank line before the report section.
        const qsizetype from = rtf.indexOf(QStringLiteral(R"(\par )"), rtf.indexOf(QStringLiteral("}x%1 = ").arg(n))) + 5;
        const QString between = rtf.mid(from, rtf.indexOf(QStringLiteral(R"({\b\cf1\f5\fs20\ul LEQ REPORT})")) - from);
        const QString expected = c.warning ? QStringLiteral(R"({\cf7{\b Warning:} ill-conditioned matrix ()") +
                                                 QLatin1String(c.warning) + QStringLiteral(R"(}\par \par )")
                                           : QStringLiteral(R"(\par )");
        EXPECT_EQ(between, expected);
    }
}

TEST_F(LeqSolve, NoSolveWhileAnotherWindowComputes)
{
    kes::frmLEQ* leq = leq_with({{"1", "1", "3"}, {"1", "-1", "1"}});
    QWidget other;
    {
        const kes::ComputationScope running(&other);
        leq->mnuSolutionItem_Click(1);
    }
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_EQ(kes::leq_solution_count, 0);
}

}  // namespace
