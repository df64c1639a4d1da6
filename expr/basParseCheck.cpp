// The syntax checker: an ordered sequence of tests on the text and its tokens; the first test
// that fails gives the one sentence the user sees.

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "expr/basParse.h"
#include "expr/basParseText.h"
#include "expr/clsParse.h"

namespace kes {

namespace {

using namespace parse_text;

constexpr std::string_view kOperatorSet = "+-/*^><=";

bool contains(std::string_view haystack, std::string_view needle)
{
    return haystack.find(needle) != std::string_view::npos;
}

bool allowed_char(char c)
{
    return is_name_char(c) || c == ' ' || c == '.' || is_operator_char(c);
}

// The whole character starting at byte i (a UTF-8 sequence is shown as one character).
std::string char_at(const std::string& text, std::size_t i)
{
    std::size_t end = i + 1;
    if (static_cast<unsigned char>(text[i]) >= 0xC0) {
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
    }
    return text.substr(i, end - i);
}

// The tests after tokenizing; returns the failing test's message, or an empty text.
class Checker {
public:
    Checker(const TokenList& tokens, int n) : tokens_(tokens), n_(n) {}

    std::string first_failure(const std::string& expression, const clsParse& parser, bool check_defined) const;

private:
    const std::string& text(int k) const { return tokens_[k].text; }
    int kind(int k) const { return tokens_[k].token_type; }
    bool is_name(int k) const { return kind(k) == kTokenName; }
    bool is_function(int k) const { return is_name(k) && is_function_name(text(k)); }
    std::string pair_text(int k) const { return text(k) + " " + text(k + 1); }

    std::string neighbour_tests() const;
    std::string missing_operator_tests() const;
    std::string operand_tests() const;
    std::string parse_test() const;
    std::string conditional_tests() const;

