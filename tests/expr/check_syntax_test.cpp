#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr/basParse.h"
#include "expr/clsParse.h"

namespace {

struct CheckCase {
    std::string text;
    std::string message;  // after "Syntax Error: "; empty when the text passes
};

std::string check(const std::string& text, const kes::clsParse& parser, bool check_defined)
{
    int count = -1;
    std::vector<std::string> names;
    bool ok = false;
    std::string message = "untouched";
    kes::check_syntax(text, count, names, ok, message, parser, check_defined);
    EXPECT_EQ(ok, message == "untouched") << text;
    return ok ? std::string() : message;
}

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class CheckSyntaxCases : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckSyntaxCases, FirstFailingTestGivesItsMessage)
{
    const CheckCase& c = GetParam();
    const kes::clsParse no_variables;
    const std::string expected = c.message.empty() ? "" : "Syntax Error: " + c.message;
    EXPECT_EQ(check(c.text, no_variables, false), expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Checker, CheckSyntaxCases,
    ::testing::Values(
        CheckCase{"x+y*2", ""},
        CheckCase{"-x+1", ""},
        CheckCase{"a*(-b)", ""},
        CheckCase{"x == 1", ""},
        CheckCase{"x > = 1", ""},
        CheckCase{"sqrt(x)^2 + sin(x)", ""},
        CheckCase{"if (p) then (q) else (r)", ""},
        CheckCase{"if (p) then if (q) then 1 else 2 else 3", ""},
        CheckCase{"if (p) then (1) else if (q) then 2 else 3", ""},
        CheckCase{"", "No expression entered."},
        CheckCase{"   ", "cannot begin with an operator (except -)"},
        CheckCase{"*x", "cannot begin with an operator (except -)"},
        CheckCase{")x", "cannot begin with an operator (except -)"},
        CheckCase{"and x", "cannot begin with a boolean operator"},
        CheckCase{"x#2", "invalid character '#'"},
        CheckCase{"x\t+ 1", "invalid character '\t'"},
        CheckCase{"x\xC2\xB2 + 1", "invalid character '\xC2\xB2'"},
        CheckCase{"(x)(y)", "missing operator between parentheses ') ('"},
        CheckCase{"sin()", "missing expression between parentheses '( )'"},
        CheckCase{"a*-b", "two operators in sequence not allowed; * -"},
        CheckCase{"x >= -1", "two operators in sequence not allowed; >= -"},
        CheckCase{"x or or y", "two boolean operators in sequence not allowed; or or"},
        CheckCase{"sin x", "missing operator between variables; sin x"},
        CheckCase{"(x)y", "function or variable name not allowed after closing parentheses; ) y"},
        CheckCase{"foo(x)", "unknown function 'foo'"},
        CheckCase{"SIN(x)", "unknown function 'SIN'"},
        CheckCase{"sqrt(x", "unequal number of parentheses. Too many '('"},
        CheckCase{"x)", "unequal number of parentheses. Too many ')'"},
        CheckCase{"2x + 1", "invalid number '2x'"},
        CheckCase{"x1e-3", "invalid number 'x1e-3'"},
        CheckCase{"sin+1", "missing '(' after a function or function name is used as a variable name.sin"},
        CheckCase{"x+sin", "missing '(' after a function or function name is used as a variable name.sin"},
        CheckCase{"2(x)", "missing operator; 2 ("},
        CheckCase{"(x)2", "missing operator; ) 2"},
        CheckCase{"2 x", "missing operator; 2 x"},
        CheckCase{"x 2", "missing operator; x 2"},
        CheckCase{"2 3", "missing operator; 2 3"},
        // each kind of pair is scanned over the whole list before the next kind
        CheckCase{"(x)2 + 3(y)", "missing operator; 3 ("},
        CheckCase{"x+", "extra operator at the end of the expression; +"},
        CheckCase{"x and", "extra operator at the end of the expression; and"},
        CheckCase{"if (x) then (1) else", "expression cannot end with 'else'"},
        CheckCase{"if (p) then (q)", "unequal number of 'then' and 'else' statements"},
        CheckCase{"if (p) else (q)", "unequal number of 'if' and 'then' statements"},
        CheckCase{"then (1) if (p) else (2)", "the 'then' verb must follow the 'if' verb"},
        CheckCase{"if then (1) else (2)", "no elements found between if/then verbs"},
        CheckCase{"if (p) then else (2)", "no elements found between then/else verbs"},
        CheckCase{"x = 1", "only '==' is valid for equation conditioning operator ('=' is invalid)"},
        CheckCase{"( )", "missing expression between parentheses '( )'"},
        CheckCase{"x*( )", "missing expression between parentheses '( )'"}));

// Every operator the parser splits at has an operand on each side within its part; anything the
// tests cannot name is refused by a trial parse, so a text that passes parses.
INSTANTIATE_TEST_SUITE_P(
    OperandsOfEveryOperator, CheckSyntaxCases,
    ::testing::Values(
        CheckCase{"x > 1 and -y < 2", ""},
        CheckCase{"if -x > 0 then -1 else (-2)", ""},
        CheckCase{"2 * if p then 1 else 0", ""},
        CheckCase{"+4", "cannot begin with an operator (except -)"},
        CheckCase{"x + (+4)", "cannot begin with an operator (except -)"},
        CheckCase{">x", "cannot begin with an operator (except -)"},
        CheckCase{"if >x then 1 else 2", "cannot begin with an operator (except -)"},
        CheckCase{"x and (or y)", "cannot begin with a boolean operator"},
        CheckCase{"x>", "extra operator at the end of the expression; >"},
        CheckCase{"x==", "extra operator at the end of the expression; =="},
        CheckCase{"if x<> then 1 else 2", "extra operator at the end of the expression; <>"},
        CheckCase{"x> and y", "extra operator at the end of the expression; >"},
        CheckCase{"sin(x*)", "extra operator at the end of the expression; *"},
        CheckCase{"x + if a > 1 then 2 else 3", "Expression could not be parsed."},
        CheckCase{"(x) if a then 1 else 2", "Expression could not be parsed."}));

// Keywords in any letter case pass the checker, and the parser then accepts what it passed.
INSTANTIATE_TEST_SUITE_P(
    KeywordCase, CheckSyntaxCases,
    ::testing::Values(
        CheckCase{"x AND y", ""},
        CheckCase{"x Or y", ""},
        CheckCase{"IF (p) THEN (q) ELSE (r)", ""},
        CheckCase{"If (p) Then If (q) Then 1 Else 2 Else 3", ""},
        CheckCase{"x OR OR y", "two boolean operators in sequence not allowed; OR OR"},
        CheckCase{"IF (p) ELSE (q) THEN (r)", "the 'then' verb must follow the 'if' verb"},
        CheckCase{"IF THEN (1) ELSE (2)", "no elements found between IF/THEN verbs"}));

TEST(CheckSyntax, WhatPassesAlsoParses)
{
    const kes::clsParse none;
    for (const std::string text : {"x AND y", "x Or y > 2", "IF (p) THEN (q) ELSE (r)",
                                   "If (p) Then If (q) Then 1 Else 2 Else 3"}) {
        ASSERT_EQ(check(text, none, false), "") << text;
        kes::TokenList tokens;
        kes::tokenize(text, tokens);
        kes::ParseTree tree;
        std::string error;
        kes::parse_tokens(1, tree, tokens, error);
        EXPECT_EQ(error, "") << text;
    }
}

TEST(CheckSyntax, DefinedVariables)
{
    kes::clsParse parser;
    parser.Add_new_var("a", 1);
    EXPECT_EQ(check("a+b", parser, true), "Syntax Error: variable name not defined 'b'");
    EXPECT_EQ(check("b+a", parser, true), "Syntax Error: variable name not defined 'b'");
    EXPECT_EQ(check("A+a", parser, true), "Syntax Error: variable name not defined 'A'");
    EXPECT_EQ(check("sin(a) * 2", parser, true), "");
    EXPECT_EQ(check("a+b", parser, false), "");
}

TEST(CheckSyntax, ListsVariablesEvenWhenALaterTestFails)
{
    const kes::clsParse none;
    int count = -1;
    std::vector<std::string> names;
    bool ok = true;
    std::string message;
    kes::check_syntax("x + sin(y) * x +", count, names, ok, message, none, false);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, "Syntax Error: extra operator at the end of the expression; +");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"", "x", "y"}));

    std::vector<std::string> kept = {"", "old"};
    kes::check_syntax("", count, kept, ok, message, none, false);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(kept, (std::vector<std::string>{"", "old"}));

    // The module's token list keeps the tokens of the checked text.
    kes::check_syntax("p * 2", count, kept, ok, message, none, false);
    EXPECT_TRUE(ok);
    ASSERT_EQ(kes::token_count, 3);
    EXPECT_EQ(kes::token_list[3].text, "2");
}

}  // namespace
