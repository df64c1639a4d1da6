/*
 * Tests the analysis of an optimisation problem. Grid rows are built from plain texts and given to
 * opt_problem_rows, and the result goes to analyse_opt_problem with a target text. The tests then
 * check the name sets, completeness, the three status panels, the failure texts, the variables
 * summary, and the per-row refusal check that refuse_opt_equation makes when a row is edited.
 * Every expected text is compared in full or by a fixed prefix or suffix, so any change in wording
 * shows up here.
 */
#include "opt/OptAnalysis.h"

#include "app/EquationRows.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using kes::OptAnalysis;
using kes::OptGridRow;

// Grid rows numbered from 1.
std::vector<OptGridRow> rows_of(const QStringList& texts)
{
    // The row number is stored as text counting from 1, so the first text becomes row "1". The
    // third member is left value-initialised.
    std::vector<OptGridRow> rows;
    for (int i = 0; i < texts.size(); ++i) rows.push_back({QString::number(i + 1), texts[i], {}});
    return rows;
}

// Runs the row texts through opt_problem_rows before analysis, so every case tests the two calls
// together.
OptAnalysis analyse(const QStringList& texts, const QString& target)
{
    return kes::analyse_opt_problem(kes::opt_problem_rows(rows_of(texts)), target);
}

TEST(OptAnalysis, SetsPanelsAndCompletenessFollowTheRows)
{
    // The expected sets are ordered lists, and EXPECT_EQ on QStringList compares order too. So
    // each case fixes the order in which names are met, not just which names appear.
    struct Case {
        const char* what;
        QStringList rows;
        QString target;
        QStringList initialised, explicit_names, target_names, undefined;
        bool complete;
        QString panel3;
    };
    const Case cases[] = {
        {"sample problem 1", {"h = 3012.5", "x(0) = 2", "y(0) = 32", "z(0) = -12"},
         "(x-1.124)^2 + (y-2.033)^2 + (z+3.40192)^2 - h", {"x", "y", "z"}, {"h"}, {"x", "y", "z", "h"}, {}, true, ""},
        {"one undefined", {"x(0) = 1"}, "2*x + y", {"x"}, {}, {"x", "y"}, {"y"}, false, "Undefined Variable: y"},
        // Right-hand sides row by row first, then the target.
        {"two undefined in order of meeting", {"c = b + 1", "x(0) = 1"}, "x + a + c", {"x"}, {"c"}, {"x", "a", "c"},
         {"b", "a"}, false, "Undefined Variables: b, a"},
        {"no variables at all", {}, "3+4", {}, {}, {}, {}, false, "No Variables entered."},
        // Without a decision variable there is nothing to minimise over: the row that was
        // probably meant as one is shown rewritten.
        {"an initial value written as an equation", {"x = -1.2"}, "(x - 1)^2", {}, {"x"}, {"x"}, {}, false,
         "No initial value: write it as x(0) = -1.2"},
        {"constants only", {"a = 2*3", "b = 1E3"}, "a + b", {}, {"a", "b"}, {"a", "b"}, {}, false,
         "No initial value: write it as b(0) = 1E3"},
        {"no constant to rewrite", {"a = 2*3"}, "a", {}, {"a"}, {"a"}, {}, false,
         "No initial value: write each variable to vary as name(0) = value"},
        {"initialised and explicit at once", {"x(0) = 1", "x = 2"}, "x", {"x"}, {"x"}, {"x"}, {}, false, ""},
        {"letter case tells names apart", {"x(0) = 1"}, "X + x", {"x"}, {}, {"X", "x"}, {"X"}, false,
         "Undefined Variable: X"},
        {"blanks inside a name's row", {" x (0) = 1"}, "x", {"x"}, {}, {"x"}, {}, true, ""},
        // A row emptied in the middle ends nothing: the rows below it still define their variables.
        {"an emptied row between two rows", {"x(0) = 1", "", "y = 2"}, "x + y", {"x"}, {"y"}, {"x", "y"}, {}, true,
         ""},
        // A row without "=" (from a file or a paste) defines and uses nothing.
        {"a row without = is passed over", {"x(0) = 1", "stray text"}, "x", {"x"}, {}, {"x"}, {}, true, ""},
        // The target keeps its inner blanks: a conditional parses, "or" stays an operator.
        {"conditional target", {"x(0) = 1", "y(0) = 2"}, "if x > 1 then x else y", {"x", "y"}, {}, {"x", "y"}, {},
         true, ""},
        {"or between two names", {"a(0) = 1", "b(0) = 0"}, "(a or b) + a^2", {"a", "b"}, {}, {"a", "b"}, {}, true,
         ""},
        // A comparison inside the target, in a condition or as an explicit value stays valid.
        {"comparisons inside", {"x(0) = 1", "p = x > 2"}, "(x > 1)*(x - 1)^2 + p + x^2", {"x"}, {"p"}, {"x", "p"}, {},
         true, ""},
    };
    // Every case is checked against every field of the analysis and against all three panels.
    for (const Case& c : cases) {
        const OptAnalysis a = analyse(c.rows, c.target);
        // ASSERT_TRUE ends the whole test at the first unchecked case, so the cases after it are
        // not run. The failure text is printed to show why the case did not pass.
        ASSERT_TRUE(a.checked) << c.what << ": " << a.failure.toStdString();
        EXPECT_EQ(a.initialised, c.initialised) << c.what;
        EXPECT_EQ(a.explicit_names, c.explicit_names) << c.what;
        EXPECT_EQ(a.target_names, c.target_names) << c.what;
        EXPECT_EQ(a.undefined, c.undefined) << c.what;
        EXPECT_EQ(a.complete, c.complete) << c.what;
        // Panels 1 and 2 are built from counts and keep a trailing blank. For "sample problem 1"
        // that gives "Initialized Target Variables: 3 " and "Auxiliary Equations: 1 ".
        EXPECT_EQ(kes::opt_status_panel(a, 1), QStringLiteral("Initialized Target Variables: %1 ").arg(c.initialised.size()))
            << c.what;
        EXPECT_EQ(kes::opt_status_panel(a, 2), QStringLiteral("Auxiliary Equations: %1 ").arg(c.explicit_names.size()))
            << c.what;
        // Panel 3 is compared whole. It can be empty even when complete is false, as the
        // "initialised and explicit at once" case shows.
        EXPECT_EQ(kes::opt_status_panel(a, 3), c.panel3) << c.what;
    }
}