    const TokenList& tokens_;
    int n_;
};

std::string Checker::neighbour_tests() const
{
    for (int k = 1; k < n_; ++k) {
        if (kind(k) == kTokenOperator && kind(k + 1) == kTokenOperator &&
            contains(kOperatorSet, text(k).substr(0, 1)) && contains(kOperatorSet, text(k + 1).substr(0, 1))) {
            return "two operators in sequence not allowed; " + pair_text(k);
        }
        if (kind(k) == kTokenBoolean && kind(k + 1) == kTokenBoolean) {
            return "two boolean operators in sequence not allowed; " + pair_text(k);
        }
        if (is_name(k) && is_name(k + 1)) {
            return "missing operator between variables; " + pair_text(k);
        }
        if (text(k) == ")" && is_name(k + 1)) {
            return "function or variable name not allowed after closing parentheses; " + pair_text(k);
        }
    }
    return {};
}

// Each kind of pair is looked for over the whole list before the next kind.
std::string Checker::missing_operator_tests() const
{
    const auto number = [this](int k) { return kind(k) == kTokenNumber; };
    const std::function<bool(int)> pair_tests[] = {
        [&](int k) { return number(k) && text(k + 1) == "("; },
        [&](int k) { return text(k) == ")" && number(k + 1); },
        [&](int k) { return (number(k) && is_name(k + 1)) || (is_name(k) && number(k + 1)); },
        [&](int k) { return number(k) && number(k + 1); },
    };
    for (const auto& pair_fails : pair_tests) {
        for (int k = 1; k < n_; ++k) {
            if (pair_fails(k)) {
                return "missing operator; " + pair_text(k);
            }
        }
    }
    return {};
}

// Every operator that the parser splits at needs an operand on each side within its part of the
// expression (the whole text, a parenthesis, a function's argument, a part of a conditional, or
// a side of "and" and "or"); only a minus may lead a part. Without this the parser meets an
// empty part.
std::string Checker::operand_tests() const
{
    const auto is_binary = [this](int k) {
        if (kind(k) == kTokenBoolean) {
            return true;
        }
        return kind(k) == kTokenOperator && text(k) != "=" && contains(kOperatorSet, text(k).substr(0, 1));
    };
    const auto between_parts = [this](int k) {
        return kind(k) == kTokenConditional || kind(k) == kTokenBoolean;
    };
    for (int k = 1; k <= n_; ++k) {
        if (!is_binary(k)) {
            continue;
        }
        const bool leads = k == 1 || text(k - 1) == "(" || between_parts(k - 1);
        if (leads && text(k) != "-") {
            return kind(k) == kTokenBoolean ? "cannot begin with a boolean operator"
                                            : "cannot begin with an operator (except -)";
        }
        // An operator before "if" is left to the parse test: "2 * if p then 1 else 0" parses.
        if (k == n_ || text(k + 1) == ")" || (between_parts(k + 1) && !is_keyword(text(k + 1), "if"))) {
            return "extra operator at the end of the expression; " + text(k);
        }
    }
    return {};
}

std::string Checker::conditional_tests() const
{
    int ifs = 0;
    int thens = 0;
    int elses = 0;
    for (int k = 1; k <= n_; ++k) {
        ifs += is_keyword(text(k), "if");
        thens += is_keyword(text(k), "then");
        elses += is_keyword(text(k), "else");
    }
    if (ifs != thens) {
        return "unequal number of 'if' and 'then' statements";
    }
    if (thens != elses) {
        return "unequal number of 'then' and 'else' statements";
    }

    for (int k = 1; k <= n_ - 2; ++k) {
        if (!is_keyword(text(k), "if")) {
            continue;
        }
        int next = k + 1;
        while (next <= n_ && kind(next) != kTokenConditional) {
            ++next;
        }
        if (next > n_ || !is_keyword(text(next), "then")) {
            return "the 'then' verb must follow the 'if' verb";
        }
    }

    for (int k = 1; k < n_; ++k) {
        if (kind(k) != kTokenConditional || kind(k + 1) != kTokenConditional) {
            continue;
        }
        // A conditional nested directly in a then-part or an else-part.
        const bool nested_if = (is_keyword(text(k), "then") || is_keyword(text(k), "else")) &&
                               is_keyword(text(k + 1), "if");
        if (!nested_if) {
            return "no elements found between " + text(k) + "/" + text(k + 1) + " verbs";
        }
    }
    return {};
}

std::string Checker::first_failure(const std::string& expression, const clsParse& parser,
                                   bool check_defined) const
{
    if (contains("^*/)", text(1))) {
        return "cannot begin with an operator (except -)";
    }
    if (kind(1) == kTokenBoolean) {
        return "cannot begin with a boolean operator";
    }
    for (std::size_t i = 0; i < expression.size(); ++i) {
        if (!allowed_char(expression[i])) {
            return "invalid character '" + char_at(expression, i) + "'";
        }
    }
    if (contains(expression, ")(")) {
        return "missing operator between parentheses ') ('";
    }
    if (contains(expression, "()")) {
        return "missing expression between parentheses '( )'";
    }
    if (std::string found = neighbour_tests(); !found.empty()) {
        return found;
    }
    for (int k = 2; k <= n_; ++k) {
        if (text(k) == "(" && is_name(k - 1) && !is_function_name(text(k - 1))) {
            return "unknown function '" + text(k - 1) + "'";
        }
    }
    int opened = 0;
    int closed = 0;
    for (int k = 1; k <= n_; ++k) {
        opened += text(k) == "(";
        closed += text(k) == ")";
    }
    if (opened > closed) {
        return "unequal number of parentheses. Too many '('";
    }
    if (closed > opened) {
        return "unequal number of parentheses. Too many ')'";
    }
    for (int k = 1; k <= n_; ++k) {
        if (is_name(k) && !is_function_name(text(k)) && !is_valid_variable_name(text(k))) {
            return "invalid number '" + text(k) + "'";
        }
    }
    for (int k = 1; k <= n_; ++k) {
        if (is_function(k) && (k == n_ || text(k + 1) != "(")) {
            return "missing '(' after a function or function name is used as a variable name." + text(k);
        }
    }
    if (std::string found = missing_operator_tests(); !found.empty()) {
        return found;
    }
    if (contains("+-/*^", text(n_)) || kind(n_) == kTokenBoolean) {
        return "extra operator at the end of the expression; " + text(n_);
    }
    if (kind(n_) == kTokenConditional) {
        return "expression cannot end with '" + text(n_) + "'";
    }
    if (std::string found = operand_tests(); !found.empty()) {
        return found;
    }
    if (std::string found = conditional_tests(); !found.empty()) {
        return found;
    }
    for (int k = 1; k <= n_; ++k) {
        if (text(k) == "=") {
            return "only '==' is valid for equation conditioning operator ('=' is invalid)";
        }
    }
    if (check_defined) {
        for (int k = 1; k <= n_; ++k) {
            if (is_name(k) && !is_function_name(text(k)) && is_valid_variable_name(text(k))) {
                bool found = false;
                parser.get_var(text(k), found);
                if (!found) {
                    return "variable name not defined '" + text(k) + "'";
                }
            }
        }
    }
    // Catches "( )" with blanks between, which the text test above lets pass.
    for (int k = 1; k < n_; ++k) {
        if (text(k) == "(" && text(k + 1) == ")") {
            return "missing expression between parentheses '( )'";
        }
    }
    return parse_test();
}

// The last test parses the tokens into a scratch tree: whatever form the tests above cannot see
// (a conditional in the middle of an expression, nesting deeper than the parser goes) is refused
// here, so that a text that passes fails to parse only when its tree is full.
std::string Checker::parse_test() const
{
    static ParseTree scratch;
    clear_nodes(scratch);
    std::string failure;
    parse_tokens(1, scratch, tokens_, failure);
    if (failure.empty() || alloc_node(scratch) == 0) {
        return {};
    }
    return "Expression could not be parsed.";
}

}  // namespace

void check_syntax(const std::string& expression, int& var_count, std::vector<std::string>& var_names,
                  bool& ok, std::string& error_message, const clsParse& parser, bool check_defined)
{
    var_count = 0;
    std::string failure;
    try {
        if (expression.empty()) {
            failure = "No expression entered.";
        } else {
            tokenize(expression, token_list);
            collect_var_names(var_names, var_count);
            failure = Checker(token_list, token_count).first_failure(expression, parser, check_defined);
        }
    } catch (const std::exception&) {
        failure = "Expression could not be evaluated.";
    }
    if (failure.empty()) {
        ok = true;
        return;
    }
    ok = false;
    error_message = "Syntax Error: " + failure;
}

bool compile_expression(const std::string& text, ParseTree& tree, const clsParse& parser, std::string& message)
{
    int var_count = 0;
    std::vector<std::string> var_names;
    bool ok = false;
    message.clear();
    check_syntax(text, var_count, var_names, ok, message, parser, true);
    if (!ok) {
        return false;
    }
    // The checker has left the text's tokens in token_list.
    parse_tokens(1, tree, token_list, message);
    return message.empty();
}

}  // namespace kes
