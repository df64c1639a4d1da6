// Equation rows through the numerical library's preparations: the rows of a nonlinear and of a
// differential problem are ordered, checked and parsed, then evaluated once. A check that passes
// leaves every tree parsed; nothing raises but the documented numerical error.
#include "expr/RuntimeError.h"
#include "fuzz/FuzzSupport.h"
#include "numerics/NR_Hooks.h"
#include "numerics/NR_NLE.h"
#include "numerics/NR_ODE.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace {

struct Row {
    std::string name;
    std::string text;
    char kind = 0;  // 'f' implicit, 'd' differential, 'e' explicit
};

// "f(x) = ...", "d(y)/d(t) = ..." and "name = ..." rows; anything else is left out, as the
// windows leave out rows they do not recognise.
bool split_row(const std::string& line, Row& row)
{
    const std::size_t equals = line.find(" = ");
    if (equals == std::string::npos) return false;
    const std::string left = line.substr(0, equals);
    row.text = line.substr(equals + 3);
    if (left.rfind("f(", 0) == 0 && left.size() > 3 && left.back() == ')') {
        row.kind = 'f';
        row.name = left.substr(2, left.size() - 3);
    } else if (left.rfind("d(", 0) == 0 && left.find(")/d(") != std::string::npos) {
        row.kind = 'd';
        row.name = left.substr(2, left.find(")/d(") - 2);
    } else {
        row.kind = 'e';
        row.name = left;
    }
    return !row.name.empty();
}

bool all_parsed(const std::vector<kes::ParseTree>& trees, int count)
{
    for (int i = 1; i <= count; ++i)
        if (!trees[static_cast<std::size_t>(i)].nodes[1].used) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 8192) return 0;
    kes::set_message_hook([](const std::string&, const std::string&, kes::MessageIcon) {});
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));

    kes::nle_eq_count = 0;
    kes::nle_explicit_count = 0;
    kes::deq_count = 0;
    kes::deq_explicit_count = 0;
    kes::deq_indep_name = "t";
    kes::deq_var_names.assign(kes::kDeqMaxEquations + 1, std::string());
    kes::deq_rhs_texts.assign(kes::kDeqMaxEquations + 1, std::string());
    kes::deq_explicit_names.assign(kes::kDeqMaxEquations + 1, std::string());
    kes::deq_explicit_texts.assign(kes::kDeqMaxEquations + 1, std::string());
    std::string line;
    Row row;
    while (std::getline(input, line)) {
        if (!split_row(line, row)) continue;
        if (row.kind == 'f' && kes::nle_eq_count < kes::kNleCapacity) {
            ++kes::nle_eq_count;
            kes::nle_var_names[kes::nle_eq_count] = row.name;
            kes::nle_eq_texts[kes::nle_eq_count] = row.text;
        } else if (row.kind == 'd' && kes::deq_count < kes::kDeqMaxEquations) {
            ++kes::deq_count;
            kes::deq_var_names[kes::deq_count] = row.name;
            kes::deq_rhs_texts[kes::deq_count] = row.text;
        } else if (row.kind == 'e' && kes::nle_explicit_count < kes::kNleCapacity) {
            ++kes::nle_explicit_count;
            kes::nle_explicit_names[kes::nle_explicit_count] = row.name;
            kes::nle_explicit_texts[kes::nle_explicit_count] = row.text;
            ++kes::deq_explicit_count;
            kes::deq_explicit_names[kes::deq_explicit_count] = row.name;
            kes::deq_explicit_texts[kes::deq_explicit_count] = row.text;
        }
    }

    try {
        kes::order_explicit_equations_nle();
        bool ok = false;
        kes::check_nle_expressions(ok);
        if (ok && kes::nle_eq_count > 0) {
            KES_CONTRACT(all_parsed(kes::nle_eq_trees, kes::nle_eq_count));
            KES_CONTRACT(all_parsed(kes::nle_explicit_trees, kes::nle_explicit_count));
            kes::Vec x(kes::nle_eq_count);
            kes::Vec f(kes::nle_eq_count);
            for (int i = 1; i <= kes::nle_eq_count; ++i) x(i) = 0.5 * i;
            kes::eval_error_reported = false;
            kes::eval_nle(x, f);
        }
    } catch (const kes::RuntimeError& e) {
        KES_CONTRACT(e.number() == 8888);
    }
    try {
        kes::order_explicit_equations();
        bool ok = false;
        kes::check_deq_expressions(ok);
        if (ok && kes::deq_count > 0) {
            KES_CONTRACT(all_parsed(kes::deq_trees, kes::deq_count));
            kes::Vec y(kes::deq_count);
            kes::Vec dydx(kes::deq_count);
            for (int i = 1; i <= kes::deq_count; ++i) y(i) = 1.0 / i;
            kes::eval_error_reported = false;
            kes::derivs(0.25, y, dydx);
        }
    } catch (const kes::RuntimeError& e) {
        KES_CONTRACT(e.number() == 8888);
    }
    kes::eval_error_reported = false;
    return 0;
}
