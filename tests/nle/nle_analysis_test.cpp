/*
 * Tests for how the nonlinear equations window reads its rows: the traffic light, the three status
 * bar panels, whether Solve and the range controls show, what Solve says when the light is red,
 * and the variable list. Each test fills the window's rows through the fixture's put_rows, giving
 * the equation text and guess of each row and, where needed, the lower and upper bounds. It then
 * reads what the window derived from them. The table-driven tests run every case in one window and
 * call clear_roots_grid first, so no case sees the rows of the one before.
 */
#include "tests/nle/nle_test_support.h"

#include "app/EquationRows.h"
#include "app/basReport.h"
#include "app/frmMsg.h"
#include "nle/NleAnalysis.h"
#include "platform/RichTextView.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>

namespace {

// Adds to the window fixture a check that the six range controls (graph box, its label, both bound
// fields and their labels) appear or disappear together.
class NleAnalysisTest : public NleWindowTest {
protected:
    // Returns whether the range controls are shown, and fails the running test if only some of
    // them are.
    bool range_controls_shown() const
    {
        const QList<QWidget*> controls{window->chkGraph, window->lblGraph, window->txtnle_min_ini_guess,
                                       window->txtnle_max_ini_guess, window->lblLower, window->lblUpper};
        int shown = 0;
        // isHidden reflects only an explicit hide on the control itself, so the count does not
        // depend on whether the enclosing window is on screen.
        for (QWidget* c : controls) shown += c->isHidden() ? 0 : 1;
        // A partial count such as 3 of 6 fails here, but the function still returns true because
        // shown is above 0.
        EXPECT_TRUE(shown == 0 || shown == controls.size()) << "the range controls show together";
        return shown > 0;
    }
};

// Each case gives the rows and bounds, then the expected light, panel texts and range-control
// state.
TEST_F(NleAnalysisTest, PanelsLightAndRangeControlsFollowTheProblem)
{
    const struct {
        const char* name;
        std::initializer_list<Row> rows;
        const char* lower;
        const char* upper;
        bool green;
        const char* panel1;
        const char* panel2;
        const char* panel3;
        // True exactly in the cases whose first panel counts one nonlinear equation: the range
        // controls appear only for a single implicit equation.
        bool single;
        // What Solve says on a red light that no panel explains; none: not looked at here.
        QString fault = {};
    } cases[] = {
        {"empty grid", {}, "", "", false, "Nonlinear Equations: 0 ", "Auxiliary Equations: 0 ", "", false},
        {"explicit only", {{"a = 2", "n.a."}, {"b = a * 3", "n.a."}}, "", "", true, "Nonlinear Equations: 0 ",
         "Auxiliary Equations: 2 ", "", false},
        {"one undefined", {{"f(x) = x ^ 2 - c", "1"}}, "0", "5", false, "Nonlinear Equations: 1 ",
         "Auxiliary Equations: 0 ", "Undefined Variable: c ", true},
        {"complete with bounds", {{"f(x) = x ^ 2 - c", "1"}, {"c = 4", "n.a."}}, "0", "5", true,
         "Nonlinear Equations: 1 ", "Auxiliary Equations: 1 ", "", true},
        {"equal bounds", {{"f(x) = x ^ 2 - c", "1"}, {"c = 4", "n.a."}}, "0", " 0.0 ", false, "Nonlinear Equations: 1 ",
         "Auxiliary Equations: 1 ", "Warning: Lower/upper boundary guess are equal or not ascending", true},
        {"descending bounds pass", {{"f(x) = x ^ 2 - c", "1"}, {"c = 4", "n.a."}}, "5", "0", true,
         "Nonlinear Equations: 1 ", "Auxiliary Equations: 1 ", "", true},
        {"bound not a number", {{"f(x) = x ^ 2 - c", "1"}, {"c = 4", "n.a."}}, "0", "five", false,
         "Nonlinear Equations: 1 ", "Auxiliary Equations: 1 ", "Warning: Lower/upper boundary guess is not a valid number",
         true},
        {"bound beyond a double", {{"f(x) = x ^ 2 - c", "1"}, {"c = 4", "n.a."}}, "1e400", "5", false,
         "Nonlinear Equations: 1 ", "Auxiliary Equations: 1 ", "Warning: Lower/upper boundary guess is not a valid number",
         true},
        {"two undefined in order of use", {{"a = u + v * u", "n.a."}}, "", "", false, "Nonlinear Equations: 0 ",
         "Auxiliary Equations: 1 ", "Undefined Variables: u, v ", false},
        {"explicit defined twice", {{"y = 1", "n.a."}, {"y = 2", "n.a."}}, "", "", false, "Nonlinear Equations: 0 ",
         "Auxiliary Equations: 2 ", "Variable defined more than once: y ", false},
        {"implicit defined twice stays green", {{"f(x) = x - 1", "1"}, {"f(x) = x + 1", "2"}}, "", "", true,
         "Nonlinear Equations: 2 ", "Auxiliary Equations: 0 ", "Variable defined more than once: x ", false},
        {"letter case counts", {{"f(x) = X - 1", "1"}}, "0", "1", false, "Nonlinear Equations: 1 ",
         "Auxiliary Equations: 0 ", "Undefined Variable: X ", true},
        {"every function of the engine is known", {{"a = cbrt(8) + round(2.5) + exp2(1) + exp10(1) + frac(2) + fact(3)",
                                                     "n.a."}},
         "", "", true, "Nonlinear Equations: 0 ", "Auxiliary Equations: 1 ", "", false},
        {"rows only a file brings", {{"f(x = 1", "2"}, {"nothing here", "n.a."}}, "", "", false,
         "Nonlinear Equations: 1 ", "Auxiliary Equations: 1 ", "Warning: Lower/upper boundary guess is not a valid number",
         true, kes::variable_format_message("")},
        {"a character no name may hold", {{"f(x) = x - \u0394y", "1"}, {"\u0394y = 2", "n.a."}}, "0", "5", false,
         "Nonlinear Equations: 1 ", "Auxiliary Equations: 1 ", "", true,
         QString::fromUtf8("Syntax Error: invalid character '\u0394'")},
        {"a defined name that is no variable name", {{"2z = 4", "n.a."}}, "", "", false, "Nonlinear Equations: 0 ",
         "Auxiliary Equations: 1 ", "", false, kes::variable_format_message("2z")},
    };
    // All cases share one window; clearing first keeps each case's analysis to its own rows.
    for (const auto& c : cases) {
        window->clear_roots_grid();
        put_rows(c.rows, c.lower, c.upper);
        // traffic_light returns the name of the light's image, and only the green one counts as a
        // pass.
        const bool green = window->traffic_light() == "traffic_green";
        EXPECT_EQ(green, c.green) << c.name;
        // The Run button is hidden whenever the light is not green.
        EXPECT_EQ(window->cmdRun->isHidden(), !c.green) << c.name;
        // A red light's Solve says why, an empty grid's what is missing.
        EXPECT_TRUE(window->mnuSolutionItem(1)->isEnabled()) << c.name;
        EXPECT_EQ(window->stbNLE_panel(1), c.panel1) << c.name;
        EXPECT_EQ(window->stbNLE_panel(2), c.panel2) << c.name;
        EXPECT_EQ(window->stbNLE_panel(3), c.panel3) << c.name;
        EXPECT_EQ(range_controls_shown(), c.single) << c.name;
        // Only cases that give a fault trigger Solve, and they expect that single message and no
        // report window.
        if (!c.fault.isEmpty()) {
            dialogs.messages.clear();
            window->mnuSolutionItem(1)->trigger();
            EXPECT_EQ(message_texts(), QStringList{c.fault}) << c.name;
            EXPECT_TRUE(reports().isEmpty()) << c.name;
        }
    }
}

// An implicit value whose top level is a comparison, or that holds a bare '=', is refused, and the
// message suggests the subtraction to write instead.
TEST_F(NleAnalysisTest, AnEquationWrittenAsAComparisonIsRefusedWithTheFormToWrite)
{
    // Middle text shared by the comparison refusals; each case puts its own quoted value before it
    // and its suggestion after it.
    const QString is_comparison = QStringLiteral(
        ", is a comparison: it is 1 where it holds and 0 where it does not, so every x where it does not hold would "
        "pass for a root. ");
    const struct {
        const char* name;
        std::initializer_list<Row> rows;
        // For the last three cases the refusal is left empty: they use comparisons the window must
        // accept.
        QString refusal;  // what Solve (F5) says; empty: the light is green
        // Left empty in most cases, so the third panel is checked only in the four cases that give
        // it.
        QString panel = {};  // the status bar's third panel, where looked at
    } cases[] = {
        {"==", {{"f(x) = x^2 == 4", "1"}},
         "The value of f(x), x^2 == 4" + is_comparison + "Write the expression that is 0 at the solution: f(x) = x^2 - 4",
         "Equation 1 is a comparison; write f(x) = x^2 - 4"},
        {"=", {{"f(x) = x^2 = 4", "1"}},
         "Syntax Error: '=' cannot stand in the value of f(x): the row already says that its value is 0 at the "
         "solution. Write f(x) = x^2 - 4",
         "Equation 1 holds '=' in its value; write f(x) = x^2 - 4"},
        {">= with a sum on the right", {{"f(x) = x >= 1 + y", "1"}, {"y = 2", "n.a."}},
         "The value of f(x), x >= 1 + y" + is_comparison + "Write the expression that is 0 at the solution: f(x) = x - (1 + y)"},
        {"== 0", {{"f(x) = x^2 - 4 == 0", "1"}},
         "The value of f(x), x^2 - 4 == 0" + is_comparison + "Write the expression that is 0 at the solution: f(x) = x^2 - 4"},
        {"in parentheses", {{"f(x) = (x < 2)", "1"}},
         "The value of f(x), (x < 2)" + is_comparison +
             "Write f(x) = and an expression that is 0 at the solution (for x^2 == 4: f(x) = x^2 - 4)."},
        {"and", {{"f(x) = x > 1 and x < 3", "1"}},
         "The value of f(x), x > 1 and x < 3" + is_comparison +
             "Write f(x) = and an expression that is 0 at the solution (for x^2 == 4: f(x) = x^2 - 4).",
         "Equation 1 is a comparison; write f(x) = an expression that is 0 at the solution"},
        {"in both branches", {{"f(x) = if x > 0 then x == 1 else x == 2", "1"}},
         "The value of f(x), if x > 0 then x == 1 else x == 2" + is_comparison +
             "Write f(x) = and an expression that is 0 at the solution (for x^2 == 4: f(x) = x^2 - 4)."},
        {"in a system", {{"f(x) = x - y", "1"}, {"f(y) = x + y <> 3", "1"}},
         "The value of f(y), x + y <> 3, is a comparison: it is 1 where it holds and 0 where it does not, so every y "
         "where it does not hold would pass for a root. Write the expression that is 0 at the solution: f(y) = x + y - 3",
         "Equation 2 is a comparison; write f(y) = x + y - 3"},
        // A comparison inside the value, in a condition, or as an explicit value stays valid.
        {"inside", {{"f(x) = (x > 1)*(x - 1)^2 - 1", "1"}}, {}},
        {"in a condition", {{"f(x) = if x > 1 then x - 2 else x + 2", "1"}}, {}},
        {"an explicit value", {{"f(x) = x*b - 1", "1"}, {"b = x > 0", "n.a."}}, {}},
    };
    // Every case uses bounds 0 and 5, so the refusals are not caused by bound warnings.
    for (const auto& c : cases) {
        window->clear_roots_grid();
        put_rows(c.rows, "0", "5");
        // An empty refusal means the row must stay valid and the light green.
        EXPECT_EQ(window->traffic_light(), c.refusal.isEmpty() ? "traffic_green" : "traffic_red") << c.name;
        if (!c.panel.isEmpty()) {
            EXPECT_EQ(window->stbNLE_panel(3), c.panel) << c.name;
        }
        // Green cases end here because Solve would run instead of refusing.
        if (c.refusal.isEmpty()) continue;
        dialogs.messages.clear();
        // The refusal comes from triggering the Solve menu action, and no report window may open.
        window->mnuSolutionItem(1)->trigger();
        EXPECT_EQ(message_texts(), QStringList{c.refusal}) << c.name;
        EXPECT_TRUE(reports().isEmpty()) << c.name;
    }
}

// Adding a second implicit equation hides the range controls, clears the bounds and graph box, and
// marks the problem changed.
TEST_F(NleAnalysisTest, ASecondImplicitEquationTakesTheRangeAway)
{
    // One implicit equation with bounds 0 and 5 shows the range controls.
    put_rows({{"f(x) = x - c", "1"}, {"c = 4", "n.a."}}, "0", "5");
    window->chkGraph->setChecked(true);
    window->set_problem_saved(true);
    ASSERT_TRUE(range_controls_shown());
    // The bound texts are parsed into the numeric fields the solver uses.
    EXPECT_EQ(window->nle_min_ini_guess, 0);
    EXPECT_EQ(window->nle_max_ini_guess, 5);

    // The third row f(y) makes two implicit equations, so the single-equation range no longer
    // applies.
    put_rows({{"f(x) = x - c", "1"}, {"c = 4", "n.a."}, {"f(y) = y - x", "1"}});
    EXPECT_FALSE(range_controls_shown());
    EXPECT_FALSE(window->chkGraph->isChecked());
    EXPECT_EQ(window->txtnle_min_ini_guess->text(), "");
    EXPECT_EQ(window->txtnle_max_ini_guess->text(), "");
    EXPECT_FALSE(window->problem_saved());  // emptying the bounds is a change
    // The light stays green: with two implicit equations the empty bounds are no longer needed.
    EXPECT_EQ(window->traffic_light(), "traffic_green");
}

// With one implicit equation and empty bounds, the variable list ends with one warning for each
// empty bound.
TEST_F(NleAnalysisTest, VariableListOfASingleEquationProblem)
{
    put_rows({{"f(x1) = x1 - k", "1"}, {"k = 2", "n.a."}});
    // show_all_vars returns an RTF fragment; the explicit heading keeps a blank inside its braces,
    // unlike the implicit one.
    EXPECT_EQ(window->show_all_vars(),
              R"({\cf1\b Implicit variables} (1)\par x1\par \par )"
              R"({\cf1\b Explicit variables } (1)\par k\par \par )"
              R"({\cf7{\b Warning:} Lower boundary guess for NLE is empty.}\par )"
              R"({\cf7{\b Warning:} Upper boundary guess for NLE is empty.}\par )");

    // The button shows the shared message window, titled for NLE, holding the same fragment
    // wrapped as a full RTF document.
    window->cmdShowallvars_Click();
    kes::frmMsg& list = kes::frmMsg::instance();
    EXPECT_EQ(list.windowTitle(), "NLE variables");
    EXPECT_EQ(list.txtMsg->rtf_text(), kes::rtf_document(window->show_all_vars()));
    // Dismissing through the OK handler keeps the shared message window from carrying over into
    // other tests.
    list.cmdOK_Click();
}

// Duplicate, undefined and too-many-equations warnings, and equal bounds, each add lines to the
// variable list.
TEST_F(NleAnalysisTest, VariableListWarnings)
{
    // Each case gives rows and bounds, then the exact RTF list expected.
    const struct {
        const char* name;
        std::initializer_list<Row> rows;
        const char* lower;
        const char* upper;
        const char* list;
    } cases[] = {
        {"empty problem", {}, "", "",
         R"({\cf1\b Implicit variables} (0)\par \par {\cf1\b Explicit variables } (0)\par \par )"},
        {"explicit twice", {{"y = 1", "n.a."}, {"y = 2", "n.a."}}, "", "",
         R"({\cf1\b Implicit variables} (0)\par \par {\cf1\b Explicit variables } (2)\par y, y\par \par )"
         R"({\cf7{\b Warning:} Duplicate explicit variable/s exist/s.}\par )"
         R"({\cf7{\b Warning:} More equations than variables exist.}\par )"},
        {"single with undefined and equal bounds", {{"f(x) = x - u", "1"}}, "2", "2",
         R"({\cf1\b Implicit variables} (1)\par x\par \par {\cf1\b Explicit variables } (0)\par \par )"
         R"({\b\cf1 Undefined variables} (1)\par u\par \par )"
         R"({\cf7{\b Warning:} Upper boundary guess is equal to Lower boundary guess.}\par )"
         R"({\cf7{\b Warning:} Undefined variable/s exist.}\par )"},
        {"implicit twice, names escaped", {{"f(x) = x", "1"}, {"f(x) = 2", "1"}, {"f({a}) = 1", "1"}}, "", "",
         R"({\cf1\b Implicit variables} (3)\par x, x, \{a\}\par \par {\cf1\b Explicit variables } (0)\par \par )"
         R"({\cf7{\b Warning:} Duplicate implicit variable/s exist/s.}\par )"
         R"({\cf7{\b Warning:} More equations than variables exist.}\par )"},
    };
    // Names are listed in row order with duplicates kept; RTF braces in a name such as {a} come
    // out escaped as \{a\}.
    for (const auto& c : cases) {
        window->clear_roots_grid();
        put_rows(c.rows, c.lower, c.upper);
        EXPECT_EQ(window->show_all_vars(), c.list) << c.name;
    }
}

}  // namespace
