#pragma once

// The equation language: vocabulary, tokenizer, parser, evaluator and syntax checker.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kes {

class clsParse;

// Kinds of token (ParseToken::token_type).
constexpr int kTokenOperator = 0;     // operator character, parenthesis or merged comparison
constexpr int kTokenName = 1;         // variable or function name, or a malformed word
constexpr int kTokenNumber = 2;
constexpr int kTokenBoolean = 3;      // "or", "and"
constexpr int kTokenConditional = 4;  // "if", "then", "else"

struct ParseToken {
    int token_type = kTokenOperator;
    std::string text;
};

// A token list is used from index 1; element 0 is unused.
using TokenList = std::vector<ParseToken>;

// What a function or operator node does, resolved from its name once when it is parsed so that
// evaluation switches on a small code instead of comparing strings.
enum class NodeCode : std::uint8_t {
    None,  // unknown name: evaluates to 0
    // functions: each has its entry in function_entries below, which says where it has a pole
    Sin, Cos, Tan, Sec, Cosec, Cotan, Arcsin, Arccos, Arctan, Arcsec, Arccosec, Arccotan,
    Ln, Exp, Log, Abs, Fix, Int, Rand, Sign, Sqr, Sqrt,
    Sinh, Cosh, Tanh, Sech, Cosech, Coth,
    Arcsinh, Arccosh, Arctanh, Arcsech, Arccosech, Arccotanh,
    Exp2, Exp10, Frac, Fact, Cbrt, Round, Erf, Psi,
    // operators
    Add, Subtract, Multiply, Divide, Power, Or, And,
    Greater, Less, GreaterEqual, LessEqual, Equal, NotEqual,
};

// Where a function of the language has a pole or an edge of its domain: where its argument, read
// in this form, passes 0 (the pole factors of expr/PoleFactors.h).
enum class PoleForm : std::uint8_t {
    value,               // at the argument's 0: ln's, sqrt's, coth's...
    cosine,              // where the argument's cosine is 0: tan, sec
    sine,                // where the argument's sine is 0: cotan, cosec
    unit_edge,           // where the argument passes 1 or -1 (1 - value^2): the inverse sines...
    above_one,           // at the argument's 1 (value - 1): arccosh
    whole_non_positive,  // at the argument's 0, -1, -2, ...: psi
    none,                // nowhere: finite and defined for every argument
};

// A built-in function: its name, its code, and where it has a pole or an edge. Every entry must
// say the last (there is no default), and every function code must have an entry (checked below),
// so that a function added to the language is never left out of the search for poles.
struct FunctionEntry {
    constexpr FunctionEntry(std::string_view name_, NodeCode code_, PoleForm poles_)
        : name(name_), code(code_), poles(poles_)
    {
    }
    std::string_view name;
    NodeCode code;
    PoleForm poles;
};

inline constexpr std::array<FunctionEntry, 42> function_entries = {{
    {"sin", NodeCode::Sin, PoleForm::none},
    {"cos", NodeCode::Cos, PoleForm::none},
    {"tan", NodeCode::Tan, PoleForm::cosine},
    {"sec", NodeCode::Sec, PoleForm::cosine},
    {"cosec", NodeCode::Cosec, PoleForm::sine},
    {"cotan", NodeCode::Cotan, PoleForm::sine},
    {"arcsin", NodeCode::Arcsin, PoleForm::unit_edge},
    {"arccos", NodeCode::Arccos, PoleForm::unit_edge},
    {"arctan", NodeCode::Arctan, PoleForm::none},
    {"arcsec", NodeCode::Arcsec, PoleForm::unit_edge},
    {"arccosec", NodeCode::Arccosec, PoleForm::unit_edge},
    {"arccotan", NodeCode::Arccotan, PoleForm::none},
    {"ln", NodeCode::Ln, PoleForm::value},
    {"exp", NodeCode::Exp, PoleForm::none},
    {"log", NodeCode::Log, PoleForm::value},
    {"abs", NodeCode::Abs, PoleForm::none},
    {"fix", NodeCode::Fix, PoleForm::none},
    {"int", NodeCode::Int, PoleForm::none},
    {"rand", NodeCode::Rand, PoleForm::none},
    {"sign", NodeCode::Sign, PoleForm::none},
    {"sqr", NodeCode::Sqr, PoleForm::value},
    {"sqrt", NodeCode::Sqrt, PoleForm::value},
    {"sinh", NodeCode::Sinh, PoleForm::none},
    {"cosh", NodeCode::Cosh, PoleForm::none},
    {"tanh", NodeCode::Tanh, PoleForm::none},
    {"sech", NodeCode::Sech, PoleForm::none},
    {"cosech", NodeCode::Cosech, PoleForm::value},
    {"coth", NodeCode::Coth, PoleForm::value},
    {"arcsinh", NodeCode::Arcsinh, PoleForm::none},
    {"arccosh", NodeCode::Arccosh, PoleForm::above_one},
    {"arctanh", NodeCode::Arctanh, PoleForm::unit_edge},
    {"arcsech", NodeCode::Arcsech, PoleForm::value},
    {"arccosech", NodeCode::Arccosech, PoleForm::value},
    {"arccotanh", NodeCode::Arccotanh, PoleForm::unit_edge},
    {"exp2", NodeCode::Exp2, PoleForm::none},
    {"exp10", NodeCode::Exp10, PoleForm::none},
    {"frac", NodeCode::Frac, PoleForm::none},
    {"fact", NodeCode::Fact, PoleForm::none},
    {"cbrt", NodeCode::Cbrt, PoleForm::value},
    {"round", NodeCode::Round, PoleForm::none},
    {"erf", NodeCode::Erf, PoleForm::none},
    {"psi", NodeCode::Psi, PoleForm::whole_non_positive},
}};

