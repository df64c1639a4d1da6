/*
 * Turns an equation's text into tokens, the tokens into a tree of at most 200 nodes, and a tree
 * back into text. tokenize splits at blanks and operator characters, keeping an exponent's sign
 * inside its number, classifies each token and merges paired comparison characters. parse_tokens
 * hands the 1-based token list to Parser, which splits each range at its loosest operator outside
 * parentheses and takes nodes from alloc_node as it descends. A node counts as used only once it
 * is filled, so each node is filled before any of its children is allocated. The first failure is
 * kept in the caller's message and stops all later parsing, and collect_var_names reads token_list
 * with the token_count of the latest tokenize.
 */
#include "expr/basParse.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string_view>
#include <utility>

#include "expr/basParseText.h"

namespace kes {

// Element 0 is unused and element 1 exists even when there is no token, so the list starts with
// two elements; tokenize resets any list to this shape.
TokenList token_list(2);
// Set by every tokenize, whichever list it fills. collect_var_names pairs it with token_list, so a
// tokenize of another list in between (top_comparison does one) leaves it counting that other
// list.
int token_count = 0;

namespace {

using namespace parse_text;

// Nesting beyond this is refused instead of exhausting the stack; no real equation comes near.
constexpr int kMaxParseDepth = 1000;

const char* const kCouldNotParse = "Expression could not be parsed.";
// Every number, name, operator, function and conditional takes one node of the tree.
static_assert(kMaxNodes == 200, "the message names the tree's size");
const char* const kTooLong =
    "The expression is too long: it may hold at most 200 numbers, names, operators and functions.";
const char* const kEmptyPartError = "Expression Parsing Error: Index out of range";

// Digits with at most one decimal point and an optional exponent, as a whole, in range.
bool read_number(const std::string& text, double& value)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    int mantissa_digits = 0;
    while (i < n && is_digit(text[i])) {
        ++i;
        ++mantissa_digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && is_digit(text[i])) {
            ++i;
            ++mantissa_digits;
        }
    }
    // A mantissa needs at least one digit on either side of the point: ".5" and "5." are numbers,
    // while "." and "e5" are not.
    if (mantissa_digits == 0) {
        return false;
    }
    // An exponent, when present, needs a digit after its optional sign, so "2e" and "2e+" are
    // refused.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        int exponent_digits = 0;
        while (i < n && is_digit(text[i])) {
            ++i;
            ++exponent_digits;
        }
        if (exponent_digits == 0) {
            return false;
        }
    }
    // Anything left over, such as a second point in "1.2.3" or letters in "2x", makes the whole
    // text no number.
    if (i != n) {
        return false;
    }
    // The C locale, whatever the user's: "." is always the decimal point.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double parsed = strtod_l(text.c_str(), nullptr, c_locale);
    // Because the text is refused, token_kind files an overflowing text such as "1e400" under
    // kTokenName.
    if (std::isinf(parsed)) {
        return false;  // too large to be a number at all
    }
    value = parsed;
    return true;
}

// The tests run in this order: a number, then a single operator character, then the two boolean
// words, then the three conditional words. Anything else, a malformed word included, is a name.
int token_kind(const std::string& text)
{
    double ignored = 0.0;
    if (read_number(text, ignored)) {
        return kTokenNumber;
    }
    if (text.size() == 1 && is_operator_char(text[0])) {
        return kTokenOperator;
    }
    if (is_keyword(text, "or") || is_keyword(text, "and")) {
        return kTokenBoolean;
    }
    if (is_keyword(text, "if") || is_keyword(text, "then") || is_keyword(text, "else")) {
        return kTokenConditional;
    }
    return kTokenName;
}

// Only single-character tokens merge. The seven pairs give the comparisons operator_code knows:
// both orders of >= and <=, both orders of <>, and ==.
bool merges_into_comparison(const std::string& first, const std::string& second)
{
    static constexpr std::array<std::pair<char, char>, 7> pairs = {{
        {'>', '='}, {'<', '='}, {'>', '<'}, {'<', '>'}, {'=', '='}, {'=', '>'}, {'=', '<'},
    }};
    if (first.size() != 1 || second.size() != 1) {
        return false;
    }
    for (const auto& [a, b] : pairs) {
        if (first[0] == a && second[0] == b) {
            return true;
        }
    }
    return false;
}

