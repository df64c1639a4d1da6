#include "tests/table/table_test_support.h"

#include "app/basGeneral_Lib.h"
#include "app/basReport.h"
#include "tests/numerics/LinearSystemCases.h"

#include <QAction>
#include <QRegularExpression>

namespace {

using kes::frmRGT;

class FrmRgtMatrix : public TableWindowTest {
protected:
    // Stores the block at the top-left of the table as A (1) or B (2).
    void store(frmRGT& w, int which, const std::vector<QStringList>& rows)
    {
        w.init_grid(30, 300);
        w.clear_all_cells();
        put(w, 1, 1, rows);
        select(w, 1, 1, static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
        w.mnuMatrixItem_Click(which);
    }

    // The one report shown since the last call, whole, and its caption; the window goes.
    QString take_report(QString* caption = nullptr)
    {
        const QList<kes::frmSolution*> shown = reports();
        if (shown.size() != 1) {
            ADD_FAILURE() << shown.size() << " reports shown";
            return {};
        }
        const QString text = shown[0]->txtSolution->rtf_text();
        if (caption) *caption = shown[0]->windowTitle();
        delete shown[0];
        return text;
    }

    // The report as the Matrix menu writes it around a body.
    static QString matrix_report(const QString& body)
    {
        return kes::rtf_document(R"({\b\cf2\f5\fs24\ul KESTRANE Results}\par \par )"
                                 R"({\b\cf1\f5\fs20\ul Matrix calculation }\par \par {\f6 )" +
                                 body + R"(}\par )");
    }
};

// Empty cells are the matrix's zeros; a cell that is no number is no element of it: the store is
// refused with the cell named, never made of 0 or of the text's leading digits.
TEST_F(FrmRgtMatrix, StoringNeedsABlockOfNumbersAndEmptyCells)
{
    frmRGT* w = new_window();
    w->mnuMatrix_Click();
    EXPECT_FALSE(w->mnuMatrixItem(1)->isEnabled());
    EXPECT_FALSE(w->mnuMatrixItem(2)->isEnabled());
    store(*w, 1, {{"", " 2.5 ", "-1e-3"}});
    w->mnuMatrix_Click();
    EXPECT_TRUE(w->mnuMatrixItem(1)->isEnabled());
    EXPECT_EQ(w->a_rows(), 1);
    EXPECT_EQ(w->a_cols(), 3);
    EXPECT_EQ(w->matrix_a(), (kes::Mat{{0, 2.5, -1e-3}}));
    for (const char* text : {"abc", "12abc", "3,26", "$Err!"}) {
        dialogs.messages.clear();
        store(*w, 1, {{"4", ""}, {"5", text}});
        ASSERT_EQ(message_texts().size(), 1u) << text;
        // A decimal comma is named as the slip it is.
        const QString slip = QLatin1String(text) == QLatin1String("3,26")
                                 ? QStringLiteral(" (it has a decimal comma; numbers are written with a point: 3.26)")
                                 : QString();
        EXPECT_EQ(message_texts()[0], QStringLiteral("Row 2 of column 'C02' holds \"%1\", which is not a number%2: the "
                                                     "matrix was not stored.")
                                          .arg(QLatin1String(text), slip));
        EXPECT_EQ(w->matrix_a(), (kes::Mat{{0, 2.5, -1e-3}})) << text;
    }
    store(*w, 1, {{"", "", "12"}});
    EXPECT_EQ(w->matrix_a(), (kes::Mat{{0, 0, 12}}));
    w->grdMain->setTextMatrix(1, 1, "5");
    EXPECT_EQ(w->matrix_a()(1, 1), 0);  // a copy, taken when stored
    store(*w, 1, {{"7", "8"}});
    EXPECT_EQ(w->matrix_a(), (kes::Mat{{7, 8}}));

    // A number beyond a double's range leaves the stored matrix as it was.
    store(*w, 1, {{"1e999", "1"}});
    EXPECT_EQ(dialogs.messages.back().text, "Error during calculation. Overflow");
    EXPECT_EQ(w->matrix_a(), (kes::Mat{{7, 8}}));
}

TEST_F(FrmRgtMatrix, OperationsAreEnabledByWhatIsStoredAndRefuseUnfitSizes)
{
    frmRGT* w = new_window();
    w->mnuMatrixItem_Click(3);
    for (int item = 1; item <= 6; ++item) EXPECT_FALSE(w->mnuMatrixSolveItem(item)->isEnabled()) << item;
    store(*w, 2, {{"1", "2"}, {"3", "4"}});
    w->mnuMatrixItem_Click(3);
    for (int item = 1; item <= 6; ++item)
        EXPECT_EQ(w->mnuMatrixSolveItem(item)->isEnabled(), item >= 2 && item <= 4) << item;
    const struct {
        int item;
        const char* message;
    } cases[] = {
        {2, "Error during calculation. Dimensions of matrix A and B are different."},
        {3, "Error during calculation. Dimensions of matrix A and B are different."},
        {4, "Error during calculation. The number of rows in matrix B is not equal to the number of columns in "
            "matrix A"},
    };
    for (const auto& c : cases) {
        w->mnuMatrixSolveItem_Click(c.item);
        EXPECT_EQ(dialogs.messages.back().text, c.message);
        EXPECT_EQ(dialogs.messages.back().title, "Kestrane Guide");
    }
    store(*w, 1, {{"1", "2", "3"}, {"4", "5", "6"}});
    w->mnuMatrixSolveItem_Click(6);
    EXPECT_EQ(dialogs.messages.back().text,
              "Error during calculation. Singular matrix or number of columns different than the number of rows.");
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(FrmRgtMatrix, ExploreAReportsSizeRankTraceAndDeterminant)
{
    frmRGT* w = new_window();
    store(*w, 1, {{"1", "2"}, {"3", "4"}});
    w->mnuMatrixSolveItem_Click(1);
    QString caption;
    const QString expected = matrix_report(
        R"({\b\cf6 [A] }\par  1        \tab  2        \tab \par  3        \tab  4        \tab \par \par )"
        R"(Rows     =  2        \par Columns  =  2        \par Rank [A] =  2        \par )"
        R"(Trace[A] =  5        \par Deter[A] = -2        \par )");
    EXPECT_EQ(take_report(&caption), expected);
    EXPECT_EQ(caption, "Matrix Calculations");
    w->mnuMatrixSolveItem_Click(1);
    EXPECT_EQ(take_report(), expected);  // A is left as it was

    const struct Case {
        std::vector<QStringList> a;
        const char* tail;  // the report after the block of A
    } cases[] = {
        {{{"0", "0"}, {"0", "0"}}, R"(Rows     =  2        \par Columns  =  2        \par \par Singular matrix.\par )"},
        {{{"0", "0", "0"}, {"0", "0", "0"}},
         R"(Rows     =  2        \par Columns  =  3        \par \par Number of rows is not equal to number of )"
         R"(columns in A matrix.\par )"},
        {{{"1", "2"}, {"2", "4"}},
         R"(Rows     =  2        \par Columns  =  2        \par Rank [A] =  1        \par Trace[A] =  5        \par )"
         R"(\par Singular matrix.\par )"},
        {{{"1", "-1"}, {"1", "-1"}},
         R"(Rows     =  2        \par Columns  =  2        \par Rank [A] =  1        \par \par Singular matrix.\par )"},
    };
    for (const Case& c : cases) {
        store(*w, 1, c.a);
        w->mnuMatrixSolveItem_Click(1);
        const QString report = take_report();
        EXPECT_TRUE(report.endsWith(QString(R"(\par \par )") + c.tail + R"(}\par \par })")) << report.toStdString();
    }
}

TEST_F(FrmRgtMatrix, SumsProductsTransposesAndInversesAreReportedWithTheirOperands)
{
    frmRGT* w = new_window();
    store(*w, 1, {{"1", "2", "3"}, {"4", "5", "6"}});
    store(*w, 2, {{"1"}, {"0"}, {"-1"}});
    w->mnuMatrixSolveItem_Click(4);
    EXPECT_EQ(take_report(),
              matrix_report(R"({\b\cf6 [A] }\par  1        \tab  2        \tab  3        \tab \par )"
                            R"( 4        \tab  5        \tab  6        \tab \par \par )"
                            R"({\b\cf6 [B] }\par  1        \tab \par  0        \tab \par -1        \tab \par \par )"
                            R"({\b\cf6 [C] = [A] x [B] }\par -2        \tab \par -2        \tab \par \par )"));
    w->mnuMatrixSolveItem_Click(5);
    EXPECT_TRUE(take_report().contains(R"({\b\cf6 [C] = transpose[A] }\par  1        \tab  4        \tab \par )"
                                       R"( 2        \tab  5        \tab \par  3        \tab  6        \tab \par \par })"));

    store(*w, 1, {{"2", "0"}, {"0", "4"}});
    w->mnuMatrixSolveItem_Click(6);
    EXPECT_TRUE(take_report().contains(R"({\b\cf6 [C] = inverse[A] }\par  0.5      \tab  0        \tab \par )"
                                       R"( 0        \tab  0.25     \tab \par \par })"));
    // Thirds and sevenths keep their eight digits; each column as wide as its widest element, so
    // that the elements of a column reach the same tab stop.
    store(*w, 1, {{"3", "0"}, {"0", "7"}});
    w->mnuMatrixSolveItem_Click(6);
    EXPECT_TRUE(take_report().contains(R"({\b\cf6 [C] = inverse[A] }\par  0.33333333\tab  0         \tab \par )"
                                       R"( 0         \tab  0.14285714\tab \par \par })"));
    store(*w, 1, {{"2", "0"}, {"0", "4"}});
    store(*w, 2, {{"1", "1"}, {"1", "1"}});
    w->mnuMatrixSolveItem_Click(3);
    EXPECT_TRUE(take_report().contains(R"({\b\cf6 [C] = [A] - [B] }\par  1        \tab -1        \tab \par )"
                                       R"(-1        \tab  3        \tab \par \par })"));
}

// Inverse(A) and Explore A call singular exactly the matrices whose systems the linear equations
// window refuses to solve: rows dependent to the precision of their numbers, whatever the size
// of the entries.
TEST_F(FrmRgtMatrix, SingularIsWhatTheLinearEquationsWindowCallsSingular)
{
    frmRGT* w = new_window();
    for (const kes::testing::LinearSystemCase& c : kes::testing::linear_system_cases()) {
        SCOPED_TRACE(c.what);
        std::vector<QStringList> a;
        for (const auto& row : c.rows) {
            QStringList coefficients;
            for (std::size_t j = 0; j + 1 < row.size(); ++j) coefficients << QString::fromStdString(row[j]);
            a.push_back(coefficients);
        }
        store(*w, 1, a);
        dialogs.messages.clear();
        w->mnuMatrixSolveItem_Click(6);
        if (c.singular) {
            EXPECT_EQ(message_texts(), QStringList{"Error during calculation. Singular matrix or number of columns "
                                                   "different than the number of rows."});
            EXPECT_TRUE(reports().isEmpty());
        } else {
            EXPECT_TRUE(dialogs.messages.empty());
            EXPECT_TRUE(take_report().contains(R"({\b\cf6 [C] = inverse[A] })"));
        }
        w->mnuMatrixSolveItem_Click(1);
        EXPECT_EQ(take_report().contains("Singular matrix."), c.singular);
    }
}

// Rank, determinant, inverse and the conditioning warning agree for every matrix: a regular
// matrix has full rank, a determinant line (also when the determinant lies beyond the range of a
// double) and an inverse, and both reports carry the warning when the conditioning costs most of
// the digits; a matrix singular to working precision has a lower rank, the note, no determinant
// and no inverse. References: det H10 = 2.16418e-53 and its trace 2.1332555 (closed forms), the
// condition numbers from the closed-form inverses as in the linear equations window's test.
TEST_F(FrmRgtMatrix, RankDeterminantInverseAndWarningAgree)
{
    const auto coefficients = [](const kes::testing::LinearSystemCase& c) {
        std::vector<QStringList> a;
        for (const auto& row : c.rows) {
            QStringList texts;
            for (std::size_t j = 0; j + 1 < row.size(); ++j) texts << QString::fromStdString(row[j]);
            a.push_back(texts);
        }
        return a;
    };
    const QString warning = QStringLiteral(R"({\cf7{\b Warning:} ill-conditioned matrix (condition number %1): the )"
                                           R"(results may have lost up to %2 of their 16 significant digits.}\par )");
    const struct Case {
        const char* what;
        std::vector<QStringList> a;
        bool regular;
        QString tail;  // the Explore A report after Columns, when pinned
        QString inverse_warning;
    } cases[] = {
        {"Hilbert 10", coefficients(kes::testing::hilbert_case(10)), true,
         R"(Rank [A] =  10       \par Trace[A] =  2.1332555\par Deter[A] =  2.1643203E-53\par \par )" +
             warning.arg("1.8E+13").arg(14),
         warning.arg("1.8E+13").arg(14)},
        {"d = 1e-10", {{"1", "1"}, {"1", "1.0000000001"}}, true,
         R"(Rank [A] =  2        \par Trace[A] =  2        \par Deter[A] =  1.0000001E-10\par \par )" +
             warning.arg("4.0E+10").arg(11),
         warning.arg("4.0E+10").arg(11)},
        {"determinant underflows", {{"1e-200", "0"}, {"0", "1e-200"}}, true,
         R"(Rank [A] =  2        \par Trace[A] =  2.0E-200 \par Deter[A] =  1.0E-400 \par )", ""},
        {"determinant overflows", {{"0", "-3e200"}, {"2e200", "0"}}, true,
         R"(Rank [A] =  2        \par Deter[A] =  6.0E+400 \par )", ""},
        {"rows 20 decades apart", {{"1e20", "1e20"}, {"1", "2"}}, true,
         R"(Rank [A] =  2        \par Trace[A] =  1.0E+20  \par Deter[A] =  1.0E+20  \par )", ""},
        {"Hilbert 12", coefficients(kes::testing::hilbert_case(12)), false, "", ""},
        {"Hilbert 13", coefficients(kes::testing::hilbert_case(13)), false, "", ""},
        {"Hilbert 14", coefficients(kes::testing::hilbert_case(14)), false, "", ""},
        {"dependent rows", {{"1", "2"}, {"2", "4"}}, false,
         R"(Rank [A] =  1        \par Trace[A] =  5        \par \par Singular matrix.\par )", ""},
    };
    frmRGT* w = new_window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = static_cast<int>(c.a.size());
        store(*w, 1, c.a);
        w->mnuMatrixSolveItem_Click(1);
        const QString explore = take_report();
        const QString end = QStringLiteral(R"(}\par \par })");
        ASSERT_TRUE(explore.endsWith(end));
        const QString after_columns =
            explore.section(QStringLiteral("Columns  = %1\\par ").arg(kes::format_number(n)), 1).chopped(end.size());
        if (!c.tail.isEmpty()) {
            EXPECT_EQ(after_columns, c.tail);
        }
        const QRegularExpressionMatch rank = QRegularExpression(R"(Rank \[A\] = +(\d+))").match(explore);
        EXPECT_EQ(rank.captured(1).toInt() == n, c.regular);
        EXPECT_EQ(explore.contains("Deter[A] = "), c.regular);
        EXPECT_EQ(explore.contains("Singular matrix."), !c.regular);

        dialogs.messages.clear();
        w->mnuMatrixSolveItem_Click(6);
        if (c.regular) {
            EXPECT_TRUE(dialogs.messages.empty());
            const QString inverse = take_report();
            EXPECT_TRUE(inverse.contains(R"({\b\cf6 [C] = inverse[A] })"));
            EXPECT_TRUE(inverse.endsWith(R"(\tab \par \par )" + c.inverse_warning + R"(}\par \par })"));
        } else {
            EXPECT_EQ(message_texts(), QStringList{"Error during calculation. Singular matrix or number of columns "
                                                   "different than the number of rows."});
            EXPECT_TRUE(reports().isEmpty());
        }
    }
}

TEST_F(FrmRgtMatrix, AnOverflowEndsTheOperationWithoutAReport)
{
    frmRGT* w = new_window();
    store(*w, 1, {{"1e308", "1e308"}});
    store(*w, 2, {{"1e308", "1e308"}});
    w->mnuMatrixSolveItem_Click(2);
    EXPECT_EQ(dialogs.messages.back().text, "Error during calculation. Overflow");
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_EQ(w->matrix_a(), (kes::Mat{{1e308, 1e308}}));
}

}  // namespace