TEST(OptAnalysis, ASyntaxErrorEndsTheAnalysisWithItsBoxText)
{
    // Rows 2 and 3 are both malformed, yet the failure names equation 2. Only the first error met
    // is reported.
    const OptAnalysis in_row = analyse({"x(0) = 1", "y = 2 +* x", "z = (("}, "x + y");
    EXPECT_FALSE(in_row.checked);
    EXPECT_TRUE(in_row.failure.startsWith("Error in Equation 2.\rSyntax Error: ")) << in_row.failure.toStdString();
    // Row 1 is valid, but no partial result is kept once the analysis fails.
    EXPECT_TRUE(in_row.initialised.isEmpty());

    const OptAnalysis in_target = analyse({"x(0) = 1"}, "x +");
    EXPECT_FALSE(in_target.checked);
    EXPECT_TRUE(in_target.failure.startsWith("Target Function Error.\rSyntax Error: "))
        << in_target.failure.toStdString();

    // A row from a file holding its equation twice is told of as its editor tells of it.
    const OptAnalysis twice = analyse({"x(0) = 1", "w = w = 2*x"}, "x + w");
    EXPECT_FALSE(twice.checked);
    // The expected text is built from explicit_value_fault itself, so this line follows that
    // function. The endsWith check below pins the suggested rewrite on its own.
    EXPECT_EQ(twice.failure, "Error in Equation 2.\r" + kes::explicit_value_fault("w", "w = 2*x"));
    EXPECT_TRUE(twice.failure.endsWith("Write w = 2*x")) << twice.failure.toStdString();

    // An empty target never passes, so the window keeps what it showed before.
    EXPECT_FALSE(analyse({"x(0) = 1"}, "  ").checked);
}