NodeCode function_code(const std::string& name)
{
    for (const FunctionEntry& entry : function_entries) {
        if (name == entry.name) {
            return entry.code;
        }
    }
    return NodeCode::None;  // "srq" and any other listed-but-unknown name
}

NodeCode operator_code(const std::string& name)
{
    static const std::array<std::pair<std::string_view, NodeCode>, 14> operators = {{
        {"+", NodeCode::Add},           {"-", NodeCode::Subtract},
        {"*", NodeCode::Multiply},      {"/", NodeCode::Divide},
        {"^", NodeCode::Power},         {">", NodeCode::Greater},
        {"<", NodeCode::Less},          {">=", NodeCode::GreaterEqual},
        {"=>", NodeCode::GreaterEqual}, {"<=", NodeCode::LessEqual},
        {"=<", NodeCode::LessEqual},    {"==", NodeCode::Equal},
        {"<>", NodeCode::NotEqual},     {"><", NodeCode::NotEqual},
    }};
    // The boolean words are matched with is_keyword before the table, which does not hold them.
    if (is_keyword(name, "or")) {
        return NodeCode::Or;
    }
    if (is_keyword(name, "and")) {
        return NodeCode::And;
    }
    for (const auto& [text, code] : operators) {
        if (name == text) {
            return code;
        }
    }
    return NodeCode::None;
}

// The operators that compare two values into a truth value (1 or 0).
bool is_comparison(NodeCode code)
{
    switch (code) {
    case NodeCode::Greater:
    case NodeCode::Less:
    case NodeCode::GreaterEqual:
    case NodeCode::LessEqual:
    case NodeCode::Equal:
    case NodeCode::NotEqual:
        return true;
    default:
        return false;
    }
}

// Binding strength of an operator; 0 for a token that is no operator.
int operator_rank(const std::string& text)
{
    // A lower rank binds looser. With "or" at 1 and "and" at 2, "a or b and c" splits at "or" and
    // becomes a or (b and c). Tokens that are no operator, parentheses among them, get 0 and never
    // become a split.
    if (is_keyword(text, "or")) {
        return 1;
    }
    if (is_keyword(text, "and")) {
        return 2;
    }
    const NodeCode code = operator_code(text);
    if (is_comparison(code)) {
        return 3;
    }
    switch (code) {
    case NodeCode::Add:
    case NodeCode::Subtract:
        return 4;
    case NodeCode::Multiply:
    case NodeCode::Divide:
        return 5;
    case NodeCode::Power:
        return 6;
    default:
        return 0;
    }
}

// Fills a node completely, so that nothing of an earlier parse (above all a cached variable
// slot) survives in a reused node.
void fill_node(ParseNode& node, int arity, std::string name, NodeCode code)
{
    node.arity = arity;
    node.child1 = 0;
    node.child2 = 0;
    node.child3 = 0;
    node.name = std::move(name);
    node.value = 0.0;
    node.is_number = false;
    // Marking the node here is what stops alloc_node from handing it out again while its children
    // are being allocated.
    node.used = true;
    node.code = code;
    node.slot = -1;
    node.slot_stamp = 0;
}

void fill_number(ParseNode& node, double value)
{
    fill_node(node, 0, std::string(), NodeCode::None);
    node.value = value;
    node.is_number = true;
}

// Recursive descent over token ranges [first, last] of one list, splitting at the loosest
// operator at parenthesis depth 0.
class Parser {
public:
    Parser(ParseTree& tree, const TokenList& tokens, std::string& error)
        : tree_(tree), tokens_(tokens), error_(error)
    {
    }

    void parse(int node, int first, int last, int depth);

private:
    // Keeps only the first message. Every later step checks error_ and returns, so the first
    // failure stands.
    void fail(const char* message)
    {
        if (error_.empty()) {
            error_ = message;
        }
    }

    // Allocates a child and parses the range into it.
    int parse_child(int first, int last, int depth)
    {
        // alloc_node does not mark the node; it becomes used only when parse fills it, which
        // happens before any of its own children are allocated, so no two nodes share an index. A
        // full tree gives 0, which parse reports as kTooLong.
        const int child = alloc_node(tree_);
        parse_part(child, first, last, depth);
        return child;
    }

