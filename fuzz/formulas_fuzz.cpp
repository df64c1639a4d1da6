// The expression consumers beyond the equation rows, each on fuzzed text; the first byte chooses
// which, the rest is its lines.
//  0 table column formulas: a header of names (name=formula for a formula column) and rows of
//    cells, TAB-separated. Every formula cell is recomputed as the table recomputes them, and every
//    column as the column-definition dialog computes it, both the prepared way and by substituted
//    text: the two must give the same cells and the same outcomes.
//  1 the nonlinear regression model: a header of column names, the model line, then rows of
//    numbers for the columns and the parameters. The model's names are sorted, its syntax checked;
//    a model that passes is put in the regression tables and evaluated at each row as a fit does,
//    which must give what the tree walk gives, bits, failure and message alike.
//  2 the optimization problem: the target, then the problem rows. The analysis and each row's
//    entry check answer any text; a problem the analysis calls complete must order and compile,
//    and its target evaluated by name and again by slot must give the same bits and failures.
//  3 the calculator box: each line calculated in turn, in one calculator. A line is answered in
//    the answer box or refused in a box, never by an internal error, and the history shows it.
#include "app/basGeneral_Lib.h"
#include "expr/RandomSequence.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "fuzz/FuzzSupport.h"
#include "numerics/NR_Hooks.h"
#include "numerics/NR_OPT.h"
#include "numerics/NR_REG.h"
#include "opt/OptAnalysis.h"
#include "platform/Grid.h"
#include "platform/RichTextView.h"
#include "platform/TextFile.h"
#include "regression/NlrModel.h"
#include "table/TableFormulas.h"
#include "tools/frmCal.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTextEdit>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The evaluation error state shared by the program, as one evaluation leaves it.
struct EvaluationState {
    std::uint64_t value = 0;
    std::string message;
    bool reported = false;
    std::string shared_message;

    bool operator==(const EvaluationState&) const = default;
};

void clear_evaluation_state()
{
    kes::eval_error_reported = false;
    kes::eval_error_message.clear();
}

EvaluationState evaluation_state(double value, const std::string& message)
{
    return {std::bit_cast<std::uint64_t>(value), message, kes::eval_error_reported, kes::eval_error_message};
}

// ---- Table column formulas

constexpr int kMaxTableRows = 24;
constexpr int kMaxTableCols = 10;

// Two grids of the same table: one for each way of computing.
struct TwoGrids {
    kes::Grid prepared;
    kes::Grid by_text;
};

void fill(kes::Grid& grid, const QStringList& names, const QList<QStringList>& rows)
{
    grid.setRows(1);
    grid.setCols(1);
    grid.setRows(static_cast<int>(rows.size()) + 1);
    grid.setCols(static_cast<int>(names.size()) + 1);
    for (int col = 1; col <= names.size(); ++col) grid.setTextMatrix(0, col, names.at(col - 1));
    for (int row = 1; row <= rows.size(); ++row)
        for (int col = 1; col <= names.size(); ++col) grid.setTextMatrix(row, col, rows.at(row - 1).value(col - 1));
}

bool same_cells(const kes::Grid& a, const kes::Grid& b)
{
    for (int row = 0; row < a.Rows(); ++row)
        for (int col = 0; col < a.Cols(); ++col)
            if (a.TextMatrix(row, col) != b.TextMatrix(row, col)) return false;
    return true;
}

void check_table_formulas(const QStringList& lines, int digits)
{
    static TwoGrids* grids = new TwoGrids;
    if (lines.isEmpty()) return;
    QStringList names;
    std::vector<QString> formulas{QString()};
    for (const QString& field : lines.first().split(u'\t').mid(0, kMaxTableCols)) {
        const qsizetype equals = field.indexOf(u'=');
        names << (equals < 0 ? field : field.left(equals));
        formulas.push_back(equals < 0 ? QString() : field.mid(equals + 1));
    }
    QList<QStringList> rows;
    for (const QString& line : lines.mid(1, kMaxTableRows)) rows << line.split(u'\t');

    // The whole table recomputed, as after opening a file or an edit.
    for (kes::Grid* grid : {&grids->prepared, &grids->by_text}) {
        fill(*grid, names, rows);
        kes::use_text_evaluation_only(grid == &grids->by_text);
        kes::reseed_rand(1);  // the same draws for rand
        kes::recalculate_formula_cells(*grid, formulas, digits);
    }
    KES_CONTRACT(same_cells(grids->prepared, grids->by_text));

    // Each formula column as the column-definition dialog computes it, row by row, its own name
    // being the one a substituted text must not keep.
    for (int col = 1; col <= names.size(); ++col) {
        const QString& formula = formulas[static_cast<std::size_t>(col)];
        if (formula.isEmpty()) continue;
        kes::use_text_evaluation_only(false);
        kes::SubstitutedFormula prepared(formula, kes::header_names(grids->prepared));
        KES_CONTRACT(prepared.made_for(formula, grids->prepared));
        for (int row = 1; row < grids->prepared.Rows(); ++row) {
            kes::use_text_evaluation_only(false);
            kes::reseed_rand(static_cast<std::uint32_t>(row));
            const kes::SubstitutedFormula::Result fast = prepared.evaluate(grids->prepared, row, names.at(col - 1));
            kes::use_text_evaluation_only(true);
            kes::reseed_rand(static_cast<std::uint32_t>(row));
            const kes::SubstitutedFormula::Result slow = prepared.evaluate(grids->prepared, row, names.at(col - 1));
            KES_CONTRACT(fast.outcome == slow.outcome);
            if (fast.outcome == kes::SubstitutedFormula::Outcome::Value)
                KES_CONTRACT(std::bit_cast<std::uint64_t>(fast.value) == std::bit_cast<std::uint64_t>(slow.value));
        }
    }
    kes::use_text_evaluation_only(false);
    clear_evaluation_state();
}

