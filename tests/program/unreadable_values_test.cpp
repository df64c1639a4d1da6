// A value that Solve cannot read (a word, a number beyond the range of numbers) is refused by the
// variable analysis in every problem window: the light turns red, the status bar says why, and
// Solve (F5) names the equation and the value instead of failing inside the solve. A value Solve
// reads well (an underflow is 0, an empty start value 0, a constraint suffix) stays accepted
// and solves.

#include "tests/program/program_test_support.h"

#include "app/basGeneral_Lib.h"
#include "deq/frmDEQ.h"
#include "nle/frmNLE.h"
#include "opt/frmOPT.h"
#include "platform/Grid.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>

namespace {

using Fill = std::function<void(QWidget&)>;

// A system of two implicit equations (x = 2, y = 1) with the guess of x as given.
Fill nle_guess(const QString& guess)
{
    // The lambda captures the guess by value, so each case keeps its own text after nle_guess
    // returns; column 1 of a row holds the equation and column 2 its start value, and the system x
    // + y = 3, x - y = 1 has its root at x = 2, y = 1, so any readable guess solves.
    return [=](QWidget& w) {
        auto& nle = as<kes::frmNLE>(w);
        nle.grdRoots->setTextMatrix(1, 1, QStringLiteral("f(x) = x + y - 3"));
        nle.grdRoots->setTextMatrix(1, 2, guess);
        nle.grdRoots->setTextMatrix(2, 1, QStringLiteral("f(y) = x - y - 1"));
        nle.grdRoots->setTextMatrix(2, 2, QStringLiteral("0.5"));
        // The analysis reads the grid as it stands, so it runs after every cell is written; a
        // guess written after it would not be judged, and the light and status bar would show the
        // previous state.
        nle.update_num_vars();
    };
}

// One implicit equation searched over the range as given.
Fill nle_range(const QString& lower, const QString& upper)
{
    // The root x = 0.5 lies inside 0..1, so a range the analysis accepts, such as 1e-999 (read as
    // 0) to 1, leads to a solve.
    return [=](QWidget& w) {
        auto& nle = as<kes::frmNLE>(w);
        nle.grdRoots->setTextMatrix(1, 1, QStringLiteral("f(x) = x - 0.5"));
        nle.grdRoots->setTextMatrix(1, 2, QStringLiteral("1"));
        // The analysis runs once with the equation alone and again after the boundary fields are
        // set, so the light and panel the test reads come from the second run, which sees both the
        // equation and the boundaries.
        nle.update_num_vars();
        nle.txtnle_min_ini_guess->setText(lower);
        nle.txtnle_max_ini_guess->setText(upper);
        nle.update_num_vars();
    };
}

// dy/dt = -y with an explicit row before it, over the interval as given.
Fill deq(const QString& start_value, const QString& from = QStringLiteral("0"), const QString& to = QStringLiteral("1"))
{
    // The explicit row k = 1 sits in row 1 with n.a. as its start value, which pushes the
    // differential equation to row 2; that is why the DEQ refusals name Equation 2 and <y>.
    return [=](QWidget& w) {
        auto& deq = as<kes::frmDEQ>(w);
        deq.grdDiffEq->setTextMatrix(1, 1, QStringLiteral("k = 1"));
        deq.grdDiffEq->setTextMatrix(1, 2, QStringLiteral("n.a."));
        deq.grdDiffEq->setTextMatrix(2, 1, QStringLiteral("d(y)/d(t) = -k*y"));
        deq.grdDiffEq->setTextMatrix(2, 2, start_value);
        deq.txtIndVar->setText(QStringLiteral("t"));
        // The interval ends default to 0 and 1, so most cases change only the start value; an
        // empty from tests the empty initial value, and from 1 to 0 tests a reversed interval.
        deq.txtInitVal->setText(from);
        deq.txtFinalVal->setText(to);
        deq.update_num_vars();
    };
}

// (x - 1)^2 + k from the initial value as given.
Fill opt(const QString& initial_value)
{
    // The target has its minimum 2 at x = 1; k = 2 is the first row and x(0) the second, so the
    // refusal names Equation 2 and <x>.
    return [=](QWidget& w) {
        auto& opt = as<kes::frmOPT>(w);
        opt.txtTarget->setPlainText(QStringLiteral("(x - 1)^2 + k"));
        const QStringList rows{QStringLiteral("k = 2"), QStringLiteral("x(0) = ") + initial_value};
        for (int r = 1; r <= rows.size(); ++r) {
            // Column 0 gets the row number and column 1 the row text, matching how fill_opt in the
            // failures test writes the optimization grid.
            opt.grdOPT->setTextMatrix(r, 0, QString::number(r));
            opt.grdOPT->setTextMatrix(r, 1, rows.at(r - 1));
        }
        opt.update_num_vars(false);
    };
}

// The name of the traffic light image of whichever window is open; after the two casts fail, the
// window is taken as the optimization window, the only other kind these cases open.
QString light(QWidget& w)
{
    if (auto* nle = qobject_cast<kes::frmNLE*>(&w)) return nle->traffic_light();
    if (auto* deq = qobject_cast<kes::frmDEQ*>(&w)) return deq->traffic_light();
    return as<kes::frmOPT>(w).traffic_light();
}

// The text of status bar panel 3, read the same way, which is where the analysis states why it
// refused a value.
QString panel3(QWidget& w)
{
    if (auto* nle = qobject_cast<kes::frmNLE*>(&w)) return nle->stbNLE_panel(3);
    if (auto* deq = qobject_cast<kes::frmDEQ*>(&w)) return deq->stbDEQ_panel(3);
    return as<kes::frmOPT>(w).stbOPT_panel(3);
}

using UnreadableValues = ProgramTest;

// Each case opens a fresh window, fills it, checks the light and status bar, then presses F5 and
// checks either the one refusal box or exactly one new solution report.
TEST_F(UnreadableValues, AreRefusedAtTheCheckWhileValuesSolveReadsWellSolve)
{
    // The prefixes name the row and the variable whose start value is refused: the guess of x in
    // row 1 of the nonlinear system and the start of y in row 2 of the differential equations.
    const QString guess_fault = QStringLiteral("Error in Equation 1.\rInitialization value for <x> must be a valid number.\r");
    const QString start_fault = QStringLiteral("Error in Equation 2.\rInitialization value for <y> must be a valid number.\r");
    // The closing > is part of this literal, so "<1e999" + beyond reads "<1e999> is beyond the
    // range of numbers."
    const QString beyond = QStringLiteral("> is beyond the range of numbers.");
    const struct {
        const char* button;
        Fill fill;
        // An empty refusal marks a case that must solve; it also chooses the expected light, green
        // when empty and red otherwise.
        QString refusal;  // what F5 says; empty where the problem solves
        QString panel;    // what the status bar says; empty where it says nothing
    } cases[] = {
        {"NLE", nle_guess("abc"), guess_fault + "<abc> is not a valid number.",
         "Equation 1: the initial guess <abc> is not a valid number."},
        {"NLE", nle_guess("1e999"), guess_fault + "<1e999" + beyond, "Equation 1: the initial guess <1e999" + beyond},
        {"NLE", nle_guess("3 apples"), guess_fault + "<3 apples> is not a valid number.",
         "Equation 1: the initial guess <3 apples> is not a valid number."},
        // A decimal comma, a second point or a number with more after it is no number: never
        // solved from as the number it begins with.
        {"NLE", nle_guess("3,26"), guess_fault + "<3,26> is not a valid number. "
         "\"3,26\" has a decimal comma; numbers are written with a point: 3.26.",
         "Equation 1: the initial guess <3,26> is not a valid number. "
         "\"3,26\" has a decimal comma; numbers are written with a point: 3.26."},
        {"NLE", nle_guess("1.2.3"), guess_fault + "<1.2.3> is not a valid number.",
         "Equation 1: the initial guess <1.2.3> is not a valid number."},
        {"NLE", nle_guess(" +.5e1 "), {}, {}},
        {"NLE", nle_guess("1e-999"), {}, {}},
        {"NLE", nle_guess("1.5 p"), {}, {}},
        {"NLE", nle_guess("2 ap"), {}, {}},
        {"NLE", nle_range("1e999", "1"), "Lower boundary guess for NLE is not a valid number.\r<1e999" + beyond,
         "Warning: Lower/upper boundary guess is not a valid number"},
        {"NLE", nle_range("0", "abc"), "Upper boundary guess for NLE is not a valid number.\r<abc> is not a valid number.",
         "Warning: Lower/upper boundary guess is not a valid number"},
        {"NLE", nle_range("-1e308", "1e308"),
         "The range from the lower to the upper boundary guess is too wide to be searched: its width is beyond the "
         "range of numbers.",
         "Warning: Lower/upper boundary guess are too far apart to be searched"},
        {"NLE", nle_range("12abc", "20"), "Lower boundary guess for NLE is not a valid number.\r<12abc> is not a valid number.",
         "Warning: Lower/upper boundary guess is not a valid number"},
        {"NLE", nle_range("0", ""), "Upper boundary guess for NLE is empty.",
         "Warning: Lower/upper boundary guess is not a valid number"},
        {"NLE", nle_range("1e-999", "1"), {}, {}},
        {"NLE", nle_range("0", "1e-320"), {}, {}},
        {"DEQ", deq("1e999"), start_fault + "<1e999" + beyond, "Equation 2: the initial value <1e999" + beyond},
        {"DEQ", deq("abc"), start_fault + "<abc> is not a valid number.",
         "Equation 2: the initial value <abc> is not a valid number."},
        {"DEQ", deq("3,26"), start_fault + "<3,26> is not a valid number. "
         "\"3,26\" has a decimal comma; numbers are written with a point: 3.26.",
         "Equation 2: the initial value <3,26> is not a valid number. "
         "\"3,26\" has a decimal comma; numbers are written with a point: 3.26."},
        {"DEQ", deq("Pressure (Pa)"), start_fault + "<Pressure (Pa)> is not a valid number.",
         "Equation 2: the initial value <Pressure (Pa)> is not a valid number."},
        {"DEQ", deq("1", "0", "1.2.3"), "Final integration data variable is empty or is not numeric\r<1.2.3> is not a valid number.",
         "Warning: Final integration value is empty or is not numeric"},
        {"DEQ", deq("1", ""), "Initial integration data variable is empty.",
         "Warning: Initial integration value is empty or is not numeric"},
        {"DEQ", deq("1e-999"), {}, {}},
        {"DEQ", deq(""), {}, {}},
        {"DEQ", deq("n.a."), {}, {}},
        {"DEQ", deq("1", "1e999"), "Initial integration data variable is empty or is not numeric\r<1e999" + beyond,
         "Warning: Initial integration value is empty or is not numeric"},
        {"DEQ", deq("1", "0", "1e999"), "Final integration data variable is empty or is not numeric\r<1e999" + beyond,
         "Warning: Final integration value is empty or is not numeric"},
        {"DEQ", deq("1", "-1e308", "1e308"),
         "The integration interval from -1E+308 to 1E+308 is too long: its length is beyond the range of numbers.",
         "Warning: The integration interval from -1E+308 to 1E+308 is too long: its length is beyond the range of "
         "numbers"},
        {"DEQ", deq("1", "1", "0"), "Final value of the integration variable must be greater than the initial value.",
         "Warning: Final value of the integration variable must be greater than the initial value"},
        {"DEQ", deq("1", "1e-999", "1"), {}, {}},
        {"DEQ", deq("1", "0", "1e-306"),
         "The integration interval from 0 to 1E-306 is too short: its length is too close to 0 to be divided into "
         "steps.",
         "Warning: The integration interval from 0 to 1E-306 is too short: its length is too close to 0 to be "
         "divided into steps"},
        {"DEQ", deq("1", "0", "1e-300"), {}, {}},
        {"DEQ", deq("1", "1", "1.0000000000000002"), {}, {}},
        {"OPT", opt("abc"), QStringLiteral("Error in Equation 2.\rInitialization value for <x> must be a valid number.\r") +
                                "<abc> is not a valid number.", {}},
        {"OPT", opt("1e999"), QStringLiteral("Error in Equation 2.\rInitialization value for <x> must be a valid number.\r") +
                                  "<1e999" + beyond, {}},
        {"OPT", opt("3,26"), QStringLiteral("Error in Equation 2.\rInitialization value for <x> must be a valid number.\r") +
                                 "<3,26> is not a valid number. "
                                 "\"3,26\" has a decimal comma; numbers are written with a point: 3.26.", {}},
        {"OPT", opt("12abc"), QStringLiteral("Error in Equation 2.\rInitialization value for <x> must be a valid number.\r") +
                                  "<12abc> is not a valid number.", {}},
        {"OPT", opt("1e-999"), {}, {}},
    };
    for (const auto& c : cases) {
        // The trace carries the button, the expected refusal and the case's index, &c - cases,
        // because several cases share a button and an empty refusal.
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.button), c.refusal).arg(&c - cases).toStdString());
        press_toolbar_button(QLatin1String(c.button));
        QWidget* w = main_window->active_child();
        ASSERT_NE(w, nullptr);
        c.fill(*w);
        // Green exactly when no refusal is expected: the analysis must already refuse what F5
        // would, before any solve starts.
        EXPECT_EQ(light(*w), c.refusal.isEmpty() ? "traffic_green" : "traffic_red");
        // The optimization window's status bar keeps what its last complete analysis showed.
        if (QLatin1String(c.button) != QLatin1String("OPT")) {
            EXPECT_EQ(panel3(*w), c.panel);
        }
        // Reports are counted before F5, so a solving case must add exactly one frmSolution form
        // and a refused case must add none.
        const int reports = kes::count_forms_named(QStringLiteral("frmSolution"));
        dialogs.messages.clear();
        type_key(Qt::Key_F5);
        settle();
        if (c.refusal.isEmpty()) {
            // A solving case must raise no message box at all, so any warning shown along the way
            // fails it.
            EXPECT_EQ(kes::test::message_texts(dialogs), QStringList{});
            EXPECT_EQ(kes::count_forms_named(QStringLiteral("frmSolution")), reports + 1);
        } else {
            // A refused case must raise exactly one box, whose whole text is the expected refusal.
            EXPECT_EQ(kes::test::message_texts(dialogs), QStringList{c.refusal});
            EXPECT_EQ(kes::count_forms_named(QStringLiteral("frmSolution")), reports);
        }
        // The problem is marked as saved before the window closes, so the close does not stop on
        // the filled problem and each case starts from a window of its own.
        as<kes::ProblemWindow>(*w).set_problem_saved(true);
        w->close();
        settle();
    }
}

}  // namespace