    void parse_part(int node, int first, int last, int depth)
    {
        if (!error_.empty()) {
            return;
        }
        // An empty range, such as the inside of "()" or the missing operand of "2*", fails here
        // before any node is filled.
        if (first > last) {
            fail(kEmptyPartError);
            return;
        }
        // Depth grows at every nested range, parentheses included. Parentheses take no node of
        // their own, so only this bound stops a long run of them.
        parse(node, first, last, depth + 1);
    }

    int make_number_child(double value)
    {
        const int child = alloc_node(tree_);
        if (child == 0) {
            fail(kTooLong);
        } else {
            fill_number(tree_.nodes[child], value);
        }
        return child;
    }

    void parse_conditional(ParseNode& node, int first, int last, int depth);

    const std::string& text(int k) const { return tokens_[k].text; }
    bool is_char(int k, char c) const { return tokens_[k].text.size() == 1 && tokens_[k].text[0] == c; }

    ParseTree& tree_;
    const TokenList& tokens_;
    std::string& error_;
};

void Parser::parse(int node, int first, int last, int depth)
{
    if (!error_.empty()) {
        return;
    }
    if (node == 0) {
        fail(kTooLong);
        return;
    }
    if (depth > kMaxParseDepth) {
        fail(kCouldNotParse);
        return;
    }
    const int n = last - first + 1;

    // The split point: the last operator of the lowest rank at depth 0.
    int opened = 0;
    int closed = 0;
    int best_rank = 1000;
    int split = 0;
    // A later operator of equal rank replaces an earlier one, so a range splits at its last
    // loosest operator and chains group to the left: a - b - c is (a - b) - c, and 2^3^2 is
    // (2^3)^2 = 64.
    for (int k = first; k <= last; ++k) {
        const int kind = tokens_[k].token_type;
        // The counts are updated before the depth test, so the parenthesis token itself is never a
        // candidate; only operators with opened equal to closed are outside every parenthesis.
        if (kind == kTokenOperator) {
            opened += is_char(k, '(');
            closed += is_char(k, ')');
        }
        if (opened == closed && (kind == kTokenOperator || kind == kTokenBoolean)) {
            const int rank = operator_rank(text(k));
            if (rank != 0 && rank <= best_rank) {
                best_rank = rank;
                split = k;
            }
        }
    }

    ParseNode& target = tree_.nodes[node];
    // A range that opens with "if" is a conditional as a whole, whatever operators follow: in "if
    // a then b else c + 1" the else-part is c + 1.
    if (is_keyword(text(first), "if")) {
        parse_conditional(target, first, last, depth);
        return;
    }

    // With no operator outside parentheses, the range must be a parenthesised whole, a single
    // number or name, or a function applied to a parenthesised argument. "(a) + (b)" never gets
    // here, because its "+" is a split.
    if (split == 0) {
        if (is_char(first, '(') && is_char(last, ')')) {
            parse_part(node, first + 1, last - 1, depth);
        } else if (n == 1) {
            double value = 0.0;
            if (read_number(text(first), value)) {
                fill_number(target, value);
            } else {
                fill_node(target, 0, text(first), NodeCode::None);
            }
        } else if (is_char(first + 1, '(') && is_char(last, ')') &&
                   function_list.find(text(first)) != std::string_view::npos) {
            // The node is filled before its argument, the tokens strictly between the parentheses,
            // is allocated, so the child gets a different index.
            fill_node(target, 1, text(first), function_code(text(first)));
            target.child1 = parse_child(first + 2, last - 1, depth);
        } else {
            fail(kCouldNotParse);
        }
        return;
    }

    const bool leading_minus = text(first) == "-";
    // A minus followed by a single number becomes a negative literal, -2 say, with no subtraction
    // node.
    if (leading_minus && n == 2 && tokens_[last].token_type == kTokenNumber) {
        double value = 0.0;
        read_number(text(last), value);
        fill_number(target, -value);
    } else if (!leading_minus || split != first) {
        // Taken when there is no leading minus, or when the loosest split lies after it. In "-x +
        // y" both signs have rank 4, the later "+" wins, and the left part "-x" is parsed again on
        // its own.
        fill_node(target, 2, text(split), operator_code(text(split)));
        target.child1 = parse_child(first, split - 1, depth);
        target.child2 = parse_child(split + 1, last, depth);
    } else {
        // A leading minus binds looser than "*", "/" and "^": -x^2 is 0 - (x^2), -x is 0 - x.
        fill_node(target, 2, "-", NodeCode::Subtract);
        // When the leading minus is itself the split, everything after it is the subtrahend: -2^2
        // becomes 0 - (2^2) = -4.
        target.child1 = make_number_child(0.0);
        target.child2 = parse_child(first + 1, last, depth);
    }
}

