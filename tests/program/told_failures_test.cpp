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

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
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
        // A badly scaled valley (x1 at its minimum is 1e-5 of x2): Dfpmin crawls along it.
        {"dfpmin out of iterations", "OPT",
         [](ToldFailures&, QWidget& w) {
             opt_solve(w, "(1e4*x1*x2 - 1)^2 + (exp(-x1) + exp(-x2) - 1.0001)^2", {"x1(0) = 0", "x2(0) = 1"}, 2);
         },
         "too many iterations in dfpmin",
         "The Dfpmin method stopped: too many iterations in dfpmin\rTry other initial values, or the Conjugate Grad or "
         "Quasi-Newton method."},
        {"optimization's explicit equations in a circle", "OPT",
         [](ToldFailures&, QWidget& w) { opt_solve(w, "x + a", {"x(0) = 1", "a = b + 1", "b = a * 2"}, 1); },
         circular, "The solve stopped: " + circular + define},
        // y = 1 / x sampled symmetrically: the rational function through the points has a pole at 0.
        // The way round is another point, or another method.
        {"a pole of the rational interpolation", "REG",
         [](ToldFailures&, QWidget& w) {
             kes::RegressionPart& part = table_tab(w, {"-2", "-1", "1", "2"}, {"-0.5", "-1", "1", "0.5"}, 2);
             part.sstAnalysis->setCurrentIndex(0);
             part.txtIndepVal->setText(QStringLiteral("0"));
             as<kes::frmRGT>(w).cmdSolve_Click();
         },
         "Error in routine ratint",
         "The interpolation stopped: Error in routine ratint\rThe rational function through the points has a pole "
         "at x = 0: try another value of x, or choose SPLINT or LINEAR."},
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

namespace {

// The window of the toolbar button, with a problem put into its grid as the editors leave it and
// analysed; its traffic light and Solve button.
struct ProblemWindowCase {
    const char* button;
    std::function<void(QWidget& window)> fill;  // nothing for an empty problem
    std::function<QString(QWidget& window)> light;
    std::function<bool(QWidget& window)> solve_arrow_shown;
};

void fill_deq(QWidget& window, const QStringList& rows)
{
    auto& deq = as<kes::frmDEQ>(window);
    deq.txtIndVar->setText(QStringLiteral("t"));
    deq.txtInitVal->setText(QStringLiteral("0"));
    deq.txtFinalVal->setText(QStringLiteral("1"));
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList cells = rows[i].split(u'|');
        deq.grdDiffEq->setTextMatrix(i + 1, 1, cells[0]);
        deq.grdDiffEq->setTextMatrix(i + 1, 2, cells[1]);
    }
    deq.update_num_vars();
}

void fill_nle(QWidget& window, const QStringList& rows)
{
    auto& nle = as<kes::frmNLE>(window);
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList cells = rows[i].split(u'|');
        nle.grdRoots->setTextMatrix(i + 1, 1, cells[0]);
        nle.grdRoots->setTextMatrix(i + 1, 2, cells[1]);
    }
    nle.update_num_vars();
}

void fill_opt(QWidget& window, const QString& target, const QStringList& rows)
{
    auto& opt = as<kes::frmOPT>(window);
    opt.txtTarget->setPlainText(target);
    for (int i = 0; i < rows.size(); ++i) {
        opt.grdOPT->setTextMatrix(i + 1, 0, QString::number(i + 1));
        opt.grdOPT->setTextMatrix(i + 1, 1, rows[i]);
    }
    opt.update_num_vars(false);
}

// Solve (F5) as the keyboard sends it, with the focus on the window's problem grid.
void press_solve(ToldFailures& t, QWidget& window)
{
    for (auto* grid : window.findChildren<QAbstractItemView*>())
        if (grid->isVisible()) {
            grid->setFocus();
            break;
        }
    t.type_key(Qt::Key_F5);
    ToldFailures::settle();
}

// An expression of 241 numbers, names and operators: more than a parse tree holds.
QString too_long(const QString& first) { return first + QStringLiteral(" + 1").repeated(120); }

}  // namespace