// ---- The nonlinear regression model

// A data cell's number; one beyond the range of a double stands as 0 here, where only the values
// the model is evaluated at matter.
double number_of(const QString& text) { return kes::leading_number_in_range(text).value_or(0); }

void check_regression_model(const QStringList& lines)
{
    if (lines.size() < 2) return;
    const QStringList columns = lines.at(0).split(u'\t');
    const QString& model_line = lines.at(1);
    const qsizetype equals = model_line.indexOf(u'=');
    const QString dep_var = equals < 0 ? QString() : model_line.left(equals);
    const QString model = kes::normalize_spaces(model_line.mid(equals + 1));

    const kes::ModelNames names = kes::analyse_model(model, columns);
    for (const QString& param : names.params) KES_CONTRACT(!columns.contains(param));
    for (const QString& indep : names.indep_vars) KES_CONTRACT(columns.contains(indep));
    kes::names_caption(names.params);
    kes::model_entry_problem(dep_var, model);
    static const kes::clsParse no_variables;
    QString syntax_message;
    bool syntax_ok = false;
    kes::check_nlr_model_syntax(model_line, no_variables, syntax_message, syntax_ok);
    if (!syntax_ok) {
        KES_CONTRACT(syntax_message.startsWith(QLatin1String("Syntax Error: ")));
        return;
    }
    if (names.params.size() > kes::kNlrMaxNames || names.indep_vars.size() > kes::kNlrMaxNames) return;

    std::vector<std::string> params;
    for (const QString& name : names.params) params.push_back(name.toStdString());
    std::vector<std::string> indeps;
    for (const QString& name : names.indep_vars) indeps.push_back(name.toStdString());
    std::string parse_message;
    if (!kes::set_nlr_tables(model.toStdString(), params, indeps, parse_message)) {
        KES_CONTRACT(!parse_message.empty());
        return;
    }

    // Rows of numbers: the independent variables' values, then the parameters'.
    const int n = std::max(1, static_cast<int>(lines.size()) - 2);
    const int m = std::max(1, static_cast<int>(indeps.size()));
    const int p = std::max(1, static_cast<int>(params.size()));
    kes::Mat x(n, m);
    kes::Vec a(p);
    for (int i = 1; i <= n; ++i) {
        const QStringList numbers = lines.value(i + 1).split(u'\t');
        for (int k = 1; k <= m; ++k) x(i, k) = number_of(numbers.value(k - 1));
        if (i == 1)
            for (int j = 1; j <= p; ++j) a(j) = number_of(numbers.value(m + j - 1));
    }
    kes::nlr_begin_fit();
    kes::ParseTree walked_tree = kes::nlr_model_tree;
    for (int i = 1; i <= n; ++i) {
        clear_evaluation_state();
        kes::reseed_rand(static_cast<std::uint32_t>(i));
        const double value = kes::nlr_model_value(x, i, a);
        const EvaluationState fitted = evaluation_state(value, kes::eval_error_message);
        // The table holds the row's values now: the walk of the same tree at the same point, with
        // the same draws.
        clear_evaluation_state();
        kes::reseed_rand(static_cast<std::uint32_t>(i));
        std::string message;
        const double walked_value = kes::evaluate_tree(walked_tree, 1, kes::nlr_parser, message);
        KES_CONTRACT(fitted == evaluation_state(walked_value, kes::eval_error_message));
    }
    clear_evaluation_state();
}

// ---- The optimization problem