void Parser::parse_conditional(ParseNode& node, int first, int last, int depth)
{
    fill_node(node, 3, "if", NodeCode::None);

    // Without a "then", the condition takes the rest of the range and the then-part is empty,
    // which fails as an empty part.
    int then_pos = last + 1;
    for (int k = first + 1; k <= last; ++k) {
        if (is_keyword(text(k), "then")) {
            then_pos = k;
            break;
        }
    }
    node.child1 = parse_child(first + 1, then_pos - 1, depth);

    // The matching "else": a conditional nested in the then-part keeps its own.
    int else_pos = last + 1;
    int balance = 0;
    // An "else" counts +1 and an "if" -1, and the first else that brings the count to 1 belongs to
    // this conditional. In "if a then if b then c else d else e" the inner if gives -1, the first
    // else gives 0 and the second else gives 1, which is taken.
    for (int k = then_pos + 1; k <= last; ++k) {
        if (is_keyword(text(k), "else")) {
            ++balance;
        } else if (is_keyword(text(k), "if")) {
            --balance;
        }
        if (balance == 1) {
            else_pos = k;
            break;
        }
    }
    // Without a matching else, the then-part runs to the end of the range and the empty else-part
    // fails.
    node.child2 = parse_child(then_pos + 1, else_pos - 1, depth);
    node.child3 = parse_child(else_pos + 1, last, depth);
}

std::string number_text(double value)
{
    if (value == 0.0) {
        return "0";  // also for -0
    }
    std::array<char, 32> buffer{};
    // Fifteen significant digits, in fixed or exponent form as the value needs: 1/3 gives
    // "0.333333333333333" and 1e20 gives "1e+20". 32 characters hold any such text.
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 15);
    return std::string(buffer.data(), result.ptr);
}

// Builds the text of a sub-tree; false when the tree is malformed (a bad index or a cycle).
bool append_tree_text(const ParseTree& tree, int node, int depth, std::string& out)
{
    // No path through a well-formed tree of 200 nodes is deeper than 200, so a deeper descent
    // means a cycle. An index outside 1..200 means a bad child link.
    if (node < 1 || node > kMaxNodes || depth > kMaxNodes) {
        return false;
    }
    const ParseNode& nd = tree.nodes[node];
    switch (nd.arity) {
    case 0:
        out += nd.is_number ? number_text(nd.value) : nd.name;
        return true;
    case 1:
        out += nd.name;
        out += '(';
        if (!append_tree_text(tree, nd.child1, depth + 1, out)) {
            return false;
        }
        out += ')';
        return true;
    case 2:
        // Each operator is wrapped in its own parentheses, so a + b*c prints as "(a + (b * c))".
        out += '(';
        if (!append_tree_text(tree, nd.child1, depth + 1, out)) {
            return false;
        }
        out += ' ';
        out += nd.name;
        out += ' ';
        if (!append_tree_text(tree, nd.child2, depth + 1, out)) {
            return false;
        }
        out += ')';
        return true;
    case 3:
        out += "if (";
        if (!append_tree_text(tree, nd.child1, depth + 1, out)) {
            return false;
        }
        out += ") then (";
        if (!append_tree_text(tree, nd.child2, depth + 1, out)) {
            return false;
        }
        out += ") else (";
        if (!append_tree_text(tree, nd.child3, depth + 1, out)) {
            return false;
        }
        out += ')';
        return true;
    // A node of any other arity adds nothing and does not fail the text.
    default:
        return true;
    }
}

}  // namespace

bool is_function_name(const std::string& word)
{
    if (word.empty()) {
        return false;
    }
    // Only the first place the word occurs is tested, and the word must stand between blanks
    // there: "sq" and "qrt" are found in the list but refused.
    const auto at = function_list.find(word);
    return at != std::string_view::npos && at > 0 && function_list[at - 1] == ' ' &&
           at + word.size() < function_list.size() && function_list[at + word.size()] == ' ';
}

bool is_valid_variable_name(const std::string& name)
{
    if (name.empty() || !is_letter(name[0])) {
        return false;
    }
    for (const char c : name) {
        if (!is_name_char(c)) {
            return false;
        }
    }
    return true;
}

