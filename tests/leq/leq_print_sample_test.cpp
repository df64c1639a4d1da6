/*
 * Tests the printout of a linear system and the sample command. The printout is checked as text
 * lines built from the window's system_text, as pages printed to a PDF file chosen through the
 * scripted print dialog, and as word positions against the page margins. The sample tests fill the
 * grid with random numbers, check their range and digits, and cover what happens to an unsaved
 * problem under each answer to the save question.
 */
#include "tests/leq/leq_test_support.h"

#include "app/basGeneral_Lib.h"
#include "leq/LeqReport.h"

#include <QMenu>
#include <QRegularExpression>

namespace {

using kes::MsgResult;
using kes::ScriptedDialogs;

using LeqPrint = LeqWindowTest;
using LeqSample = LeqWindowTest;

TEST_F(LeqPrint, PrintedLinesOfATwoByTwoSystem)
{
    kes::frmLEQ* leq = leq_with({{"1", "1", "3"}, {"1", "-1", "1"}});
    const QStringList body{"Coefficients matrix and beta vector",
                           " x1         x2        ",
                           " 1          1         |  3         ",
                           " 1         -1         |  1         ",
                           "",
                           "The equations",
                           " [1] x1 + x2 = 3",
                           " [2] x1 - x2 = 1",
                           "",
                           "Number of equations :  2"};
    // A blank path and no title give only the program line and two blank lines. A title and a path
    // each add their own line before the body.
    EXPECT_EQ(kes::leq_printout_lines(leq->system_text(), "", "  "),
              QStringList({"Kestrane LEQ Program", "", ""}) + body);
    EXPECT_EQ(kes::leq_printout_lines(leq->system_text(), "Bridge", "/data/bridge.kes"),
              QStringList({"Kestrane LEQ Program", "", "Bridge", "File: /data/bridge.kes", ""}) + body);
}

TEST_F(LeqPrint, EveryEquationIsPrintedWhateverTheirNumber)
{
    // Each of the 7 equations has 1 for x1, zeros elsewhere and 1 as its constant. Zero terms are
    // left out, so the last one prints as "[7] x1 = 1".
    std::vector<QStringList> rows(7, QStringList{"1", "0", "0", "0", "0", "0", "0", "1"});
    kes::frmLEQ* leq = leq_with(rows);
    const QStringList lines = kes::leq_printout_lines(leq->system_text(), "", "");
    EXPECT_TRUE(lines.contains(" [7] x1 = 1"));
    EXPECT_EQ(lines.last(), "Number of equations :  7");
}

TEST_F(LeqPrint, PrintingPaintsOnTheChosenPrinterAndReportsFailures)
{
    kes::frmLEQ* leq = leq_with({{"1", "1", "3"}, {"1", "-1", "1"}});
    const QString pdf = temp_path("two.pdf");
    // The print dialog's answer is the PDF file to print to. File item 4 is Print.
    dialogs.print_answers.push_back(pdf);
    leq->mnuFileItem_Click(4);
    EXPECT_EQ(kes::test::pdf_page_count(pdf), 1);
    EXPECT_TRUE(dialogs.messages.empty());

    // A long system goes on over further pages.
    leq->cmbNumEq->setCurrentIndex(64 - 2);
    leq->mnuEditItem_Click(6);
    dialogs.print_answers.push_back(temp_path("long.pdf"));
    leq->print_problem();
    EXPECT_GT(kes::test::pdf_page_count(temp_path("long.pdf")), 1);

    // No answer is queued, so the dialog counts as cancelled and nothing is reported.
    leq->print_problem();  // the dialog cancelled
    EXPECT_TRUE(dialogs.messages.empty());

    // The folder does not exist, so the PDF cannot be written and one critical "Error" message is
    // expected.
    dialogs.print_answers.push_back(temp_path("no such folder/x.pdf"));
    leq->print_problem();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Error");
    EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Critical);
}

// The printout keeps within the page: every equation line wraps at the right margin with its
// right-hand side, as the other listings do, and nothing comes nearer the paper's edges than
// the printed margin of 15 mm. A 5 x 5 system of long coefficients is wider than an A4 page.
TEST_F(LeqPrint, EveryLineWrapsWithinThePageMargins)
{
    std::vector<QStringList> rows;
    for (int i = 1; i <= 5; ++i) {
        QStringList row;
        // For i = 1 and j = 1 the coefficient is "-11.4567", and the constant of equation 1 is
        // "901.5".
        for (int j = 1; j <= 5; ++j) row << QStringLiteral("-%1%2.4567").arg(i).arg(j);
        row << QStringLiteral("90%1.5").arg(i);
        rows.push_back(row);
    }
    kes::frmLEQ* leq = leq_with(rows);
    const QString pdf = temp_path("margins.pdf");
    dialogs.print_answers.push_back(pdf);
    leq->print_problem();
    const std::vector<kes::test::PdfWord> words = kes::test::pdf_words(pdf);
    kes::test::expect_within_margins(words, 15);

    QStringList texts;
    for (const kes::test::PdfWord& w : words) texts << w.text;
    EXPECT_EQ(texts.count("="), 5) << texts.join(' ').toStdString();
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(texts.contains(QStringLiteral("[%1]").arg(i)));
        // In the coefficient table and after the equation's "=".
        EXPECT_EQ(texts.count(QStringLiteral("90%1.5").arg(i)), 2) << i;
        for (int j = 1; j <= 5; ++j)
            EXPECT_TRUE(texts.contains(QStringLiteral("-%1%2.4567").arg(i).arg(j)) ||
                        texts.contains(QStringLiteral("%1%2.4567\u00b7x%3").arg(i).arg(j).arg(j)))
                << i << j;
    }
}

