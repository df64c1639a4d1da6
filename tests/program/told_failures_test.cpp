// A numerical method that stops for a reason meant for the user is told as such in every window
// that runs one: the box says what stopped, with the method's own message and what to try, and
// never reads as a fault of the program.

#include "tests/program/program_test_support.h"

#include "app/basSettings.h"
#include "deq/frmDEQ.h"
#include "nle/frmNLE.h"
#include "numerics/NR_Public.h"
#include "opt/frmOPT.h"
#include "platform/Grid.h"
#include "regression/RegressionPart.h"
#include "table/frmRGT.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <functional>

namespace {

using ToldFailures = ProgramTest;

struct ToldCase {
    const char* what;
    const char* button;  // the toolbar button that makes the window
    std::function<void(ToldFailures& t, QWidget& window)> solve;
    QString stored;  // the method's own message
    QString text;    // the whole box
};

template <typename Window>
Window& as(QWidget& window)
{
    return *qobject_cast<Window*>(&window);
}

void nle_solve(QWidget& window, const QStringList& rows, int method)
{
    auto& nle = as<kes::frmNLE>(window);
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList cells = rows[i].split(u'|');
        nle.grdRoots->setTextMatrix(i + 1, 1, cells[0]);
        nle.grdRoots->setTextMatrix(i + 1, 2, cells[1]);
    }
    nle.update_num_vars();
    nle.cmbMethod->setCurrentIndex(method);
    nle.mnuSolutionItem_Click(1);
}

void opt_solve(QWidget& window, const QString& target, const QStringList& rows, int method)
{
    auto& opt = as<kes::frmOPT>(window);
    opt.txtTarget->setPlainText(target);
    for (int i = 0; i < rows.size(); ++i) {
        opt.grdOPT->setTextMatrix(i + 1, 0, QString::number(i + 1));
        opt.grdOPT->setTextMatrix(i + 1, 1, rows[i]);
    }
    opt.update_num_vars(false);
    opt.cmbMethod->setCurrentIndex(method);
    opt.mnuSolutionItem_Click(1);
}

// Columns x and y from row 1, and the tab shown (1 regression, 2 analysis).
kes::RegressionPart& table_tab(QWidget& window, const QStringList& x, const QStringList& y, int tab)
{
    auto& table = as<kes::frmRGT>(window);
    table.grdMain->setTextMatrix(0, 1, QStringLiteral("x"));
    table.grdMain->setTextMatrix(0, 2, QStringLiteral("y"));
    for (int r = 0; r < x.size(); ++r) {
        table.grdMain->setTextMatrix(r + 1, 1, x[r]);
        table.grdMain->setTextMatrix(r + 1, 2, y[r]);
    }
    table.sstMainTable->setCurrentIndex(tab);
    return *dynamic_cast<kes::RegressionPart*>(table.regression_tabs());
}

