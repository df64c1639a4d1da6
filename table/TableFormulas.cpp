#include "table/TableFormulas.h"

#include "app/basGeneral_Lib.h"
#include "platform/Grid.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace kes {

namespace {

bool text_evaluation_only = false;

// Stands in for a referenced cell in the prepared text; no column name or formula holds it.
constexpr char16_t kMarkerChar = u'\x01';

// The value the parser gives "(" text ")" when text is a number, optionally negative, in the
// parser's own form (digits with at most one ".", an optional exponent); false for any other
// text, whose parenthesised form may parse otherwise.
bool plain_number(QAnyStringView cell, double& value)
{
    // The text as bytes: Latin-1 and UTF-8 as they are, UTF-16 narrowed with any character past
    // ASCII made one that no number holds.
    char stack[64];
    std::string heap;
    const std::string_view bytes = cell.visit([&](auto view) -> std::string_view {
        if constexpr (std::is_same_v<decltype(view), QStringView>) {
            const auto size = static_cast<std::size_t>(view.size());
            char* out = stack;
            if (size > sizeof stack) {
                heap.resize(size);
                out = heap.data();
            }
            for (std::size_t i = 0; i < size; ++i) {
                const char16_t c = view[static_cast<qsizetype>(i)].unicode();
                out[i] = c < 128 ? static_cast<char>(c) : '\x7f';
            }
            return {out, size};
        } else {
            return {reinterpret_cast<const char*>(view.data()), static_cast<std::size_t>(view.size())};
        }
    });
    const std::size_t first = bytes.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    const std::string_view t(bytes.data() + first, bytes.find_last_not_of(' ') + 1 - first);
    const std::size_t n = t.size();
    std::size_t i = t[0] == '-' ? 1 : 0;
    int mantissa_digits = 0;
    const auto digits = [&] {
        int count = 0;
        while (i < n && t[i] >= '0' && t[i] <= '9') {
            ++i;
            ++count;
        }
        return count;
    };
    mantissa_digits += digits();
    if (i < n && t[i] == '.') {
        ++i;
        mantissa_digits += digits();
    }
    if (mantissa_digits == 0) return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    if (i != n) return false;
    const auto result = std::from_chars(t.data(), t.data() + n, value);
    // Out of range the parser reads no number at all; the text path decides then.
    return result.ec == std::errc() && result.ptr == t.data() + n;
}

// A name that can stand inside a number's exponent ("E", "e12"): a substring test for it may
// hit a number put in for another column, which the prepared text cannot know of.
bool could_be_inside_a_number(const QString& name)
{
    static const QRegularExpression exponent_like(QStringLiteral("^[eE][0-9]*$"));
    return exponent_like.match(name).hasMatch();
}

// Evaluates a prepared tree alone, as Solve_expression evaluates; false when it fails.
bool evaluate_alone(ParseTree& tree, clsParse& parser, double& value, ExprProgram* program = nullptr)
{
    std::string error;
    value = kes::evaluate_alone(tree, parser, error, program);
    return error.empty();
}

bool parse_formula(const QString& formula, ParseTree& tree)
{
    TokenList tokens;
    tokenize(formula.toStdString(), tokens);
    std::string error;
    parse_tokens(1, tree, tokens, error);
    return error.empty();
}

// The distinct names of the variable leaves of the tree.
void collect_leaf_names(const ParseTree& tree, std::vector<std::string>& names)
{
    any_variable(tree, 1, [&names](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        return false;  // visit every leaf
    });
}

QString formula_of(const std::vector<QString>& formulas, int col)
{
    return col < static_cast<int>(formulas.size()) ? formulas[static_cast<std::size_t>(col)] : QString();
}

}  // namespace

void use_text_evaluation_only(bool on) { text_evaluation_only = on; }

QString formula_cell_text(double value, int digits) { return trimmed_number_digits(value, digits); }

std::optional<QString> formula_cell_text_of(QAnyStringView text, int digits)
{
    // The cells of a table read from a file are mostly plain numbers, which are written from
    // their own digits.
    QLatin1StringView latin1;
    const bool is_latin1 = text.visit([&latin1](auto view) {
        if constexpr (std::is_same_v<decltype(view), QLatin1StringView>) {
            latin1 = view;
            return true;
        } else {
            return false;
        }
    });
    thread_local std::string written;
    if (is_latin1 && plain_number_digits_text(latin1, digits, written)) {
        if (written == std::string_view(latin1.data(), static_cast<std::size_t>(latin1.size()))) return std::nullopt;
        return QString::fromLatin1(written.data(), static_cast<qsizetype>(written.size()));
    }
    const QString cell = text.toString();
    if (!is_numeric_text(cell)) return std::nullopt;
    QString shown = formula_cell_text(leading_number(cell), digits);
    if (shown == cell) return std::nullopt;
    return shown;
}