// Whether every function code (those from Sin up to the first operator's) has exactly one entry.
constexpr bool every_function_has_one_entry()
{
    for (int code = static_cast<int>(NodeCode::Sin); code < static_cast<int>(NodeCode::Add); ++code) {
        int entries = 0;
        for (const FunctionEntry& entry : function_entries)
            entries += static_cast<int>(entry.code) == code ? 1 : 0;
        if (entries != 1)
            return false;
    }
    return true;
}
static_assert(every_function_has_one_entry(), "every function needs its entry, with its poles, in function_entries");

// Where the function of code has a pole or an edge; none for a code that is no function.
constexpr PoleForm function_pole_form(NodeCode code)
{
    for (const FunctionEntry& entry : function_entries)
        if (entry.code == code)
            return entry.poles;
    return PoleForm::none;
}

// The fields the evaluator reads come first, so that they share a cache line; name is read only
// to resolve a variable and to write messages.
struct ParseNode {
    int arity = 0;   // 0 leaf, 1 function, 2 operator, 3 conditional
    int child1 = 0;  // 0 when there is no such child
    int child2 = 0;
    int child3 = 0;
    double value = 0.0;
    bool is_number = false;
    bool used = false;

    // For the evaluator: the parser sets code from name (a tree built by hand must set it too);
    // a variable leaf caches its slot in the table it was last evaluated against.
    NodeCode code = NodeCode::None;
    int slot = -1;                 // variable leaf: slot in the variable table it was resolved in
    std::uint64_t slot_stamp = 0;  // layout stamp of that table; 0 never matches a table

    std::string name;  // operator, function or variable name; "if" for a conditional
};

constexpr int kMaxNodes = 200;

// A tree of at most 200 nodes used from index 1; node 1 is the root.
struct ParseTree {
    std::vector<ParseNode> nodes = std::vector<ParseNode>(kMaxNodes + 1);
};

// ---- vocabulary ----

// Every built-in function name, each preceded and followed by a blank.
inline constexpr std::string_view function_list =
    " sqr sqrt sin cos tan sec cosec cotan arcsin arccos arctan arcsec arccosec arccotan ln exp"
    " log abs fix int rand sign srq sinh cosh tanh sech cosech coth arcsinh arccosh arctanh"
    " arcsech arccosech arccotanh exp2 exp10 frac fact cbrt round erf psi ";

bool is_function_name(const std::string& word);
bool is_valid_variable_name(const std::string& name);

// ---- tokenizer ----

// The list filled by check_syntax and read by collect_var_names.
extern TokenList token_list;
// The number of tokens left by the latest tokenize, whatever list it filled.
extern int token_count;

// Splits an expression into tokens[1..token_count]. With no token the list keeps one element
// tokens[1] with an empty text.
void tokenize(const std::string& expression, TokenList& tokens);

// The expression with every token that is name (a word between blanks and operator characters,
// as tokenize splits them) replaced by replacement, the rest of its text as it stands: a
// variable's new name, where "C01" is not part of "C010" or of "C01x".
std::string replace_name_tokens(const std::string& expression, const std::string& name,
                                const std::string& replacement);

// The distinct non-function names of token_list in order of first appearance, names[1..count].
// With none, count is 0 and names is left as it was.
void collect_var_names(std::vector<std::string>& names, int& count);

// ---- parser ----

// Parses tokens[1..] into the tree from the given node (callers pass 1). Does nothing when
// error_message is not empty; on failure error_message holds the reason.
void parse_tokens(int node, ParseTree& nodes, const TokenList& tokens, std::string& error_message);