TEST_F(ToldFailures, AMethodThatStopsIsToldWithItsOwnMessageAndWhatToTry)
{
    const QString other_guesses = QStringLiteral("other initial guesses or another method.");
    const QString circular = QStringLiteral("Circular definition of explicit variables not allowed.");
    const QString define = QStringLiteral("\rDefine each explicit variable without using itself, directly or through "
                                          "the other explicit equations.");
    // Powell's badly scaled system from its standard start: beyond three iterations of either method.
    const QStringList powell = {"f(x) = 10000*x*y - 1|0", "f(y) = exp(-x) + exp(-y) - 1.0001|1"};
    const ToldCase cases[] = {
        {"newt out of iterations", "NLE",
         [&](ToldFailures&, QWidget& w) {
             kes::set_item_in_settings("value", "newt_MAXITS", 3);
             nle_solve(w, powell, 1);
         },
         "NEWT: MAXITS exceeded in newt",
         "The safenewt method stopped: NEWT: MAXITS exceeded in newt\rTry a larger iteration limit (\"Max # of "
         "iterations\" under Nonlinear equations > Safe Newton in File > Setup), " +
             other_guesses},
        {"broydn out of iterations", "NLE",
         [&](ToldFailures&, QWidget& w) {
             kes::set_item_in_settings("value", "broydn_MAXITS", 3);
             nle_solve(w, powell, 2);
         },
         "BROYDN: MAXITS exceeded in broydn",
         "The safebroydn method stopped: BROYDN: MAXITS exceeded in broydn\rTry a larger iteration limit (\"Max # "
         "of iterations\" under Nonlinear equations > Safe Broydn in File > Setup), " +
             other_guesses},
        {"explicit equations in a circle", "NLE",
         [&](ToldFailures&, QWidget& w) {
             nle_solve(w, {"f(x) = x - a|1", "f(y) = y - 1|1", "a = b + 1|n.a.", "b = a - 1|n.a."}, 1);
         },
         circular, "The solve stopped: " + circular + define},
        // Dfpmin's steps are bounded by the size of the start: 200 of them do not reach 1e5.
        {"dfpmin out of iterations", "OPT",
         [](ToldFailures&, QWidget& w) { opt_solve(w, "(x - 1e5)^2", {"x(0) = 0"}, 2); },
         "too many iterations in dfpmin",
         "The Dfpmin method stopped: too many iterations in dfpmin\rIts steps are bounded by the size of the initial "
         "values: try initial values nearer the minimum, or the Conjugate Grad or Quasi-Newton method."},
        {"optimization's explicit equations in a circle", "OPT",
         [](ToldFailures&, QWidget& w) { opt_solve(w, "x + a", {"x(0) = 1", "a = b + 1", "b = a * 2"}, 1); },
         circular, "The solve stopped: " + circular + define},
        // b does not enter the model: mrqmin's curvature matrix has a zero row.
        {"mrqmin's singular curvature", "REG",
         [](ToldFailures&, QWidget& w) {
             kes::RegressionPart& part = table_tab(w, {"1", "2", "3", "4"}, {"2.1", "3.9", "6.2", "7.8"}, 1);
             part.sstReg->setCurrentIndex(2);
             part.build_grdNlrGuess(QStringLiteral("a*x + 0*b"), QStringLiteral("y"));
             as<kes::frmRGT>(w).txtNoneLinearModel->setText(QStringLiteral("y = a*x + 0*b"));
             as<kes::frmRGT>(w).grdNlrGuess->setTextMatrix(1, 1, QStringLiteral("1"));
             as<kes::frmRGT>(w).grdNlrGuess->setTextMatrix(2, 1, QStringLiteral("1"));
             part.cmbNLRMethod->setCurrentIndex(0);
             as<kes::frmRGT>(w).cmdSolve_Click();
         },
         "GAUSSJ: Singular Matrix-2",
         "The mrqmin fit stopped: GAUSSJ: Singular Matrix-2\rThe model does not change with one of its parameters at "
         "the values reached: try other initial guesses, or the L-M method, which names that parameter."},
        // y = 1 / x sampled symmetrically: the rational function through the points has a pole at 0.
        // Every method is run, to compare them, so the way round is another point.
        {"a pole of the rational interpolation", "REG",
         [](ToldFailures&, QWidget& w) {
             kes::RegressionPart& part = table_tab(w, {"-2", "-1", "1", "2"}, {"-0.5", "-1", "1", "0.5"}, 2);
             part.sstAnalysis->setCurrentIndex(0);
             part.txtIndepVal->setText(QStringLiteral("0"));
             as<kes::frmRGT>(w).cmdSolve_Click();
         },
         "Error in routine ratint",
         "The interpolation stopped: Error in routine ratint\rThe rational function through the points has a pole "
         "at x = 0: try another value of x."},
        {"differential equations' explicit equations in a circle", "DEQ",
         [](ToldFailures&, QWidget& w) {
             auto& deq = as<kes::frmDEQ>(w);
             deq.txtIndVar->setText(QStringLiteral("t"));
             deq.txtInitVal->setText(QStringLiteral("0"));
             deq.txtFinalVal->setText(QStringLiteral("1"));
             const QStringList rows[] = {{"d(y)/d(t) = a", "1"}, {"a = b", "n.a."}, {"b = a", "n.a."}};
             for (int i = 0; i < 3; ++i) {
                 deq.grdDiffEq->setTextMatrix(i + 1, 1, rows[i][0]);
                 deq.grdDiffEq->setTextMatrix(i + 1, 2, rows[i][1]);
             }
             deq.update_num_vars();
             deq.mnuSolutionItem_Click(1);
         },
         circular + "Variable: aExpression: b", "The solve stopped: " + circular + "Variable: aExpression: b" + define},
    };
    for (const ToldCase& c : cases) {
        SCOPED_TRACE(c.what);
        kes::init_settings(false);
        press_toolbar_button(c.button);
        QWidget* window = main_window->active_child();
        ASSERT_NE(window, nullptr);
        dialogs.messages.clear();
        kes::nr_error_message = "stale";  // an earlier run's
        c.solve(*this, *window);
        settle();
        EXPECT_EQ(QString::fromStdString(kes::nr_error_message), c.stored);
        ASSERT_EQ(dialogs.messages.size(), 1u) << kes::test::message_texts(dialogs).join(u'|').toStdString();
        const kes::MessageBoxRequest& box = dialogs.messages[0];
        EXPECT_FALSE(box.text.startsWith(QLatin1String("Internal Error trapped"))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(c.stored)) << box.text.toStdString();
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.title, QStringLiteral("Kestrane Guide"));
    }
}

}  // namespace