QStringList header_names(const Grid& grid)
{
    QStringList names;
    names.reserve(grid.Cols());
    for (int c = 0; c < grid.Cols(); ++c) names << grid.TextMatrix(0, c);
    return names;
}

// ---- Substituted formulas ---------------------------------------------------------------------

SubstitutedFormula::SubstitutedFormula(const QString& formula, const QStringList& names)
    : formula_(formula), names_(names)
{
    // The substitution with "0" for every filled cell: which columns it meets, and its text.
    QString text = formula;
    for (int c = 1; c < names.size(); ++c) {
        const QString& name = names[c];
        if (name.isEmpty() || !text.contains(name)) continue;
        referenced_.push_back(c);
        text = replace_whole_word(replace_whole_word(text, name, u'(' + name + u')'), name, QStringLiteral("0"));
    }
    substituted_ = text;

    by_slots_ = !formula.contains(kMarkerChar);
    for (int c = 1; c < names.size() && by_slots_; ++c) {
        const QString& name = names[c];
        if (name.isEmpty()) continue;
        by_slots_ = is_valid_variable_name(name.toStdString()) && !could_be_inside_a_number(name);
    }
    if (!by_slots_) return;

    // The same substitution with a variable of its own for every referenced column.
    QString prepared = formula;
    for (std::size_t k = 0; k < referenced_.size(); ++k) {
        const QString& name = names[referenced_[k]];
        const QString marker = kMarkerChar + QString::number(k);
        prepared = replace_whole_word(replace_whole_word(prepared, name, u'(' + name + u')'), name, marker);
        slots_.modify_add_var_value(marker.toStdString(), 0.0);
    }
    for (std::size_t k = 0; k < referenced_.size(); ++k)
        slot_of_.push_back(slots_.find_slot((kMarkerChar + QString::number(k)).toStdString()));
    parsed_ = parse_formula(prepared, tree_);
}

SubstitutedFormula::~SubstitutedFormula() = default;

bool SubstitutedFormula::made_for(const QString& formula, const Grid& grid) const
{
    if (formula != formula_ || grid.Cols() != names_.size()) return false;
    for (int c = 1; c < grid.Cols(); ++c)
        if (grid.TextMatrix(0, c) != names_[c]) return false;
    return true;
}

SubstitutedFormula::Result SubstitutedFormula::evaluate(const Grid& grid, int row, const QString& own_name)
{
    if (!by_slots_ || text_evaluation_only) return evaluate_as_text(grid, row, own_name);
    for (std::size_t k = 0; k < referenced_.size(); ++k) {
        const QAnyStringView cell = grid.textView(row, referenced_[k]);
        if (cell.isEmpty()) return {Outcome::EmptyReference};
        double number = 0.0;
        // Any other text may bring names of its own into the substituted text.
        if (!plain_number(cell, number)) return evaluate_as_text(grid, row, own_name);
        slots_.set_slot_value(slot_of_[k], number);
    }
    if (own_name_left(own_name)) return {Outcome::OwnNameLeft};
    double value = 0.0;
    if (!parsed_) return {Outcome::Failed};
    if (!program_.bound_to(slots_)) program_.compile({{&tree_, -1}}, slots_);
    if (!evaluate_alone(tree_, slots_, value, &program_)) return {Outcome::Failed};
    return {Outcome::Value, value};
}

bool SubstitutedFormula::own_name_left(const QString& own_name)
{
    if (own_name.isEmpty()) return false;
    if (!own_name_checked_ || own_name != own_name_) {
        own_name_ = own_name;
        own_name_left_ = substituted_.contains(own_name);
        own_name_checked_ = true;
    }
    return own_name_left_;
}

