// The expression engine on any text: the syntax check, tokenizer, parser, evaluator and
// compile_expression. A text the checker passes must parse (unless its tree is full), and
// compile_expression must agree with the check and the parse.
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    const kes::clsParse no_variables;
    int count = 0;
    std::vector<std::string> names;
    bool ok = false;
    std::string message;
    kes::check_syntax(text, count, names, ok, message, no_variables, false);
    if (!ok) KES_CONTRACT(message.rfind("Syntax Error: ", 0) == 0);

    // Every listed name defined, with values taken from the text itself.
    kes::clsParse variables;
    for (int i = 1; i <= count; ++i) {
        if (ok) KES_CONTRACT(kes::is_valid_variable_name(names[i]));
        variables.Add_new_var(names[i], static_cast<double>(i) - 2.5 + static_cast<double>(size % 7) / 3);
    }

    kes::TokenList tokens;
    kes::tokenize(text, tokens);
    kes::ParseTree tree;
    std::string parse_error;
    kes::parse_tokens(1, tree, tokens, parse_error);
    if (ok) KES_CONTRACT(parse_error.empty() || kes::alloc_node(tree) == 0);  // only a full tree fails

    if (parse_error.empty()) {
        kes::eval_error_reported = false;
        kes::eval_error_message.clear();
        std::string eval_message;
        kes::evaluate_tree(tree, 1, variables, eval_message);
        if (!eval_message.empty()) KES_CONTRACT(kes::eval_error_reported);
        kes::tree_to_string(tree, 1);
    }
    kes::eval_error_reported = false;

    kes::ParseTree compiled;
    std::string compile_message;
    const bool compiled_ok = kes::compile_expression(text, compiled, variables, compile_message);
    if (ok) KES_CONTRACT(compiled_ok == parse_error.empty());
    if (!compiled_ok) KES_CONTRACT(!compile_message.empty());

    bool solved = false;
    std::string solve_message;
    double value = 0;
    variables.Solve_expression(text, solved, solve_message, value);
    KES_CONTRACT(solved == solve_message.empty());
    kes::eval_error_reported = false;
    return 0;
}