// Significant digits of a general number text ("-123.4567" has 7, "1.5E-05" has 2).
int significant_digits(const QString& text)
{
    // The exponent is dropped, then the sign, the point and leading zeros. "-0.0012E+4" leaves
    // "12", so 2 digits. Trailing zeros still count.
    QString mantissa = text.section(QRegularExpression("[Ee]"), 0, 0);
    mantissa.remove('-').remove('.');
    while (mantissa.startsWith('0')) mantissa.remove(0, 1);
    return static_cast<int>(mantissa.size());
}

TEST_F(LeqSample, FillsEveryCellWithASmallRandomNumberAndMarksASavedUntitledProblem)
{
    kes::frmLEQ* leq = new_leq();
    // The name given to column 2 must survive the sample, as the header check shows.
    leq->grdMatrix->setTextMatrix(0, 2, "p");
    leq->redim_var_names();
    // The cursor is placed away from the first cell so the check that the sample puts it back at
    // row 1, column 1 means something.
    leq->grdMatrix->setRow(4);
    leq->mnuHelpItem_Click(1);
    const QString first = cells(*leq);
    for (int r = 1; r <= 5; ++r) {
        for (int c = 1; c <= 6; ++c) {
            const QString text = leq->grdMatrix->TextMatrix(r, c);
            ASSERT_TRUE(kes::is_numeric_text(text)) << text.toStdString();
            const double v = kes::leading_number(text);
            EXPECT_GE(v, -500.0);
            EXPECT_LT(v, 500.0);
            EXPECT_LE(significant_digits(text), 7) << text.toStdString();
        }
    }
    EXPECT_EQ(headers(*leq), "x1|p|x3|x4|x5|beta");
    EXPECT_EQ(leq->grdMatrix->Row(), 1);
    EXPECT_EQ(leq->grdMatrix->Col(), 1);
    EXPECT_EQ(leq->problem_title(), "Sample random problem");
    EXPECT_TRUE(leq->problem_saved());
    EXPECT_TRUE(leq->problem_path().isEmpty());
    EXPECT_EQ(panel(2), "Sample random problem");
    EXPECT_EQ(panel(1), "No File  ");
    leq->mnuFile->aboutToShow();
    EXPECT_FALSE(leq->mnuFileItem(1)->isEnabled());

    QString message;
    // A sample leaves no empty cell, so the check passes and solving produces one report.
    EXPECT_TRUE(leq->check_empty_cells(message));
    leq->mnuSolutionItem_Click(1);
    EXPECT_EQ(reports().size(), 1);

    leq->mnuHelpItem_Click(1);
    EXPECT_NE(cells(*leq), first) << "each sample is new";
}

TEST_F(LeqSample, AnUnsavedProblemIsAskedAboutAndKeptUnlessSavedOrDropped)
{
    const struct {
        const char* what;
        MsgResult answer;
        QString save_to;  // empty: Save As cancelled
        bool replaced;
    } cases[] = {
        {"cancel", MsgResult::Cancel, {}, false},
        {"yes, save as cancelled", MsgResult::Yes, {}, false},
        {"yes, saved", MsgResult::Yes, "before sample.kes", true},
        {"no", MsgResult::No, {}, true},
    };
    for (const auto& c : cases) {
        kes::frmLEQ* leq = leq_with({{"1", "1", "3"}, {"1", "-1", "1"}});
        // Item 3 then marks the problem unsaved, so the sample command must ask about it.
        leq->mnuEditItem_Click(6);
        leq->mnuEditCoeffMatrixItem_Click(3);
        dialogs.messages.clear();
        dialogs.message_answers.push_back(c.answer);
        if (!c.save_to.isEmpty()) dialogs.save_answers.push_back(ScriptedDialogs::chosen(temp_path(c.save_to)));
        leq->mnuHelpItem_Click(1);
        ASSERT_FALSE(dialogs.messages.empty());
        EXPECT_EQ(kes::test::without_work_name(dialogs.messages[0].text),
                  "Previous problem was not saved. Do you wish to save it now ?");
        // The cells being replaced means they no longer match the pre-sample contents. Cancel, and
        // Yes whose Save As is cancelled, keep the problem.
        EXPECT_EQ(cells(*leq) != "|1|3/1|-1|1", c.replaced) << c.what;
        EXPECT_EQ(leq->problem_saved(), c.replaced) << c.what;
        // Each window is closed with No so the next case starts with no pending question.
        dialogs.message_answers.assign({MsgResult::No});
        leq->close();
        dialogs.message_answers.clear();
    }
    EXPECT_TRUE(QFileInfo::exists(temp_path("before sample.kes")));
}

}  // namespace
