#include "deq/DeqAnalysis.h"

#include <gtest/gtest.h>

namespace {

kes::DeqProblemText problem(const QStringList& rows, const QString& indep = QStringLiteral("t"),
                            const QString& initial = QStringLiteral("0"), const QString& final = QStringLiteral("10"))
{
    return {rows, indep, initial, final, {}};
}

TEST(DeqAnalysis, LightAndThirdPanelFollowTheFirstRuleThatApplies)
{
    struct Case {
        const char* what;
        kes::DeqProblemText problem;
        bool green;
        const char* panel3;
    };
    const QString decay = QStringLiteral("d(y)/d(t) = -k*y");
    const QString k = QStringLiteral("k = 0.5");
    const Case cases[] = {
        {"empty problem", problem({}, "t", "", ""), false, ""},
        {"complete", problem({decay, k}), true, ""},
        {"final equal to initial", problem({decay, k}, "t", "0", "0"), false,
         "Warning: Final value of the integration variable must be greater than the initial value"},
        {"initial empty", problem({decay, k}, "t", "", "10"), false,
         "Warning: Initial integration value is empty or is not numeric"},
        {"final not numeric", problem({decay, k}, "t", "0", "10s"), false,
         "Warning: Final integration value is empty or is not numeric"},
        {"one undefined", problem({decay}), false, "Undefined Variable: k "},
        {"undefined in order of first use", problem({decay, "d(z)/d(t) = a*z"}), false, "Undefined Variables: k, a "},
        {"defined twice", problem({"d(y)/d(t) = 1", "y = 2"}), false, "Variable defined more than once: y "},
        {"two defined twice", problem({"a = 1", "b = 2", "a = 3", "b = 4"}), false,
         "Variables defined more than once: a, b "},
        {"function names are no variables", problem({"d(y)/d(t) = exp2(t) + cbrt(y)"}), true, ""},
        {"function names keep their case", problem({"d(y)/d(t) = SIN(t)"}), false, "Undefined Variable: SIN "},
        {"independent variable integrated", problem({"d(y)/d(t) = 1"}, "y"), false,
         "Warning: Independent variable symbol is also defined as an implicit variable"},
        {"independent variable explicit", problem({"k = 1"}, "k"), false,
         "Warning: Independent variable symbol is also defined as an explicit variable"},
        {"independent variable with a blank", problem({decay, k}, " t"), false,
         "Warning: Independent variable symbol is not a valid variable name"},
        {"independent variable empty", problem({"d(y)/d(t) = -y"}, ""), false, ""},
        {"rows after an empty row take no part", problem({decay, "", k}), false, "Undefined Variable: k "},
        {"invalid explicit name", problem({"d(y)/d(t) = -y", "2k = 5"}), false, ""},
        {"explicit rows only", problem({"a = 1"}), true, ""},
        {"conditions and comparisons", problem({"d(y)/d(t) = if (t>1) and (y<2) then (1) else (0)"}), true, ""},
        // A row no editor writes: its variable cannot be read, so the names fall short.
        {"differential row without a closing parenthesis", problem({"d(y/d(t = 1", k}), false, ""},
    };
    for (const Case& c : cases) {
        const kes::DeqAnalysis a = kes::analyse_deq_problem(c.problem);
        EXPECT_EQ(a.solvable, c.green) << c.what;
        EXPECT_EQ(a.panel3, QString::fromUtf8(c.panel3)) << c.what;
    }
}

TEST(DeqAnalysis, CountsNamesAndTotalOfAProblem)
{
    const kes::DeqAnalysis a =
        kes::analyse_deq_problem(problem({"d(y)/d(t) = -k*y", "d(z)/d(t) = y", "k = 2*c", "c = 1"}));
    EXPECT_EQ(a.differential_count, 2);
    EXPECT_EQ(a.explicit_count, 2);
    EXPECT_EQ(a.differential_names, QStringList({"y", "z"}));
    EXPECT_EQ(a.explicit_names, QStringList({"k", "c"}));
    EXPECT_EQ(a.total, 5);
    EXPECT_TRUE(a.undefined_names.isEmpty());
    EXPECT_TRUE(a.solvable);
}

TEST(DeqAnalysis, AnExplicitRowWithoutEqualsSignDefinesItsWholeText)
{
    const kes::DeqAnalysis a = kes::analyse_deq_problem(problem({"d(y)/d(t) = -y", "k"}));
    EXPECT_EQ(a.explicit_names, QStringList({"k"}));
    EXPECT_EQ(a.total, 3);
}

TEST(DeqAnalysis, ListingNamesEverySectionAndWarning)
{
    const kes::DeqProblemText text = problem({"d(y)/d(t) = 1", "y = 2"});
    const QString listing = kes::deq_variable_listing(text, kes::analyse_deq_problem(text));
    EXPECT_EQ(listing, QStringLiteral("{\\b\\cf1 Differential variables} (1)\\par y\\par \\par "
                                      "{\\b\\cf1 Explicit variables} (1)\\par y\\par \\par "
                                      "{\\b\\cf1 Multiply defined variables} (1)\\par y\\par \\par "
                                      "{\\b\\cf1 Independent variable} = t\\par \\par "
                                      "{\\cf7{\\b Warning:} Duplicate explicit variable/s exist/s.}\\par "
                                      "{\\cf7{\\b Warning:} Multiply defined variable/s exist.}\\par "));

    // Nothing entered: empty sections, and the interval warnings even for two empty boxes.
    const kes::DeqProblemText empty = problem({}, "", "", "");
    EXPECT_EQ(kes::deq_variable_listing(empty, kes::analyse_deq_problem(empty)),
              QStringLiteral("{\\b\\cf1 Differential variables} (0)\\par \\par "
                             "{\\b\\cf1 Explicit variables} (0)\\par \\par "
                             "{\\b\\cf1 Independent variable} = \\par \\par "
                             "{\\cf7{\\b Warning:} Independent variable field empty}\\par "
                             "{\\cf7{\\b Warning:} Independent variable field '' contains invalid variable name}\\par "
                             "{\\cf7{\\b Warning:} Initial integration data variable is empty or is not numeric}\\par "
                             "{\\cf7{\\b Warning:} Final integration data variable is empty or is not numeric}\\par "
                             "{\\cf7{\\b Warning:} Final value of the integration variable must be greater than the "
                             "initial value.}\\par "));
}

TEST(DeqAnalysis, ListingWarnsOfUndefinedNamesAndMoreEquationsThanVariables)
{
    const kes::DeqProblemText text = problem({"d(y)/d(t) = -k*y", "2k = 5"});
    const QString listing = kes::deq_variable_listing(text, kes::analyse_deq_problem(text));
    EXPECT_TRUE(listing.contains("{\\b\\cf1 Undefined variables} (1)\\par k\\par \\par ")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("Duplicate explicit variable/s exist/s.")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("Undefined variable/s exist.")) << listing.toStdString();
    EXPECT_FALSE(listing.contains("Duplicate implicit")) << listing.toStdString();
    EXPECT_FALSE(listing.contains("More equations than variables")) << listing.toStdString();

    // Three rows define one name: two equations more than variables.
    const kes::DeqProblemText three = problem({"y = 1", "y = 2", "y = 3"});
    EXPECT_TRUE(kes::deq_variable_listing(three, kes::analyse_deq_problem(three))
                    .contains("{\\cf7{\\b Warning:} More equations than variables exist.}\\par "));
}

TEST(DeqAnalysis, ListingEscapesWhatTheUserTyped)
{
    // Braces or a backslash in a name or in the independent-variable box cannot open, close or
    // command anything in the message window's document.
    const kes::DeqProblemText text = problem({"d(y})/d(t) = 1", "a\\par = 2"}, "t{", "0", "1");
    const QString listing = kes::deq_variable_listing(text, kes::analyse_deq_problem(text));
    EXPECT_TRUE(listing.contains("y\\}\\par ")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("a\\\\par\\par ")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("{\\b\\cf1 Independent variable} = t\\{\\par ")) << listing.toStdString();
}

}  // namespace
