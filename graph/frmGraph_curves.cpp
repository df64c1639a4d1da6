// The "Curves and Functions" panel of the graph window: the curve list, function curves, curve
// names and derived curves.

#include "graph/frmGraph.h"

#include "app/BoxRefusal.h"
#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "expr/ExprProgram.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "graph/GraphRanges.h"
#include "platform/Dialogs.h"
#include "platform/MsgBox.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace kes {

namespace {

// The expression's syntax checked without a variable table, its length as the parser takes it
// too; its variables in the order the checker gives them. A fault is shown ("Syntax Error: ...",
// "The expression is too long: ...") and gives false.
bool syntax_checked(const QString& expression, QStringList& variables)
{
    // A fault found before the full check is shown at once, and the expression counts as rejected.
    if (const QString fault = syntax_fault(expression); !fault.isEmpty()) {
        guide_message(fault, MsgIcon::Exclamation);
        return false;
    }
    int var_count = 0;
    std::vector<std::string> var_names;
    bool ok = false;
    std::string message;
    // The parser has no variables, so every name in the expression comes back in var_names; only
    // that list is used from this call.
    const clsParse no_table;
    check_syntax(expression.toStdString(), var_count, var_names, ok, message, no_table, false);
    variables.clear();
    // var_names is 1-based like the rest of the program, so element 0 is skipped.
    for (int v = 1; v <= var_count; ++v) variables << QString::fromStdString(var_names[static_cast<std::size_t>(v)]);
    return true;
}

void fill_list(QListWidget* list, const std::vector<std::pair<QString, bool>>& entries)
{
    // Signals are blocked while the list is rebuilt, so no handler connected to them runs for
    // items that are only being refilled.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const auto& [text, checked] : entries) {
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    // Making the first row current gives the lookups below a row to map whenever the list is not
    // empty.
    if (list->count() > 0) list->setCurrentRow(0);
}

// The index (from 1) of the row-th entry (from 0) among those for which present holds; 0 when
// there is none.
template <typename Present>
int nth_present(int row, int last, Present present)
{
    if (row < 0) return 0;
    // row counts down only on entries that are present. For example, with entries present at 2, 5
    // and 7 and row 1: i = 2 takes row from 1 to 0, then i = 5 finds row at 0 and returns 5.
    for (int i = 1; i <= last; ++i)
        if (present(i) && row-- == 0) return i;
    return 0;
}

}  // namespace

// ---- The two lists

void frmGraph::optScatter_Click()
{
    // The list shows the scatter curves whichever way it was asked to, and the option says so.
    optScatter->setChecked(true);
    // A curve's name sits at i + 1 because name 1 belongs to the x column. Unnamed curves are left
    // out, and current_scatter_curve skips them by the same test, so list rows map back to curve
    // numbers.
    std::vector<std::pair<QString, bool>> entries;
    for (int i = 1; i <= s_.n_curves; ++i) {
        const QString& name = s_.curve_names[static_cast<std::size_t>(i) + 1];
        if (!name.isEmpty()) entries.emplace_back(name, s_.curve_visible[static_cast<std::size_t>(i)]);
    }
    fill_list(lstCurves, entries);
    cmdEditFunc->hide();
    cmdYTitle->show();
    // The rename button takes the place the edit button leaves empty.
    cmdYTitle->move(cmdEditFunc->x(), cmdYTitle->y());
}

void frmGraph::optFunction_Click()
{
    optFunction->setChecked(true);
    std::vector<std::pair<QString, bool>> entries;
    // Empty slots are skipped here and in current_function_slot alike, so row and slot stay in
    // step.
    for (int f = 1; f <= kMaxFunctionCurves; ++f)
        if (!s_.func_curves[f].isEmpty()) entries.emplace_back(s_.func_curves[f], s_.func_visible[f]);
    fill_list(lstCurves, entries);
    cmdEditFunc->show();
    cmdYTitle->hide();
}

int frmGraph::current_scatter_curve() const
{
    return nth_present(lstCurves->currentRow(), s_.n_curves,
                       [this](int i) { return !s_.curve_names[static_cast<std::size_t>(i) + 1].isEmpty(); });
}

