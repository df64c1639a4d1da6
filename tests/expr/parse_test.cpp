#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "expr/basParse.h"
#include "tests/expr/ExprTestSupport.h"

namespace {

using kes::ParseTree;
using kes::test::parse_text;

// A sum of `terms` copies of x: 2 * terms - 1 nodes.
std::string sum_of_x(int terms)
{
    std::string text = "x";
    for (int i = 1; i < terms; ++i) {
        text += "+x";
    }
    return text;
}

TEST(Parser, TreeTextShowsStructure)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a-b-c", "((a - b) - c)"},
        {"a/b/c", "((a / b) / c)"},
        {"2^3^2", "((2 ^ 3) ^ 2)"},
        {"a+b*c", "(a + (b * c))"},
        {"(a+b)*c", "((a + b) * c)"},
        {"a<b<c", "((a < b) < c)"},
        {"x > 1 and y < 2 or z == 3", "(((x > 1) and (y < 2)) or (z == 3))"},
        {"a or b and c", "(a or (b and c))"},
        {"a+b >= c*d", "((a + b) >= (c * d))"},
        {"-5", "-5"},
        {"-x", "(0 - x)"},
        {"-x^2", "(0 - (x ^ 2))"},
        {"-2*3", "(0 - (2 * 3))"},
        {"-a-b", "((0 - a) - b)"},
        {"-(a+b)", "(0 - (a + b))"},
        {"((x))", "x"},
        {"sin(x+1)", "sin((x + 1))"},
        {"2*(x+1)", "(2 * (x + 1))"},
        {"0.1+1e-5*2.5E3", "(0.1 + (1e-05 * 2500))"},
        {"if (a > b) then (1) else (if (q) then (2) else (3))",
         "if ((a > b)) then (1) else (if (q) then (2) else (3))"},
        {"if (a) then if (b) then 1 else 2 else 3", "if (a) then (if (b) then (1) else (2)) else (3)"},
        {"if a then 1 else if b then 2 else 3", "if (a) then (1) else (if (b) then (2) else (3))"},
    };
    for (const auto& [text, expected] : cases) {
        ParseTree tree;
        EXPECT_EQ(parse_text(text, tree), "") << text;
        EXPECT_EQ(kes::tree_to_string(tree, 1), expected) << text;
    }
}

TEST(Parser, FunctionNodeCarriesItsArgumentAsFirstChild)
{
    ParseTree tree;
    ASSERT_EQ(parse_text("sin(x+1)", tree), "");
    const kes::ParseNode& root = tree.nodes[1];
    EXPECT_EQ(root.arity, 1);
    EXPECT_EQ(root.name, "sin");
    EXPECT_FALSE(root.is_number);
    const kes::ParseNode& argument = tree.nodes[root.child1];
    EXPECT_EQ(argument.arity, 2);
    EXPECT_EQ(argument.name, "+");

    ParseTree negative;
    ASSERT_EQ(parse_text("-5", negative), "");
    EXPECT_EQ(negative.nodes[1].arity, 0);
    EXPECT_TRUE(negative.nodes[1].is_number);
    EXPECT_EQ(negative.nodes[1].value, -5.0);
}

// Keywords are keywords in any letter case, for the parser as for the tokenizer and checker.
TEST(Parser, KeywordsInAnyCase)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x OR y", "(x OR y)"},
        {"x AND y Or z", "((x AND y) Or z)"},
        {"IF (x) THEN (1) ELSE (2)", "if (x) then (1) else (2)"},
        {"If a Then If b Then 1 Else 2 Else 3", "if (a) then (if (b) then (1) else (2)) else (3)"},
    };
    for (const auto& [text, expected] : cases) {
        ParseTree tree;
        EXPECT_EQ(parse_text(text, tree), "") << text;
        EXPECT_EQ(kes::tree_to_string(tree, 1), expected) << text;
    }
}

TEST(Parser, Failures)
{
    const std::string could_not = "Expression could not be parsed.";
    const std::string empty_part = "Expression Parsing Error: Index out of range";
    const std::string too_long =
        "The expression is too long: it may hold at most 200 numbers, names, operators and functions.";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x y", could_not},
        {"(a)(b)", could_not},
        {"a = b", could_not},
        {"a *", empty_part},
        {"+ 5", empty_part},
        {"-", empty_part},
        {"()", empty_part},
        {"sin()", empty_part},
        {"if (x > 0) then (1)", empty_part},
        {"if (x > 0)", empty_part},
        {sum_of_x(101), too_long},  // 201 nodes
        {"sin(" + sum_of_x(99) + ") + (-x*x)", too_long},  // the 0 of the leading minus is the 201st
    };
    for (const auto& [text, expected] : cases) {
        ParseTree tree;
        EXPECT_EQ(parse_text(text, tree), expected) << text;
    }
}

TEST(Parser, TwoHundredNodesFit)
{
    ParseTree tree;
    EXPECT_EQ(parse_text("sin(" + sum_of_x(100) + ")", tree), "");
    EXPECT_EQ(kes::alloc_node(tree), 0);
}

TEST(Parser, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    const auto nested = [](int depth) {
        return std::string(depth, '(') + "x" + std::string(depth, ')');
    };
    ParseTree shallow;
    EXPECT_EQ(parse_text(nested(500), shallow), "");
    EXPECT_EQ(kes::tree_to_string(shallow, 1), "x");

    ParseTree deep;
    EXPECT_EQ(parse_text(nested(50000), deep), "Expression could not be parsed.");
    ParseTree deep_functions;
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += "sin(";
    }
    text += "x" + std::string(100000, ')');
    // Each function takes a node: the tree is full long before the nesting limit.
    EXPECT_EQ(parse_text(text, deep_functions).rfind("The expression is too long: ", 0), 0u);
}

TEST(Parser, KeepsAnEarlierMessage)
{
    kes::TokenList tokens;
    kes::tokenize("1+2", tokens);
    ParseTree tree;
    std::string error = "earlier";
    kes::parse_tokens(1, tree, tokens, error);
    EXPECT_EQ(error, "earlier");
    EXPECT_FALSE(tree.nodes[1].used);
}

TEST(Parser, NodeAllocationAndClearing)
{
    ParseTree tree;
    EXPECT_EQ(kes::alloc_node(tree), 1);
    ASSERT_EQ(parse_text("a+b", tree), "");
    EXPECT_EQ(kes::alloc_node(tree), 4);

    // Reparsing without clearing builds behind the earlier nodes.
    ASSERT_EQ(parse_text("c*d", tree), "");
    EXPECT_EQ(kes::alloc_node(tree), 6);

    kes::clear_nodes(tree);
    EXPECT_EQ(kes::alloc_node(tree), 1);
    EXPECT_EQ(tree.nodes[1].name, "*");  // clearing frees nodes and touches nothing else
    ASSERT_EQ(parse_text("e-f", tree), "");
    EXPECT_EQ(kes::tree_to_string(tree, 1), "(e - f)");
}

TEST(Parser, TreeTextOfAMalformedTree)
{
    ParseTree tree;
    tree.nodes[1].arity = 2;
    tree.nodes[1].name = "+";
    tree.nodes[1].child1 = 1;  // a cycle
    tree.nodes[1].child2 = 1;
    EXPECT_EQ(kes::tree_to_string(tree, 1), "String YACC Evaluation Error");
    EXPECT_EQ(kes::tree_to_string(tree, 0), "String YACC Evaluation Error");
    tree.nodes[2].arity = 7;
    EXPECT_EQ(kes::tree_to_string(tree, 2), "");
}

}  // namespace