TEST(OptAnalysis, ATargetWrittenAsAComparisonOrAnEquationIsRefusedWithTheFormToWrite)
{
    // Both strings are shared tails. Each expected message is "The target, " followed by the
    // target text, then one_or_zero, then either the rewrite or the quantity sentence.
    const QString one_or_zero =
        ", is a comparison: it is 1 where it holds and 0 where it does not, so it has no minimum to find. ";
    const QString quantity = "The target is the quantity to minimise, without a comparison at its top (inside it one "
                             "may stand, as in (x > 3)*(x - 3)^2, a penalty for x above 3).";
    const struct {
        const char* what;
        QString target;
        QString failure;
    } cases[] = {
        {"==", "x^2 == 4",
         "The target, x^2 == 4" + one_or_zero + "The target is the expression to minimise: to make x^2 equal 4, minimise "
                                               "(x^2 - 4)^2"},
        {"=", "x^2 = 4 + y",
         "Syntax Error: '=' cannot stand in the target, the expression to minimise: to make x^2 equal 4 + y, minimise "
         "(x^2 - (4 + y))^2"},
        {"a name for the target", "f = (x - 1)^2 + y^2",
         "Syntax Error: '=' cannot stand in the target: it is the expression to minimise alone. Write (x - 1)^2 + y^2"},
        {"<", "x < 3", "The target, x < 3" + one_or_zero + quantity},
        {"or", "x or y", "The target, x or y" + one_or_zero + quantity},
    };
    for (const auto& c : cases) {
        // x and y are initialised in every case, so the failure can only come from the form of the
        // target.
        const OptAnalysis a = analyse({"x(0) = 1", "y(0) = 2"}, c.target);
        EXPECT_FALSE(a.checked) << c.what;
        // Every refusal of the target carries the "Target Function Error.\r" prefix ahead of its
        // reason.
        EXPECT_EQ(a.failure, "Target Function Error.\r" + c.failure) << c.what;
    }
}

TEST(OptAnalysis, TheSummaryListsEverySetAndWarnsOfUndefinedNames)
{
    // Each section is a heading, then the names joined by ", " after a two-space indent, each line
    // ending in "\r\n". Here h is both a target name and explicit, so it is listed in both
    // sections.
    EXPECT_EQ(kes::opt_variables_summary(analyse({"h = 3012.5", "x(0) = 2", "y(0) = 32"}, "(x-1)^2 + y - h")),
              "Initialized variables:\r\n  x, y\r\n"
              "Target Function variables:\r\n  x, y, h\r\n"
              "Explicit variables:\r\n  h\r\n"
              "\r\nAll the variables have been properly initialized.\r\n");
    // The explicit section is kept even when empty, leaving a line that holds only the indent.
    // With undefined names, a "Not Initialized" section and a warning follow.
    EXPECT_EQ(kes::opt_variables_summary(analyse({"x(0) = 1"}, "2*x + y")),
              "Initialized variables:\r\n  x\r\n"
              "Target Function variables:\r\n  x, y\r\n"
              "Explicit variables:\r\n  \r\n"
              "Not Initialized variables:\r\n  y\r\n\r\n"
              "Warning: Undefined variables exist.");
    // With nothing initialised, the summary ends with the same rewrite hint that panel 3 shows.
    EXPECT_EQ(kes::opt_variables_summary(analyse({"x = -1.2"}, "(x - 1)^2")),
              "Initialized variables:\r\n  \r\n"
              "Target Function variables:\r\n  x\r\n"
              "Explicit variables:\r\n  x\r\n"
              "\r\nNo initial value: write it as x(0) = -1.2");
}

