#include "expr/clsParse.h"

#include <atomic>

#include "expr/ExprProgram.h"

namespace kes {

namespace {

// One counter for every table of the program, so a node resolved against one table can never
// mistake another table's layout for its own.
std::uint64_t next_layout_stamp()
{
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

std::string trim_blanks(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

clsParse::clsParse() : stamp(next_layout_stamp()) {}

void clsParse::Solve_expression(const std::string& expression, bool& ok,
                                std::string& error_message, double& value)
{
    error_message.clear();
    clear_memory();
    tokenize(expression, expression_tokens);
    parse_tokens(1, expression_nodes, expression_tokens, error_message);
    if (!error_message.empty()) {
        ok = false;
        return;
    }
    value = evaluate_alone(expression_nodes, *this, error_message);
    ok = error_message.empty();
}

void clsParse::clear_memory()
{
    for (ParseNode& node : expression_nodes.nodes) {
        node = ParseNode();
    }
}

bool clsParse::Remove_var(const std::string& name)
{
    const auto it = variable_slots.find(name);
    if (it == variable_slots.end()) {
        return false;
    }
    variable_names.erase(variable_names.begin() + it->second);
    variable_values.erase(variable_values.begin() + it->second);
    variable_slots.clear();
    for (int slot = 0; slot < static_cast<int>(variable_names.size()); ++slot) {
        variable_slots.emplace(variable_names[slot], slot);
    }
    stamp = next_layout_stamp();
    return true;
}

int clsParse::count_variables() const
{
    return static_cast<int>(variable_names.size());
}

int clsParse::count_expressions() const
{
    return 0;
}

double clsParse::get_var(const std::string& name, bool& found) const
{
    const int slot = find_slot(name);
    if (slot < 0) {
        return 0.0;
    }
    found = true;
    return variable_values[slot];
}

bool clsParse::Add_new_var(const std::string& name, double value)
{
    const std::string trimmed = trim_blanks(name);
    if (!is_valid_variable_name(trimmed) || variable_slots.count(trimmed) != 0) {
        return false;
    }
    append_var(trimmed, value);
    return true;
}

void clsParse::modify_add_var_value(const std::string& name, double value)
{
    const std::string trimmed = trim_blanks(name);
    const int slot = find_slot(trimmed);
    if (slot >= 0) {
        variable_values[slot] = value;
    } else {
        append_var(trimmed, value);
    }
}

void clsParse::remove_all_vars()
{
    variable_names.clear();
    variable_values.clear();
    variable_slots.clear();
    stamp = next_layout_stamp();
}

void clsParse::get_all_vars(std::vector<std::string>& names) const
{
    names.assign(variable_names.size() + 2, std::string());
    for (std::size_t i = 0; i < variable_names.size(); ++i) {
        names[i + 1] = variable_names[i];
    }
}

int clsParse::find_slot(const std::string& name) const
{
    const auto it = variable_slots.find(name);
    return it == variable_slots.end() ? -1 : it->second;
}

void clsParse::append_var(const std::string& name, double value)
{
    variable_slots.emplace(name, static_cast<int>(variable_names.size()));
    variable_names.push_back(name);
    variable_values.push_back(value);
    stamp = next_layout_stamp();
}

}  // namespace kes