int frmGraph::current_function_slot() const
{
    return nth_present(lstCurves->currentRow(), kMaxFunctionCurves, [this](int f) { return !s_.func_curves[f].isEmpty(); });
}

void frmGraph::lstCurves_ItemCheck()
{
    const QListWidgetItem* item = lstCurves->currentItem();
    if (!item) return;
    const bool checked = item->checkState() == Qt::Checked;
    if (optFunction->isChecked()) {
        const int slot = current_function_slot();
        // An unchanged state returns early, so a click that changes nothing does not redraw.
        if (slot == 0 || s_.func_visible[slot] == checked) return;
        s_.func_visible[slot] = checked;
    } else {
        const int curve = current_scatter_curve();
        if (curve == 0 || s_.curve_visible[static_cast<std::size_t>(curve)] == checked) return;
        s_.curve_visible[static_cast<std::size_t>(curve)] = checked;
    }
    try {
        // The ranges follow the new set of visible curves only when auto scale is on. A range
        // failure is shown, and the redraw below still runs with the ranges as they stand.
        if (s_.auto_scale) find_axis_ranges(s_, s_.curve_data, s_.y_min, s_.y_max, s_.x_min, s_.x_max);
    } catch (const RuntimeError& failure) {
        msg_box(QString::fromStdString(failure.description()), MsgIcon::Critical, QStringLiteral("Error"));
    }
    redraw_graph();
}

// ---- Function curves

bool frmGraph::check_function_expression(const QString& expression)
{
    QStringList variables;
    if (!syntax_checked(expression, variables)) return false;
    // The check passes no variable at all (a constant) or exactly one named x in either case: "5"
    // and "2*X" pass, "x*y" does not.
    if (variables.size() >= 2 || (variables.size() == 1 && variables[0].toLower() != QLatin1String("x"))) {
        guide_message(QStringLiteral("Only 'x' variable is allowed in the algebraic expression."), MsgIcon::Exclamation);
        return false;
    }
    return true;
}

void frmGraph::cmdAddFunc_Click()
{
    // In scatter mode the Add button runs Curves menu item 10 and then rebuilds the scatter list.
    if (optScatter->isChecked()) {
        mnuCurvesItem_Click(10);
        optScatter_Click();
        return;
    }
    // kMaxFunctionCurves is the cap the message states as 30.
    if (s_.n_functions >= kMaxFunctionCurves) {
        guide_message(QStringLiteral("You can not use more than  30 user function curves. Selection aborted."));
        return;
    }
    const std::optional<QString> answer =
        ask_until_accepted(QStringLiteral("Enter new y function curve.\r"
                                          "Numeric expression as function of x,\r"
                                          "For example: x*(sin(x)+2)\r"
                                          "\r"
                                          "Change the y scale if the curve cannot be seen."),
                           QStringLiteral("Kestrane"), QString(),
                           [this](const QString& text) { return check_function_expression(text); });
    // No answer means the dialog was cancelled, and nothing changes.
    if (!answer) return;
    // The new curve takes slot n_functions + 1, with slots 1..n_functions taken as filled.
    ++s_.n_functions;
    s_.func_curves[s_.n_functions] = *answer;
    s_.func_visible[s_.n_functions] = true;
    redraw_graph();
    optFunction_Click();
}

void frmGraph::cmdEditFunc_Click()
{
    const QListWidgetItem* item = lstCurves->currentItem();
    if (lstCurves->count() == 0 || !item) return;
    int slot = 0;
    // The slot is found by matching the item's text, not its row, so of two equal expressions the
    // first slot is edited.
    for (int f = 1; f <= kMaxFunctionCurves && slot == 0; ++f)
        if (s_.func_curves[f] == item->text()) slot = f;
    if (slot == 0) return;
    const std::optional<QString> answer =
        ask_until_accepted(QStringLiteral("Edit y function curve\r(Numeric expression as function of x)."),
                           QStringLiteral("Kestrane"), s_.func_curves[slot],
                           [this](const QString& text) { return check_function_expression(text); });
    if (!answer) return;
    s_.func_curves[slot] = *answer;
    // An edited curve is shown again even if it was unchecked.
    s_.func_visible[slot] = true;
    redraw_graph();
    optFunction_Click();
}

