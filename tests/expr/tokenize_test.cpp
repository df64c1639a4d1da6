/*
 * Checks the tokenizer and the name helpers against tables of expected results. A call to tokenize
 * fills a TokenList from element 1 onward, leaves element 0 unused and sets the global
 * token_count. The parameterised cases pin the text and the kind number of each token: in these
 * cases 0 is an operator or bracket, 1 a name, 2 a number, 3 and or or, and 4 if, then or else.
 * collect_var_names reads the global token_list, so tokenize must fill that list first.
 * replace_name_tokens renames whole name tokens only.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "expr/basParse.h"

namespace {

using kes::ParseToken;
using kes::TokenList;

// One input text and the tokens it must give, in order, each as its text and its kind number.
struct TokenCase {
    std::string text;
    std::vector<std::pair<std::string, int>> tokens;  // text and kind
};

// GoogleTest calls this to show a failing parameter by its quoted text instead of by its raw
// bytes.
void PrintTo(const TokenCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class TokenizeCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizeCases, GivesTextsAndKinds)
{
    const TokenCase& c = GetParam();
    TokenList tokens;
    kes::tokenize(c.text, tokens);
    const int n = static_cast<int>(c.tokens.size());
    // token_count is a global that tokenize sets. The list holds one more element than the token
    // count because element 0 is never a token, which is why the loop below runs from 1 to n.
    ASSERT_EQ(kes::token_count, n);
    ASSERT_EQ(static_cast<int>(tokens.size()), n + 1);
    for (int k = 1; k <= n; ++k) {
        EXPECT_EQ(tokens[k].text, c.tokens[k - 1].first) << "token " << k;
        EXPECT_EQ(tokens[k].token_type, c.tokens[k - 1].second) << "token " << k;
    }
}

// The expectations pin several edge cases. "2x" is one name, not a number and a name. "1.2.3" and
// "1e400" are kind 1, not numbers. A tab inside "x\ty" does not split it. "> =" with a blank
// between is fused into one ">=". A run such as "===" is split greedily into "==" and "=".
INSTANTIATE_TEST_SUITE_P(
    Tokenizer, TokenizeCases,
    ::testing::Values(
        TokenCase{"a+b*c", {{"a", 1}, {"+", 0}, {"b", 1}, {"*", 0}, {"c", 1}}},
        TokenCase{"x >= -1.5e-3", {{"x", 1}, {">=", 0}, {"-", 0}, {"1.5e-3", 2}}},
        TokenCase{"2E+4-.5", {{"2E+4", 2}, {"-", 0}, {".5", 2}}},
        TokenCase{"IF (x > 0) Then (1) ELSE (2)",
                  {{"IF", 4}, {"(", 0}, {"x", 1}, {">", 0}, {"0", 2}, {")", 0}, {"Then", 4}, {"(", 0},
                   {"1", 2}, {")", 0}, {"ELSE", 4}, {"(", 0}, {"2", 2}, {")", 0}}},
        TokenCase{"a or b AND c", {{"a", 1}, {"or", 3}, {"b", 1}, {"AND", 3}, {"c", 1}}},
        TokenCase{"  alpha    beta  ", {{"alpha", 1}, {"beta", 1}}},
        TokenCase{"2x", {{"2x", 1}}},
        TokenCase{"2 x", {{"2", 2}, {"x", 1}}},
        // the exponent rule looks at the characters, so a glued exponent stays one word
        TokenCase{"x1e-3", {{"x1e-3", 1}}},
        TokenCase{"1e-x", {{"1e", 1}, {"-", 0}, {"x", 1}}},
        TokenCase{"1.2.3+1e400", {{"1.2.3", 1}, {"+", 0}, {"1e400", 1}}},
        TokenCase{"x\ty", {{"x\ty", 1}}},
        TokenCase{"a > = b", {{"a", 1}, {">=", 0}, {"b", 1}}},
        TokenCase{"a = b", {{"a", 1}, {"=", 0}, {"b", 1}}},
        TokenCase{"a>==b", {{"a", 1}, {">=", 0}, {"=", 0}, {"b", 1}}},
        TokenCase{"===", {{"==", 0}, {"=", 0}}},
        TokenCase{"<>><=<=>", {{"<>", 0}, {"><", 0}, {"=<", 0}, {"=>", 0}}},
        TokenCase{"sin(x)^2", {{"sin", 1}, {"(", 0}, {"x", 1}, {")", 0}, {"^", 0}, {"2", 2}}}));

// Empty or blank text gives a token_count of 0 and resizes the list to two elements, whatever size
// it had before (5 here), with element 1 empty and of kind 0.
TEST(Tokenizer, TextWithoutTokensKeepsOneEmptyElement)
{
    for (const std::string text : {"", "    "}) {
        TokenList tokens(5);
        kes::tokenize(text, tokens);
        EXPECT_EQ(kes::token_count, 0);
        ASSERT_EQ(tokens.size(), 2u);
        EXPECT_EQ(tokens[1].text, "");
        EXPECT_EQ(tokens[1].token_type, 0);
    }
}

// Only an exact, whole entry of the function table matches. Another case ("Sin"), a prefix ("arc",
// "s"), a part ("in") or a trailing blank ("sinh ") is refused.
TEST(Names, FunctionNamesAreWholeEntriesWithExactCase)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"sin", true},  {"arcsinh", true}, {"srq", true}, {"psi", true},  {"sqr", true},
        {"Sin", false}, {"s", false},      {"in", false}, {"", false},    {"arc", false},
        {"x", false},   {"sinh ", false},
    };
    for (const auto& [word, expected] : cases) {
        EXPECT_EQ(kes::is_function_name(word), expected) << '"' << word << '"';
    }
}

// In these cases a valid name starts with an ASCII letter and goes on with letters, digits or
// underscores. A leading digit or underscore, a dot, a blank, a minus or non-ASCII letters are
// refused.
TEST(Names, ValidVariableNames)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"x1", true},  {"T_in", true}, {"Cp", true},  {"a_1", true},  {"Z", true},
        {"", false},   {"1x", false},  {"_a", false}, {"x.y", false}, {"a b", false},
        {"x-1", false}, {"\xC3\xA9t\xC3\xA9", false},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(kes::is_valid_variable_name(name), expected) << '"' << name << '"';
    }
}

// Uses the token_list just filled by tokenize. "sin" is left out as a function name, x is kept
// once, and y and Y are distinct. Names are written from index 1, index 0 keeps "old", and the
// array is resized to count + 1.
TEST(Names, CollectVarNamesInOrderOfFirstAppearance)
{
    kes::tokenize("sin(x) + x*y - Y", kes::token_list);
    std::vector<std::string> names(10, "old");
    int count = -1;
    kes::collect_var_names(names, count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(names, (std::vector<std::string>{"old", "x", "y", "Y"}));
}

// With no variable names the count is 0 and the array is left alone, size and contents, instead of
// being resized to a single element.
TEST(Names, CollectVarNamesWithoutNamesLeavesTheArray)
{
    kes::tokenize("sqrt(2) + 1", kes::token_list);
    std::vector<std::string> names = {"", "kept"};
    int count = -1;
    kes::collect_var_names(names, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"", "kept"}));
}

}  // namespace

namespace {

// A variable's new name replaces the tokens that are its name, wherever the tokenizer would find
// them (beside blanks, operators and comparisons), and nothing inside a longer name or a number.
TEST(Names, ReplaceNameTokensTakesWholeTokensOnly)
{
    // Each case renames C01 to time. Longer names that contain C01 (C010, C01x, xC01, C01_2) and
    // the digits of numbers stay as they are.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"y = a*exp(b*C01) + C010 + C01x", "y = a*exp(b*time) + C010 + C01x"},
        {"C01", "time"},
        {"if (C01>1) then (C01) else (2*C01^2)", "if (time>1) then (time) else (2*time^2)"},
        {"  C01  -C01", "  time  -time"},
        {"2e-3*C01 + 1.5E+2", "2e-3*time + 1.5E+2"},
        {"xC01 + C01_2 + aC01", "xC01 + C01_2 + aC01"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kes::replace_name_tokens(c.text, "C01", "time"), c.expected) << c.text;
    // A number's exponent is no name: renaming e leaves 1e-3 alone.
    EXPECT_EQ(kes::replace_name_tokens("1e-3 + e", "e", "E0"), "1e-3 + E0");
    // An empty old name matches nothing, so the text comes back unchanged.
    EXPECT_EQ(kes::replace_name_tokens("a + b", "", "c"), "a + b");
}

}  // namespace
