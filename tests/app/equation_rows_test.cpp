#include "app/EquationRows.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(EquationRows, RowsSplitIntoKindNameIndependentAndRightHandSide)
{
    using Kind = kes::EquationRowKind;
    struct Case {
        const char* row;
        Kind kind;
        const char* name;
        const char* independent;
        const char* rhs;
    };
    const Case cases[] = {
        {"f(x1) = x1 ^ 2 - c", Kind::Implicit, "x1", "", "x1 ^ 2 - c"},
        {"f( x ) =  a = b", Kind::Implicit, "x", "", "a = b"},  // the first "=" splits
        {"d(y)/d(t) = -k*y", Kind::Differential, "y", "t", "-k*y"},
        {"d(Ca)/d( time ) = 1", Kind::Differential, "Ca", "time", "1"},
        {"k = 0.5", Kind::Explicit, "k", "", "0.5"},
        {"  midtm = x1  ", Kind::Explicit, "midtm", "", "x1"},
        {"D(y)/d(t) = 1", Kind::Explicit, "D(y)/d(t)", "", "1"},  // exact case: not differential
        {"f(x = 1", Kind::Implicit, "", "", "1"},                  // no ")": no name
        {"k", Kind::Explicit, "k", "", ""},                        // no "="
        {"", Kind::Empty, "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kes::equation_row_kind(c.row), c.kind) << c.row;
        EXPECT_EQ(kes::defined_variable(c.row), c.name) << c.row;
        EXPECT_EQ(kes::right_hand_side(c.row), c.rhs) << c.row;
        if (c.kind == Kind::Explicit) {
            EXPECT_EQ(kes::left_hand_side(c.row), c.name) << c.row;
        }
        if (c.kind == Kind::Differential) {
            EXPECT_EQ(kes::independent_variable(c.row), c.independent) << c.row;
        }
    }
}

TEST(EquationRows, BuiltRowsSplitBackIntoTheirParts)
{
    const QString implicit = kes::implicit_equation_row("x", "x^2 - 4");
    const QString differential = kes::differential_equation_row("y", "t", "-y");
    const QString explicit_row = kes::explicit_equation_row("k", "2*a");
    EXPECT_EQ(implicit, "f(x) = x^2 - 4");
    EXPECT_EQ(differential, "d(y)/d(t) = -y");
    EXPECT_EQ(explicit_row, "k = 2*a");
    EXPECT_EQ(kes::independent_variable(differential), "t");
    EXPECT_EQ(kes::defined_variable(explicit_row), "k");
    EXPECT_EQ(kes::left_hand_side(differential), "d(y)/d(t)");  // the whole side, any kind
}

TEST(EquationRows, ValueLinesFindTheirRowsByNameElseByPlace)
{
    const struct {
        const char* what;
        QStringList rows;
        QStringList lines;
        std::vector<int> targets;
    } cases[] = {
        {"in order", {"x", "y"}, {"x", "y"}, {0, 1}},
        {"in another order", {"x", "y", "z"}, {"z", "x", "y"}, {2, 0, 1}},
        {"a name twice goes to each of its rows in turn", {"a", "a"}, {"a", "a"}, {0, 1}},
        {"no name or an unknown one: its own place, or the first row left", {"x", "y", "z"}, {"z", "", "q"}, {2, 1, 0}},
        {"lines beyond the rows fit none", {"x"}, {"x", "y"}, {0, -1}},
        {"a row a later line names is kept for that line", {"x", "y"}, {"q", "x"}, {1, 0}},
        {"a name given twice takes one row, the other line its place", {"x", "y"}, {"x", "x"}, {0, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(kes::rows_of_value_lines(c.rows, c.lines), c.targets) << c.what;
}

// A start value reads only when the whole text is one number Solve can hold; the refusal names
// the value and says whether it is no number or too large a one.
TEST(EquationRows, StartValuesReadAsWholeNumbersWithinRange)
{
    const struct {
        const char* text;
        std::optional<double> value;
        const char* fault;  // of a text that does not read
    } cases[] = {
        {"2.5", 2.5, ""},
        {"  -1.5e-3 ", -0.0015, ""},
        {"1e-999", 0.0, ""},  // too small to represent: 0
        {"1.7976931348623157e308", 1.7976931348623157e308, ""},
        {"1e999", std::nullopt, "<1e999> is beyond the range of numbers."},
        {"-2e400", std::nullopt, "<-2e400> is beyond the range of numbers."},
        {" abc ", std::nullopt, "<abc> is not a valid number."},
        {"12abc", std::nullopt, "<12abc> is not a valid number."},
        {"1 2", std::nullopt, "<1 2> is not a valid number."},
        {"", std::nullopt, "<> is not a valid number."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kes::start_value_number(c.text), c.value) << c.text;
        if (!c.value) {
            EXPECT_EQ(kes::number_fault(c.text), c.fault) << c.text;
        }
    }
    EXPECT_EQ(kes::equation_initial_value_refusal("3", "y", "1e999"),
              "Error in Equation 3.\rInitialization value for <y> must be a valid number.\r"
              "<1e999> is beyond the range of numbers.");
    EXPECT_EQ(kes::field_number_refusal("Bound is not a number.", "x"), "Bound is not a number.\r<x> is not a valid number.");
    EXPECT_EQ(kes::field_number_refusal("Bound is not a number.", " "), "Bound is not a number.");
}

}  // namespace