// F5 on an empty problem says what is missing, as the linear window does; F5 on an equation longer
// than the parser takes is no surprise: the variable analysis has refused it already, red light
// and no Solve button, and Solve says why.
TEST_F(ToldFailures, SolveSaysWhatIsMissingOrTooLongBeforeAnyRun)
{
    const struct {
        const char* what;
        const char* button;
        std::function<void(QWidget&)> fill;
        const char* said;  // a part of the one box's text
    } cases[] = {
        {"empty nonlinear", "NLE", [](QWidget&) {}, "No equations have been entered."},
        {"empty differential", "DEQ", [](QWidget& w) { fill_deq(w, {}); },
         "No differential equations have been entered."},
        {"empty optimization", "OPT", [](QWidget&) {}, "No target function has been entered."},
        {"long nonlinear", "NLE", [](QWidget& w) { fill_nle(w, {too_long("f(x) = x") + "|1", "f(y) = y - 1|1"}); },
         "The expression is too long"},
        {"long explicit nonlinear", "NLE", [](QWidget& w) { fill_nle(w, {"a = 1|n.a.", too_long("b = a") + "|n.a."}); },
         "The expression is too long"},
        {"long differential", "DEQ", [](QWidget& w) { fill_deq(w, {too_long("d(y)/d(t) = y") + "|1"}); },
         "The expression is too long"},
        {"long optimization target", "OPT", [](QWidget& w) { fill_opt(w, too_long("x^2"), {"x(0) = 1"}); },
         "The expression is too long"},
        {"long optimization row", "OPT", [](QWidget& w) { fill_opt(w, "x^2 + a", {"x(0) = 1", too_long("a = x")}); },
         "The expression is too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        press_toolbar_button(c.button);
        QWidget* window = main_window->active_child();
        ASSERT_NE(window, nullptr);
        c.fill(*window);
        QString light;
        bool arrow = true;
        if (auto* nle = qobject_cast<kes::frmNLE*>(window)) light = nle->traffic_light(), arrow = !nle->cmdRun->isHidden();
        if (auto* deq = qobject_cast<kes::frmDEQ*>(window)) light = deq->traffic_light(), arrow = !deq->cmdRun->isHidden();
        if (auto* opt = qobject_cast<kes::frmOPT*>(window)) light = opt->traffic_light(), arrow = !opt->cmdRun->isHidden();
        EXPECT_EQ(light, "traffic_red");
        EXPECT_FALSE(arrow);
        dialogs.messages.clear();
        press_solve(*this, *window);
        ASSERT_EQ(dialogs.messages.size(), 1u) << kes::test::message_texts(dialogs).join(u'|').toStdString();
        EXPECT_TRUE(dialogs.messages[0].text.contains(QLatin1String(c.said))) << dialogs.messages[0].text.toStdString();
        window->close();
        settle();
    }
}

// An overflow of the user's expressions is told with the equation and the values where it
// happened, in every window that evaluates them, never as "Error 6: Overflow" alone.
TEST_F(ToldFailures, AnOverflowIsToldWithTheEquationAndItsValues)
{
    const struct {
        const char* what;
        const char* button;
        std::function<void(ToldFailures&, QWidget&)> solve;
        QStringList said;  // parts of the one box's text
    } cases[] = {
        {"nonlinear system", "NLE",
         [](ToldFailures&, QWidget& w) { nle_solve(w, {"f(x) = x^300 - y|1e3", "f(y) = y - 2|1"}, 1); },
         {"\rf(x) = x^300 - y\r", "x = 1000", "y = 1"}},
        {"nonlinear explicit equation", "NLE",
         [](ToldFailures&, QWidget& w) { nle_solve(w, {"f(x) = x - a|1e3", "f(y) = y - 2|1", "a = x^300|n.a."}, 1); },
         {"\ra = x^300\r", "x = 1000"}},
        // exp(x^2) overflows beyond |x| = 26.64: the minimiser steps there from 30.
        {"optimization target", "OPT", [](ToldFailures&, QWidget& w) { opt_solve(w, "exp(x^2)", {"x(0) = 30"}, 1); },
         {"\rTarget: exp(x^2)\r", "at x = "}},
        // y' = exp(y^2) from y(0) = 20 passes y = 26.65 within the interval, where exp overflows.
        {"differential equation", "DEQ",
         [](ToldFailures&, QWidget& w) {
             fill_deq(w, {"d(y)/d(t) = exp(y^2)|20"});
             as<kes::frmDEQ>(w).mnuSolutionItem_Click(1);
         },
         {"\rd(y)/d(t) = exp(y^2)\r", "at t = ", ", y = "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kes::init_settings(false);
        press_toolbar_button(c.button);
        QWidget* window = main_window->active_child();
        ASSERT_NE(window, nullptr);
        dialogs.messages.clear();
        c.solve(*this, *window);
        settle();
        ASSERT_EQ(dialogs.messages.size(), 1u) << kes::test::message_texts(dialogs).join(u'|').toStdString();
        const QString text = dialogs.messages[0].text;
        EXPECT_TRUE(text.startsWith("The values went beyond the range of numbers in\r")) << text.toStdString();
        for (const QString& part : c.said) EXPECT_TRUE(text.contains(part)) << part.toStdString() << " in " << text.toStdString();
        EXPECT_FALSE(text.contains("Error 6")) << text.toStdString();
        EXPECT_EQ(dialogs.messages[0].title, "Expression evaluation error");
        window->close();
        settle();
    }
}