TEST(OptAnalysis, AnEditedRowIsRefusedWithItsReason)
{
    // The expected answer to a row with no "=": the two accepted forms, separated by "\r".
    const QString no_equals = "No \"=\" sign entered. \r"
                              "You must enter either an explicit equation or a variable initialization expression.\r"
                              "\r"
                              "<var name> = <math expression>\r"
                              "   OR \r"
                              "<var name>(0) = <initialization number>";
    // edit_row counts from 1, like the grid numbers. In "defined in another row", row 3 is edited
    // and x is found in row 1, so the message names equation 1. Editing x's own row, as in "its
    // own row is skipped", is accepted.
    struct Case {
        const char* what;
        QStringList grid;
        int edit_row;
        QString text;
        std::optional<QString> refusal;  // none: accepted
    };
    const Case cases[] = {
        {"no =", {}, 1, "x + 1", no_equals},
        {"defined in another row", {"x = 2", "y = 1"}, 3, "x(0) = 5",
         "The variable <x> has been already defined in equation 1."},
        {"its own row is skipped", {"x = 2", "y = 1"}, 1, "x = 7", std::nullopt},
        {"a leading blank is not part of the name", {"x = 2"}, 2, " x(0) = 5",
         "The variable <x> has been already defined in equation 1."},
        {"letter case tells names apart", {"x = 2"}, 2, "X = 3", std::nullopt},
        {"rows below an emptied one count", {"a = 1", "", "x = 2"}, 5, "x(0) = 1",
         "The variable <x> has been already defined in equation 3."},
        {"a row without = defines nothing", {"junk"}, 2, "junk = 1", std::nullopt},
        {"not a number", {}, 1, "x(0) = abc",
         "Initialization value for <x> must be a valid number.\r<abc> is not a valid number."},
        {"beyond the range of a double", {}, 1, "x(0) = 1e400",
         "Initialization value for <x> must be a valid number.\r<1e400> is beyond the range of numbers."},
        {"blanks inside a number are read as Solve reads them", {}, 1, "x(0) = - 2.5e-3", std::nullopt},
        // The editor takes every character: the name is checked here.
        {"a name that is no variable name", {}, 1, "2 y = 3", kes::variable_format_message("2 y")},
        {"a comma in a name", {}, 1, "a,b = 1", kes::variable_format_message("a,b")},
        {"a name of an initial value", {}, 1, "x!(0) = 1", kes::variable_format_message("x!")},
        {"a decimal comma", {}, 1, "x(0) = 3,5",
         "Initialization value for <x> must be a valid number.\r<3,5> is not a valid number. "
         "\"3,5\" has a decimal comma; numbers are written with a point: 3.5."},
        // The whole equation typed after the name gets the row to write, as the other windows'
        // editors answer it; the checker's "==" would make w read itself.
        {"the equation typed twice", {}, 1, "w = w = 2",
         "Syntax Error: '=' cannot stand in the value of w: the row already says that w equals its value. "
         "Write w = 2"},
        {"the advised == followed", {}, 1, " w = w == 2*x",
         "The value of w, w == 2*x, compares w with 2*x: it is 1 where they are equal and 0 elsewhere. "
         "Write w = 2*x"},
        {"two values compared in the value", {}, 1, "w = a == 2", std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<OptGridRow> grid;
        // The grid is built as rows_of builds it, then padded to 199 default rows. This lets
        // edit_row point past the given texts, such as row 5 in a three-row grid.
        for (int i = 0; i < c.grid.size(); ++i) grid.push_back({QString::number(i + 1), c.grid[i], {}});
        grid.resize(199);
        // std::nullopt stands for acceptance, and any text is the exact refusal shown.
        EXPECT_EQ(kes::refuse_opt_equation(c.text, grid, c.edit_row), c.refusal) << c.what;
    }

    // An explicit right-hand side gets the checker's own message.
    const std::optional<QString> syntax = kes::refuse_opt_equation("y = 2 +", std::vector<OptGridRow>(199), 1);
    // ASSERT_TRUE guards the dereference below, so the test stops instead of reading an empty
    // optional.
    ASSERT_TRUE(syntax);
    EXPECT_TRUE(syntax->startsWith("Syntax Error: ")) << syntax->toStdString();
}

}  // namespace