// The lowest free node index, or 0 when all 200 are taken; the node is not marked.
int alloc_node(const ParseTree& nodes);

// Frees every node for reuse (only the used flags change).
void clear_nodes(ParseTree& nodes);

// The sub-tree as text, fully parenthesised, for error messages.
std::string tree_to_string(const ParseTree& nodes, int node);

// The comparison an expression's value is: the text of the operator at the top of its tree when
// it compares values or joins truth values ("==", "<", ">=", "<>", "and", "or", ...), looking
// into the branches of a conditional at the top; "" when the value is of any other kind or the
// text does not parse. Such a value is 1 where the comparison holds and 0 elsewhere; inside an
// expression, as in (x > 1) * (x - 1)^2, a comparison is no concern of this.
std::string top_comparison(const std::string& expression);

// True when pred(name) holds for some variable leaf of the sub-tree: a variable its evaluation
// may read (both branches of a conditional count).
template <typename Pred>
bool any_variable(const ParseTree& nodes, int node, const Pred& pred)
{
    if (node < 1 || node > kMaxNodes) {
        return false;
    }
    const ParseNode& at = nodes.nodes[node];
    switch (at.arity) {
    case 0:
        return !at.is_number && pred(at.name);
    case 1:
        return any_variable(nodes, at.child1, pred);
    case 2:
        return any_variable(nodes, at.child1, pred) || any_variable(nodes, at.child2, pred);
    default:
        return any_variable(nodes, at.child1, pred) || any_variable(nodes, at.child2, pred) ||
               any_variable(nodes, at.child3, pred);
    }
}

// ---- evaluator ----

// The first evaluation failure of a run: while the flag is set every evaluation returns 0.
extern bool eval_error_reported;
extern std::string eval_error_message;
// True for the message of a recorded overflow ("Error 6: Overflow"): values grown beyond the range
// of numbers, which the windows tell apart from other evaluation failures.
bool is_overflow_message(const std::string& message);
// The variables of the table that failure was evaluated against, with their values then, in
// table order: where the failure happened, for a message that tells it.
struct NamedValue {
    std::string name;
    double value = 0;
};
extern std::vector<NamedValue> eval_error_values;

// Clears the failure state (flag, message and values): a failure its caller has taken in as an
// answer of its own (a step that went too far), which nothing later must see.
inline void forget_eval_failure()
{
    eval_error_reported = false;
    eval_error_message.clear();
    eval_error_values.clear();
}

// An evaluation made beside a run in progress (a check of its answer, a value for its report)
// starts with no failure recorded and leaves the run's own as it found it: while an object of
// this class lives, the failure state is the side evaluation's; it comes back when it ends.
class SideEvaluation {
public:
    SideEvaluation()
        : reported_(eval_error_reported), message_(eval_error_message), values_(std::move(eval_error_values))
    {
        // Moved, not copied: a side evaluation may run for every trial point of a search. With no
        // failure recorded there are no values of one either.
        eval_error_values.clear();
        eval_error_reported = false;
    }
    ~SideEvaluation()
    {
        eval_error_reported = reported_;
        eval_error_message = message_;
        eval_error_values = std::move(values_);
    }
    SideEvaluation(const SideEvaluation&) = delete;
    SideEvaluation& operator=(const SideEvaluation&) = delete;

private:
    bool reported_;
    std::string message_;
    std::vector<NamedValue> values_;
};

// The value of the sub-tree at node against the variables of parser. A failure is recorded in
// error_message and the shared state above (first failure only) and yields 0; nothing is thrown.
// The tree is written to: variable leaves cache their slot in parser's table.
double evaluate_tree(ParseTree& nodes, int node, clsParse& parser, std::string& error_message);

// ---- syntax checker ----

// Checks the expression and lists its variables in var_names[1..var_count]. On failure ok is
// false and error_message is "Syntax Error: " and the reason; on success error_message is not
// touched. With check_defined every variable must exist in parser.
void check_syntax(const std::string& expression, int& var_count, std::vector<std::string>& var_names,
                  bool& ok, std::string& error_message, const clsParse& parser, bool check_defined);

// Prepares one equation's right-hand side for repeated evaluation: checks its syntax with every
// variable required to be defined in parser, then parses its tokens into tree from node 1 (the
// caller clears the tree first). False, with the checker's or the parser's message, when either fails: a text the
// checker passes can still fail to parse (more nodes than a tree holds), and its partial tree
// must not be evaluated.
bool compile_expression(const std::string& text, ParseTree& tree, const clsParse& parser, std::string& message);

}  // namespace kes