void tokenize(const std::string& expression, TokenList& tokens)
{
    // Resets the list to its empty shape, with element 0 unused and element 1 present.
    tokens.assign(2, ParseToken());
    int n = 0;
    const auto emit = [&](std::string text) {
        ++n;
        tokens.resize(n + 1);
        tokens[n].text = std::move(text);
    };

    // Pass 1: split at blanks and operator characters. Positions are 1-based as in the text.
    const int length = static_cast<int>(expression.size());
    // Positions outside the text read as '\0', so the exponent test can look one character behind
    // and ahead without bounds checks of its own.
    const auto at = [&](int pos) { return pos >= 1 && pos <= length ? expression[pos - 1] : '\0'; };
    std::string word;
    for (int i = 1; i <= length; ++i) {
        const char c = at(i);
        // word always includes the current character; each branch below drops that character
        // before emitting the word.
        word += c;
        if (c == ' ') {
            // A run of blanks separates like one blank. A word made only of the blank is not
            // emitted, so leading blanks and blanks beside operators add no token.
            while (at(i + 1) == ' ') {
                ++i;
            }
            if (word != " ") {
                word.pop_back();
                emit(std::move(word));
            }
            word.clear();
        } else if (is_operator_char(c)) {
            // Keep the sign of an exponent inside its number: 1.5e-3, 2E+4.
            const bool exponent_sign = i > 2 && (c == '+' || c == '-') &&
                                       (at(i - 1) == 'e' || at(i - 1) == 'E') &&
                                       (is_digit(at(i - 2)) || at(i - 2) == '.') && is_digit(at(i + 1));
            // In "2*1.5e-3" the '-' follows an 'e' that comes after the digit 5, and it comes
            // before the digit 3, so it stays in the word. In "x-3" or "2e-x" it is a separate
            // token.
            if (!exponent_sign) {
                if (word.size() > 1) {
                    word.pop_back();
                    emit(std::move(word));
                }
                // Every operator character, parentheses included, becomes a one-character token;
                // pass 3 joins the comparison pairs.
                emit(std::string(1, c));
                word.clear();
            }
        }
    }
    // The last word has no blank or operator after it to end it.
    if (!word.empty()) {
        emit(std::move(word));
    }

    // Pass 2: kinds.
    for (int k = 1; k <= n; ++k) {
        tokens[k].token_type = token_kind(tokens[k].text);
    }

    // Pass 3: merge neighbouring comparison characters into one operator (">" "=" gives ">=").
    // A merged pair cannot merge again, so one pass over the list suffices.
    int merged = 0;
    // merged is the index of the last kept token, and each token either joins it or moves down to
    // the next slot. "2 > = x" gives 2, >=, x, because the blank made no token between ">" and
    // "=".
    for (int k = 1; k <= n; ++k) {
        if (merged > 0 && tokens[merged].token_type == kTokenOperator &&
            tokens[k].token_type == kTokenOperator &&
            merges_into_comparison(tokens[merged].text, tokens[k].text)) {
            tokens[merged].text += tokens[k].text;
            continue;
        }
        ++merged;
        if (merged != k) {
            tokens[merged] = std::move(tokens[k]);
        }
    }
    n = merged;
    // The list keeps element 1 even when there is no token; parse_tokens still sees that
    // placeholder.
    tokens.resize(std::max(n, 1) + 1);
    token_count = n;
}

std::string replace_name_tokens(const std::string& expression, const std::string& name,
                                const std::string& replacement)
{
    if (name.empty()) {
        return expression;
    }
    const std::size_t length = expression.size();
    const auto at = [&](std::size_t pos) { return pos < length ? expression[pos] : '\0'; };
    // Where a word ends, as tokenize ends it: a blank, or an operator character other than the
    // sign of a number's exponent (1.5e-3 is one word).
    const auto ends_word = [&](std::size_t pos) {
        const char c = at(pos);
        if (c == ' ') {
            return true;
        }
        if (!is_operator_char(c)) {
            return false;
        }
        const bool exponent_sign = pos >= 2 && (c == '+' || c == '-') && (at(pos - 1) == 'e' || at(pos - 1) == 'E') &&
                                   (is_digit(at(pos - 2)) || at(pos - 2) == '.') && is_digit(at(pos + 1));
        return !exponent_sign;
    };
    std::string result;
    result.reserve(length);
    std::size_t pos = 0;
    while (pos < length) {
        if (ends_word(pos)) {
            result += expression[pos++];
            continue;
        }
        std::size_t end = pos;
        while (end < length && !ends_word(end)) {
            ++end;
        }
        // Only a whole word equal to name is replaced. With name "C01", "C010+C01 x" keeps "C010",
        // replaces the second word and keeps " x"; separators are copied as they are.
        if (expression.compare(pos, end - pos, name) == 0 && end - pos == name.size()) {
            result += replacement;
        } else {
            result.append(expression, pos, end - pos);
        }
        pos = end;
    }
    return result;
}