std::vector<std::optional<SubstitutedFormula::Result>> SubstitutedFormula::evaluate_rows(const Grid& grid,
                                                                                         const QString& own_name)
{
    const int rows = grid.Rows();
    std::vector<std::optional<Result>> results(static_cast<std::size_t>(std::max(rows, 0)));
    if (!by_slots_ || text_evaluation_only || !parsed_) return results;
    if (!program_.bound_to(slots_) && !program_.compile({{&tree_, -1}}, slots_)) return results;
    // Rows evaluated ahead must not draw, or the draws would come out of their order.
    if (!program_.has_column_form()) return results;

    // The rows evaluate would compute from numbers, and the numbers, column by column.
    const bool left = own_name_left(own_name);
    std::vector<int> numeric_rows;
    std::vector<std::vector<double>> numbers(referenced_.size());
    std::vector<double> row_numbers(referenced_.size());
    for (int r = 1; r < rows; ++r) {
        std::optional<Result>& result = results[static_cast<std::size_t>(r)];
        bool numeric = true;
        for (std::size_t k = 0; k < referenced_.size() && numeric; ++k) {
            const QAnyStringView cell = grid.textView(r, referenced_[k]);
            if (cell.isEmpty()) result = Result{Outcome::EmptyReference};
            numeric = !cell.isEmpty() && plain_number(cell, row_numbers[k]);
        }
        if (!numeric) continue;
        if (left) {
            result = Result{Outcome::OwnNameLeft};
            continue;
        }
        numeric_rows.push_back(r);
        for (std::size_t k = 0; k < referenced_.size(); ++k) numbers[k].push_back(row_numbers[k]);
    }

    std::vector<ColumnInput> inputs;
    for (std::size_t k = 0; k < referenced_.size(); ++k) inputs.push_back({slot_of_[k], numbers[k].data()});
    std::vector<double> values(numeric_rows.size());
    std::vector<bool> ok;
    evaluate_each_alone(tree_, slots_, program_, inputs, values.size(), values.data(), ok);
    for (std::size_t i = 0; i < numeric_rows.size(); ++i)
        results[static_cast<std::size_t>(numeric_rows[i])] =
            ok[i] ? Result{Outcome::Value, values[i]} : Result{Outcome::Failed};
    return results;
}

SubstitutedFormula::Result SubstitutedFormula::evaluate_as_text(const Grid& grid, int row, const QString& own_name)
{
    QString text = formula_;
    bool filled = true;
    bool numbers = true;
    for (int c = 1; c < names_.size(); ++c) {
        const QString& name = names_[c];
        if (name.isEmpty() || !text.contains(name)) continue;
        const QString cell = grid.TextMatrix(row, c);
        if (cell.isEmpty()) {
            filled = false;  // the other columns are still looked at, as they change nothing now
            continue;
        }
        // A cell that is no number ("3,26", a header pasted as data, "2*3") is no input of a
        // formula: the row fails, as it does when the whole table is recomputed. Its text is not
        // put in, so that it brings no names of its own.
        const bool number = is_numeric_text(cell);
        numbers = numbers && number;
        text = replace_whole_word(replace_whole_word(text, name, u'(' + name + u')'), name,
                                  number ? cell : QStringLiteral("0"));
    }
    if (!filled) return {Outcome::EmptyReference};
    if (!own_name.isEmpty() && text.contains(own_name)) return {Outcome::OwnNameLeft};
    if (!numbers) return {Outcome::Failed};
    bool ok = false;
    std::string message;
    double value = 0.0;
    empty_.Solve_expression(text.toStdString(), ok, message, value);
    if (!ok) return {Outcome::Failed};
    return {Outcome::Value, value};
}

FormulaCache::FormulaCache() = default;
FormulaCache::~FormulaCache() = default;

SubstitutedFormula& FormulaCache::get(int col, const QString& formula, const Grid& grid)
{
    if (col >= static_cast<int>(columns_.size())) columns_.resize(static_cast<std::size_t>(col) + 1);
    Entry& entry = columns_[static_cast<std::size_t>(col)];
    const bool checked = entry.formula && batch_ != 0 && entry.checked_in_batch == batch_;
    if (checked && entry.formula->formula() == formula) return *entry.formula;
    if (!entry.formula || !entry.formula->made_for(formula, grid))
        entry.formula = std::make_unique<SubstitutedFormula>(formula, header_names(grid));
    entry.checked_in_batch = batch_;
    return *entry.formula;
}

// ---- Every formula cell -----------------------------------------------------------------------

