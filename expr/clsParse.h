#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "expr/basParse.h"

namespace kes {

// An expression object: a table of named variables (exact letter case, insertion order) and the
// evaluation of single expression texts against it.
class clsParse {
public:
    clsParse();
    // Copies share the layout stamp, which is right as their layouts are equal. There is no move:
    // a moved-from table would keep the stamp with its slots gone.
    clsParse(const clsParse&) = default;
    clsParse& operator=(const clsParse&) = default;

    // Tokenizes, parses and evaluates one expression; ok tells whether error_message stayed empty.
    // The shared evaluation error state is left as it was found.
    void Solve_expression(const std::string& expression, bool& ok, std::string& error_message,
                          double& value);
    // Resets every node of the object's own tree.
    void clear_memory();
    // Removes the variable of exactly that name; false when there is none.
    bool Remove_var(const std::string& name);
    int count_variables() const;
    // No operation records expressions, so this is always 0.
    int count_expressions() const;
    // The value of the variable; found is set to true when it exists and left alone otherwise.
    double get_var(const std::string& name, bool& found) const;
    // Adds a variable under the blank-trimmed name when that name is valid and new.
    bool Add_new_var(const std::string& name, double value);
    // Sets the variable of the blank-trimmed name, creating it when absent (no name check).
    void modify_add_var_value(const std::string& name, double value);
    void remove_all_vars();
    // names[1..count_variables()] receive the names in table order; names[count + 1] is empty.
    void get_all_vars(std::vector<std::string>& names) const;

    // Slots: a variable's index in the table, valid until the layout stamp changes (any add or
    // remove gives a new stamp, unique across all objects). Values set by slot need no lookup.
    int find_slot(const std::string& name) const;  // -1 when absent
    double slot_value(int slot) const { return variable_values[slot]; }
    void set_slot_value(int slot, double value) { variable_values[slot] = value; }
    std::uint64_t layout_stamp() const { return stamp; }
    // The values by slot, one contiguous array: a compiled program reads and writes them in
    // place. The address holds while the layout stamp does.
    double* slot_values() { return variable_values.data(); }

private:
    void append_var(const std::string& name, double value);

    std::vector<std::string> variable_names;              // in insertion order
    std::vector<double> variable_values;                  // by slot, parallel to the names
    std::unordered_map<std::string, int> variable_slots;  // name -> slot
    std::uint64_t stamp;
    TokenList expression_tokens;
    ParseTree expression_nodes;
};

}  // namespace kes