void check_optimization(const QStringList& lines)
{
    if (lines.isEmpty()) return;
    const QString target = lines.at(0);
    std::vector<kes::OptGridRow> grid_rows;
    for (const QString& line : lines.mid(1, kes::kOptMaxEntries - 1))
        grid_rows.push_back({QString::number(grid_rows.size() + 1), line, QString()});
    const std::vector<kes::OptGridRow> rows = kes::opt_problem_rows(grid_rows);
    for (int edit_row = 1; edit_row <= static_cast<int>(grid_rows.size()); ++edit_row) {
        const std::optional<QString> refusal =
            kes::refuse_opt_equation(kes::normalize_spaces(grid_rows[edit_row - 1].text), grid_rows, edit_row);
        if (refusal) KES_CONTRACT(!refusal->isEmpty());
    }
    const kes::OptAnalysis analysis = kes::analyse_opt_problem(rows, target);
    KES_CONTRACT(analysis.checked == analysis.failure.isEmpty());
    for (int panel = 1; panel <= 3; ++panel) kes::opt_status_panel(analysis, panel);
    kes::opt_variables_summary(analysis);
    kes::opt_missing_initial_value(analysis);
    if (!analysis.complete) return;

    std::vector<double> guesses;
    try {
        guesses = kes::fill_opt_tables(rows);
    } catch (const kes::RuntimeError& refusal) {
        // An initial value that is not a number, or a row without "=" (from a file or a paste; the
        // analysis passes over it as defining nothing): Solve says so.
        KES_CONTRACT((refusal.number() == 13 || refusal.number() == 5) && !refusal.description().empty());
        return;
    }
    kes::opt_target_text = kes::trim_blanks(target).toStdString();
    clear_evaluation_state();
    try {
        kes::order_explicit_equations_opt();
    } catch (const kes::RuntimeError& circular) {
        KES_CONTRACT(circular.number() == 8888);
        return;
    }
    bool compiled = false;
    kes::opt_compile(compiled);
    KES_CONTRACT(compiled);  // what the analysis passed, the compiler passes

    kes::Vec x(kes::opt_var_count);
    for (int k = 1; k <= kes::opt_var_count; ++k) x(k) = guesses[static_cast<std::size_t>(k - 1)];
    // The first evaluation goes by name, the next by slot through the compiled program.
    EvaluationState by_name;
    EvaluationState by_slot;
    std::vector<std::uint64_t> table_by_name;
    std::vector<std::uint64_t> table_by_slot;
    for (auto [state, table] : {std::pair{&by_name, &table_by_name}, std::pair{&by_slot, &table_by_slot}}) {
        clear_evaluation_state();
        kes::reseed_rand(1);
        *state = evaluation_state(kes::opt_func(x), kes::eval_error_message);
        for (int slot = 0; slot < kes::opt_parser.count_variables(); ++slot)
            table->push_back(std::bit_cast<std::uint64_t>(kes::opt_parser.slot_value(slot)));
    }
    KES_CONTRACT(by_name == by_slot && table_by_name == table_by_slot);
    clear_evaluation_state();
}

// ---- The calculator

constexpr int kMaxCalculations = 8;

void check_calculator(const QStringList& lines)
{
    kes::ScriptedDialogs* dialogs = &kes::fuzz::window_harness_dialogs();
    // A calculator of its own for each input: its variables and history start empty.
    const std::unique_ptr<kes::frmCal> calculator = std::make_unique<kes::frmCal>();
    for (const QString& line : lines.mid(0, kMaxCalculations)) {
        dialogs->messages.clear();
        calculator->txtExpression->setPlainText(line);
        if (!calculator->expression_changed()) continue;  // the same text again: nothing to calculate
        calculator->cmdCalculate_Click();
        for (const kes::MessageBoxRequest& message : dialogs->messages)
            KES_CONTRACT(!message.text.startsWith(QLatin1String("Internal Error trapped")));
        const QString answer = calculator->txtAnswer->text();
        KES_CONTRACT(answer.isEmpty() != dialogs->messages.empty());
        if (!answer.isEmpty()) KES_CONTRACT(calculator->txtHistory->plain_text().endsWith(QStringLiteral(" = ") + answer));
    }
    dialogs->messages.clear();
    QCoreApplication::sendPostedEvents();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 8192) return 0;
    kes::fuzz::window_harness_dialogs();
    kes::set_message_hook([](const std::string&, const std::string&, kes::MessageIcon) {});
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QStringList lines = kes::split_lines(kes::decode_text(bytes));
    try {
        switch (data[0] % 4) {
        case 0: check_table_formulas(lines, 1 + data[0] / 4 % 15); break;
        case 1: check_regression_model(lines); break;
        case 2: check_optimization(lines); break;
        case 3: check_calculator(lines); break;
        }
    } catch (const kes::RuntimeError& error) {
        std::fprintf(stderr, "RuntimeError %d: %s\n", error.number(), error.description().c_str());
        KES_CONTRACT(!"no RuntimeError leaves a consumer");
    }
    return 0;
}