namespace {

void recalculate_by_text(Grid& grid, const std::vector<QString>& formulas, int digits)
{
    clsParse parser;
    const int cols = grid.Cols();
    for (int r = 1; r < grid.Rows(); ++r) {
        parser.remove_all_vars();
        for (int c = 1; c < cols; ++c) {
            const QString cell = grid.TextMatrix(r, c);
            if (trim_blanks(formula_of(formulas, c)).isEmpty() && !cell.isEmpty() && is_numeric_text(cell))
                parser.modify_add_var_value(grid.TextMatrix(0, c).toStdString(), leading_number(cell));
        }
        for (int c = 1; c < cols; ++c) {
            const QString formula = formula_of(formulas, c);
            if (trim_blanks(formula).isEmpty() || grid.TextMatrix(r, c).isEmpty()) continue;
            bool ok = false;
            std::string message;
            double value = 0.0;
            parser.Solve_expression(formula.toStdString(), ok, message, value);
            if (ok) {
                grid.setTextMatrix(r, c, formula_cell_text(value, digits));
                parser.modify_add_var_value(grid.TextMatrix(0, c).toStdString(), value);
            } else {
                grid.setTextMatrix(r, c, kFormulaErrorText);
            }
        }
    }
}

// Every formula parsed once. A row's variables are only those that some formula reads: the
// numeric cells of plain columns and the formula values computed so far, by name. A formula
// whose variables are all defined is evaluated against one table that holds every name read;
// one that misses a name is evaluated against a table of exactly the defined names, so that it
// fails as it would have alone (or not, when the name lies in a branch it does not take).
//
// A formula column reads only its own row, and in it only plain cells and the formula columns to
// its left, so the table can be computed column after column instead of row after row, each
// column's rows evaluated in columns by its compiled program. The order differs only for the
// draws from rand, which come row after row: with two formula columns that draw, the table is
// computed row after row.
class PreparedRecalculation {
public:
    PreparedRecalculation(const Grid& grid, const std::vector<QString>& formulas) : rows_(grid.Rows())
    {
        const int cols = grid.Cols();
        column_name_.assign(static_cast<std::size_t>(cols), -1);
        columns_.resize(static_cast<std::size_t>(cols));
        for (int c = 1; c < cols; ++c) {
            Column& column = columns_[static_cast<std::size_t>(c)];
            const QString formula = formula_of(formulas, c);
            column.is_formula = !trim_blanks(formula).isEmpty();
            if (!column.is_formula) continue;
            column.tree = std::make_unique<ParseTree>();
            column.parsed = parse_formula(formula, *column.tree);
            if (!column.parsed) continue;
            std::vector<std::string> leaves;
            collect_leaf_names(*column.tree, leaves);
            for (const std::string& name : leaves) column.leaves.push_back(name_index(name));
        }
        // Cells define the variable of their header's name, blanks at its ends removed.
        for (int c = 1; c < cols; ++c) {
            const auto found = index_.find(trim_blanks(grid.TextMatrix(0, c)).toStdString());
            if (found != index_.end()) column_name_[static_cast<std::size_t>(c)] = found->second;
        }
        for (const std::string& name : names_) all_.modify_add_var_value(name, 0.0);
        for (const std::string& name : names_) slot_.push_back(all_.find_slot(name));
        for (Column& column : columns_) {
            if (column.parsed) column.program.compile({{column.tree.get(), -1}}, all_);
        }
        defined_.assign(names_.size(), std::vector<char>(static_cast<std::size_t>(std::max(rows_, 0)), 0));
        value_.assign(names_.size(), std::vector<double>(static_cast<std::size_t>(std::max(rows_, 0)), 0.0));
    }

    void run(Grid& grid, int digits)
    {
        define_plain_cells(grid);
        const int cols = grid.Cols();
        int drawing = 0;
        for (const Column& column : columns_) drawing += column.parsed && !column.program.has_column_form();
        if (drawing > 1) {
            for (int r = 1; r < rows_; ++r)
                for (int c = 1; c < cols; ++c)
                    if (columns_[static_cast<std::size_t>(c)].is_formula && !grid.TextMatrix(r, c).isEmpty())
                        compute_cell(grid, c, r, digits);
            return;
        }
        for (int c = 1; c < cols; ++c) {
            if (columns_[static_cast<std::size_t>(c)].is_formula) compute_column(grid, c, digits);
        }
    }

private:
    struct Column {
        bool is_formula = false;
        bool parsed = false;
        std::unique_ptr<ParseTree> tree;
        std::vector<int> leaves;  // indexes into names_
        ExprProgram program;      // tree compiled for all_
    };

    int name_index(const std::string& name)
    {
        const auto [it, added] = index_.emplace(name, static_cast<int>(names_.size()));
        if (added) names_.push_back(name);
        return it->second;
    }

    // Every row's plain numeric cells, which define their names before any formula is computed.
    void define_plain_cells(const Grid& grid)
    {
        for (int c = 1; c < grid.Cols(); ++c) {
            const int name = column_name_[static_cast<std::size_t>(c)];
            if (name < 0 || columns_[static_cast<std::size_t>(c)].is_formula) continue;
            for (int r = 1; r < rows_; ++r) {
                const QString cell = grid.TextMatrix(r, c);
                if (cell.isEmpty() || !is_numeric_text(cell)) continue;
                defined_[static_cast<std::size_t>(name)][static_cast<std::size_t>(r)] = true;
                value_[static_cast<std::size_t>(name)][static_cast<std::size_t>(r)] = leading_number(cell);
            }
        }
    }