// ---- Curve names

void frmGraph::cmdYTitle_Click()
{
    const int curve = current_scatter_curve();
    if (curve == 0) return;
    // This is a reference into the state, so the assignment below renames the curve itself.
    QString& name = s_.curve_names[static_cast<std::size_t>(curve) + 1];
    const QString answer = dialogs().input_box(QStringLiteral("Enter new title."), QStringLiteral("Kestrane Guide"), name);
    // An answer that is empty once trimmed keeps the old name.
    if (trim_blanks(answer).isEmpty()) return;
    // The x list holds the same names, so the old name is searched there before the rename and its
    // entry follows the new one.
    const int entry = cmbX->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry >= 0) cmbX->setItemText(entry, answer);
    name = answer;
    optScatter_Click();
    redraw_graph();
}

// ---- Derived curves

void frmGraph::add_derived_scatter_curve()
{
    if (s_.n_curves >= kMaxGraphCurves) {
        guide_message(QStringLiteral("You can not use more than  249 scatter curves. Selection aborted."));
        return;
    }
    const QString title = QStringLiteral("Add derived scatter curve");

    QString name;
    while (true) {
        const QString answer = dialogs().input_box(
            QStringLiteral("Step 1 of 2.\r\rEnter the name of derived function curve. This must be a valid and unique "
                           "variable name."),
            title, last_derived_name_);
        // Each answer, valid or not, is kept so the next prompt starts from it.
        last_derived_name_ = answer;
        // An empty answer ends the command with nothing added.
        if (answer.isEmpty()) return;
        const QString trimmed = trim_blanks(answer);
        if (!is_valid_variable_name(answer.toStdString())) {
            guide_message(u'\'' + answer + QStringLiteral("' is not a valid variable name"), MsgIcon::Exclamation);
            continue;
        }
        bool duplicate = false;
        // The comparison starts at column 1, the x name, so a derived curve cannot take the x
        // variable's name either.
        for (std::size_t col = 1; col < s_.curve_names.size(); ++col)
            if (trim_blanks(s_.curve_names[col]) == trimmed) duplicate = true;
        if (duplicate) {
            guide_message(u'\'' + answer + QStringLiteral("' is not a unique variable name"), MsgIcon::Exclamation);
            continue;
        }
        name = trimmed;
        break;
    }

    QString expression;
    while (true) {
        const QString answer = dialogs().input_box(
            QStringLiteral("Step 2 of 2.\r\rEnter the algebraic expression as function of other scatter curve names."),
            title, last_derived_expression_);
        last_derived_expression_ = answer;
        if (answer.isEmpty()) return;
        QStringList variables;
        // A syntax fault has already been shown; the prompt comes back with the same text.
        if (!syntax_checked(answer, variables)) continue;
        QString unknown;
        for (const QString& variable : variables) {
            // Only the first unknown name is reported.
            if (!unknown.isEmpty()) break;
            bool known = false;
            // Names are compared trimmed and case-sensitively, and the x column counts as known,
            // so the expression may use it.
            for (std::size_t col = 1; col < s_.curve_names.size() && !known; ++col)
                known = trim_blanks(s_.curve_names[col]) == variable;
            if (!known) unknown = variable;
        }
        if (!unknown.isEmpty()) {
            guide_message(u'\'' + unknown + QStringLiteral("' is not a known scatter curve name"), MsgIcon::Exclamation);
            continue;
        }
        expression = trim_blanks(answer);
        break;
    }

    // The curve is added before it is computed: a failure leaves it there, with zeros from the
    // failing point on, and the two saved orders as wide as the data (zeros too).
    const int n = ++s_.n_curves;
    // New entries arrive hidden; only the new curve is then made visible.
    s_.curve_visible.resize(static_cast<std::size_t>(n) + 1, false);
    // Names run from 1 to n + 1, with x first, hence n + 2 elements.
    s_.curve_names.resize(static_cast<std::size_t>(n) + 2);
    s_.curve_names[static_cast<std::size_t>(n) + 1] = name + QStringLiteral(" = ") + expression;
    s_.curve_visible[static_cast<std::size_t>(n)] = true;
    // Each matrix gains column n + 1, which stays 0 until it is computed.
    for (Mat* data : {&s_.curve_data, &s_.sorted_data, &s_.unsorted_data}) data->redim_preserve(n + 1, s_.n_points);

    // A failure returns before ranges, orders and the list are brought up to date.
    if (!compute_derived_column(expression.toStdString(), n)) {
        msg_box(QStringLiteral("Error found while evaluating derived curve.\rPlease close the current graph window."),
                MsgIcon::Critical, QStringLiteral("Fatal Error"));
        return;
    }
    try {
        find_axis_ranges(s_, s_.curve_data, s_.y_min, s_.y_max, s_.x_min, s_.x_max);
    } catch (const RuntimeError& failure) {
        msg_box(QString::fromStdString(failure.description()), MsgIcon::Critical, QStringLiteral("Error"));
    }
    // Both saved orders are rebuilt from curve_data with the new column. curve_data then returns
    // to the unsorted order when sorting by x is off.
    s_.unsorted_data = s_.curve_data;
    sort_data_by_x(s_.curve_data, s_.n_points, s_.n_curves);
    s_.sorted_data = s_.curve_data;
    if (!s_.sort_by_x) s_.curve_data = s_.unsorted_data;
    optScatter_Click();
}