void collect_var_names(std::vector<std::string>& names, int& count)
{
    count = 0;
    std::vector<std::string> found;
    // Reads the global token_list up to the global token_count, so it must follow a tokenize of
    // token_list with no other tokenize in between.
    for (int k = 1; k <= token_count; ++k) {
        const ParseToken& token = token_list[k];
        // Numbers, operators, boolean and conditional words and function names are skipped, so "x
        // + sin(x)" gives the single name x.
        if (token.token_type != kTokenName || is_function_name(token.text)) {
            continue;
        }
        // The linear search keeps each name at its first appearance, in the order of the text.
        if (std::find(found.begin(), found.end(), token.text) == found.end()) {
            found.push_back(token.text);
        }
    }
    if (found.empty()) {
        return;
    }
    count = static_cast<int>(found.size());
    // names becomes 1-based like the token list; its element 0 is not written.
    names.resize(count + 1);
    for (int i = 1; i <= count; ++i) {
        names[i] = std::move(found[i - 1]);
    }
}

void parse_tokens(int node, ParseTree& nodes, const TokenList& tokens, std::string& error_message)
{
    if (!error_message.empty()) {
        return;
    }
    // The range comes from the list's size, not from token_count, so any list tokenize filled can
    // be parsed; a list holding only the placeholder tokens[1] still gives a range of one token.
    const int last = static_cast<int>(tokens.size()) - 1;
    if (last < 1) {
        error_message = kEmptyPartError;
        return;
    }
    // Node 0 passes this check and is reported by Parser::parse as kTooLong.
    if (node < 0 || node > kMaxNodes) {
        error_message = kCouldNotParse;
        return;
    }
    Parser(nodes, tokens, error_message).parse(node, 1, last, 0);
}

int alloc_node(const ParseTree& nodes)
{
    // Index 0 is never handed out, so 0 can stand both for "no child" and for "tree full".
    for (int i = 1; i <= kMaxNodes; ++i) {
        if (!nodes.nodes[i].used) {
            return i;
        }
    }
    return 0;
}

void clear_nodes(ParseTree& nodes)
{
    // Names, children and cached slots stay in the nodes; fill_node overwrites them when a node is
    // reused.
    for (ParseNode& node : nodes.nodes) {
        node.used = false;
    }
}

std::string tree_to_string(const ParseTree& nodes, int node)
{
    std::string text;
    if (!append_tree_text(nodes, node, 0, text)) {
        return "String YACC Evaluation Error";
    }
    return text;
}

namespace {

bool gives_truth_value(NodeCode code)
{
    return is_comparison(code) || code == NodeCode::And || code == NodeCode::Or;
}

std::string comparison_at(const ParseTree& tree, int node, int depth)
{
    if (node < 1 || node > kMaxNodes || depth > kMaxNodes) {
        return {};
    }
    const ParseNode& at = tree.nodes[node];
    // The name is the operator as typed, so "=>" comes back as "=>", not ">=". A conditional's
    // condition is not examined, and its then-branch is tried before its else-branch.
    if (at.arity == 2 && gives_truth_value(at.code)) {
        return at.name;
    }
    if (at.arity == 3) {
        std::string in_then = comparison_at(tree, at.child2, depth + 1);
        return in_then.empty() ? comparison_at(tree, at.child3, depth + 1) : in_then;
    }
    return {};
}

}  // namespace

std::string top_comparison(const std::string& expression)
{
    TokenList tokens;
    // The list is local, but tokenize still sets the global token_count to this text's count.
    tokenize(expression, tokens);
    // A new tree has every node unused, so parsing can start at node 1 without clear_nodes.
    ParseTree tree;
    std::string error;
    parse_tokens(1, tree, tokens, error);
    return error.empty() ? comparison_at(tree, 1, 0) : std::string();
}

}  // namespace kes