    bool all_defined(const Column& column, int row) const
    {
        for (const int leaf : column.leaves)
            if (!defined_[static_cast<std::size_t>(leaf)][static_cast<std::size_t>(row)]) return false;
        return true;
    }

    // The formula of column c for every row whose cell is not empty: the rows where all its names
    // are defined in columns, the others one by one; rows after rows where it draws from rand.
    void compute_column(Grid& grid, int c, int digits)
    {
        Column& column = columns_[static_cast<std::size_t>(c)];
        std::vector<int> rows;
        for (int r = 1; r < rows_; ++r)
            if (!grid.textView(r, c).isEmpty()) rows.push_back(r);
        if (!column.parsed || !column.program.has_column_form()) {
            for (const int r : rows) compute_cell(grid, c, r, digits);
            return;
        }
        std::vector<int> batch;
        for (const int r : rows)
            if (all_defined(column, r)) batch.push_back(r);
        std::vector<std::vector<double>> numbers(column.leaves.size());
        std::vector<ColumnInput> inputs;
        for (std::size_t k = 0; k < column.leaves.size(); ++k) {
            const std::vector<double>& values = value_[static_cast<std::size_t>(column.leaves[k])];
            for (const int r : batch) numbers[k].push_back(values[static_cast<std::size_t>(r)]);
            inputs.push_back({slot_[static_cast<std::size_t>(column.leaves[k])], numbers[k].data()});
        }
        std::vector<double> values(batch.size());
        std::vector<bool> ok;
        evaluate_each_alone(*column.tree, all_, column.program, inputs, batch.size(), values.data(), ok);
        std::size_t next = 0;
        for (const int r : rows) {
            if (next < batch.size() && batch[next] == r) {
                put_result(grid, c, r, ok[next], values[next], digits);
                ++next;
            } else {
                compute_cell(grid, c, r, digits);
            }
        }
    }

    void compute_cell(Grid& grid, int c, int r, int digits)
    {
        double value = 0.0;
        const bool ok = columns_[static_cast<std::size_t>(c)].parsed && evaluate(columns_[static_cast<std::size_t>(c)], r, value);
        put_result(grid, c, r, ok, value, digits);
    }

    // A computed cell shows its value and defines its name with it; a failed one shows "$Err!"
    // and defines nothing.
    void put_result(Grid& grid, int c, int r, bool ok, double value, int digits)
    {
        if (!ok) {
            grid.setTextMatrix(r, c, kFormulaErrorText);
            return;
        }
        grid.setTextMatrix(r, c, formula_cell_text(value, digits));
        const int name = column_name_[static_cast<std::size_t>(c)];
        if (name >= 0) {
            defined_[static_cast<std::size_t>(name)][static_cast<std::size_t>(r)] = true;
            value_[static_cast<std::size_t>(name)][static_cast<std::size_t>(r)] = value;
        }
    }

    bool evaluate(Column& column, int row, double& value)
    {
        const auto at = static_cast<std::size_t>(row);
        if (all_defined(column, row)) {
            for (const int leaf : column.leaves)
                all_.set_slot_value(slot_[static_cast<std::size_t>(leaf)], value_[static_cast<std::size_t>(leaf)][at]);
            return evaluate_alone(*column.tree, all_, value, &column.program);
        }
        exact_.remove_all_vars();
        for (const int leaf : column.leaves)
            if (defined_[static_cast<std::size_t>(leaf)][at])
                exact_.modify_add_var_value(names_[static_cast<std::size_t>(leaf)], value_[static_cast<std::size_t>(leaf)][at]);
        return evaluate_alone(*column.tree, exact_, value);
    }

    int rows_;
    std::vector<Column> columns_;
    std::vector<int> column_name_;  // the name each column's cells define; -1 when no formula reads it
    std::vector<std::string> names_;
    std::unordered_map<std::string, int> index_;
    std::vector<int> slot_;  // slot of each name in all_
    // By name and row: whether the name is defined in the row by now, and its value.
    std::vector<std::vector<char>> defined_;
    std::vector<std::vector<double>> value_;
    clsParse all_;
    clsParse exact_;
};

}  // namespace

void recalculate_formula_cells(Grid& grid, const std::vector<QString>& formulas, int digits)
{
    if (text_evaluation_only) {
        recalculate_by_text(grid, formulas, digits);
        return;
    }
    PreparedRecalculation prepared(grid, formulas);
    prepared.run(grid, digits);
}

}  // namespace kes