bool frmGraph::compute_derived_column(const std::string& expression, int n)
{
    // Every column's name is a variable, set point by point; a later column of the same name
    // wins, as each is set in turn. The expression is parsed once for all the points.
    std::vector<int> column_slots(static_cast<std::size_t>(n) + 1, -1);
    // Every column name is registered with value 0 before any slot is looked up. Column col of
    // curve_data belongs to curve_names[col], and column 1 is x.
    for (int col = 1; col <= n; ++col)
        derived_curve_parser_.modify_add_var_value(s_.curve_names[static_cast<std::size_t>(col)].toStdString(), 0);
    for (int col = 1; col <= n; ++col)
        column_slots[static_cast<std::size_t>(col)] =
            derived_curve_parser_.find_slot(trim_blanks(s_.curve_names[static_cast<std::size_t>(col)]).toStdString());

    TokenList tokens;
    ParseTree tree;
    std::string message;
    tokenize(expression, tokens);
    parse_tokens(1, tree, tokens, message);
    // A parse error gives false before any point is computed, so the whole new column stays 0.
    if (!message.empty()) return false;

    // As for any evaluation made between the steps of a solve, the solve's recorded failure is
    // kept and comes back afterwards.
    const SideEvaluation side;
    // The points are computed in columns, every column's values read where they lie; a point the
    // column form does not compute is walked, and the first that fails ends the curve.
    ExprProgram program;
    program.compile({{&tree, -1}}, derived_curve_parser_);
    // A negative point count is treated as no points.
    std::vector<double> values(static_cast<std::size_t>(std::max(s_.n_points, 0)));
    std::vector<ColumnInput> inputs;
    // input.values[i] reads point i + 1 of the column. With no points, no inputs are built.
    for (int col = 1; col <= n && !values.empty(); ++col)
        inputs.push_back({column_slots[static_cast<std::size_t>(col)], &s_.curve_data(col, 1)});
    // evaluate_points returns how many leading points were computed. The fallback sets every
    // column's slot for point i, evaluates the tree, and fails when the evaluation leaves a
    // message.
    const std::size_t computed = program.evaluate_points(inputs, values.size(), values.data(), [&](std::size_t i) {
        for (const ColumnInput& input : inputs) derived_curve_parser_.set_slot_value(input.slot, input.values[i]);
        values[i] = evaluate_tree(tree, 1, derived_curve_parser_, message);
        return message.empty();
    });
    // Only the computed points are stored. With 10 points and a failure at point 4, points 1..3
    // are set, 4..10 stay 0, and the result is false.
    for (std::size_t i = 0; i < computed; ++i) s_.curve_data(n + 1, static_cast<int>(i) + 1) = values[i];
    return computed == values.size();
}

}  // namespace kes
