// The nonlinear regression page: the model dialog, the parameter grid, the run and its outputs.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <string>

#include "app/NumberCellKeys.h"
#include "app/ProblemWindow.h"
#include "app/SolutionCounters.h"
#include "app/basGridHelpers.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/basSettings.h"
#include "app/frmSolution.h"
#include "expr/basParse.h"
#include "numerics/NR_REG.h"
#include "platform/BusyCursor.h"
#include "platform/Grid.h"
#include "regression/NlrModel.h"
#include "table/ReadingsLeftOut.h"
#include "regression/RegressionPart.h"
#include "regression/RegressionReports.h"
#include "regression/frmREGnlr.h"

namespace kes {

// ---- Model entry and the parameter grid -----------------------------------------------------

void RegressionPart::cmdEnterNLR_Click()
{
    frmREGnlr dialog(&w_);
    dialog.cmbDepVar->clear();
    dialog.owner_form = &w_;
    dialog.cmbDepVar->addItems(column_names);
    const QString model = w_.txtNoneLinearModel->text();
    // Text before the first '=' names the dependent column and the rest is the expression. Without
    // an '=', the dialog opens on the first column with an empty expression.
    const qsizetype equals = model.indexOf(u'=');
    if (equals >= 0) {
        dialog.txtModel->setText(model.mid(equals + 1).trimmed());
        // The dependent column when it is still listed, otherwise the last entry.
        const QString dependent = model.left(equals).trimmed();
        for (int i = 0; i < dialog.cmbDepVar->count(); ++i) {
            // The entry is selected before it is compared. That is why the last entry stays chosen
            // when no name matches, and why a match ends the loop with its own entry selected.
            dialog.cmbDepVar->setCurrentIndex(i);
            if (dialog.cmbDepVar->itemText(i).trimmed() == dependent) break;
        }
    } else {
        dialog.cmbDepVar->setCurrentIndex(0);
        dialog.txtModel->clear();
    }
    const QString model_before = w_.txtNoneLinearModel->text();
    // The flag from changes_grid, taken around the modal run of the dialog, covers the guess grid.
    // The comparison of the model text below covers the model line, so either kind of edit marks
    // the table unsaved.
    const bool guesses_changed = changes_grid(*w_.grdNlrGuess, [&dialog] { dialog.exec(); });
    // Cancelled, or the same model entered again with its guesses kept: nothing changed.
    if (guesses_changed || w_.txtNoneLinearModel->text() != model_before) w_.set_table_saved(false);
}

void RegressionPart::build_grdNlrGuess(const QString& model, const QString& dep_var)
{
    Grid* grid = w_.grdNlrGuess;
    // The guesses typed so far stay with the parameters the new model still has.
    QStringList previous_names;
    QStringList previous_guesses;
    // Row 0 is the heading, so reading starts at row 1. When a name repeats, only its first row's
    // guess is kept.
    for (int row = 1; row < grid->Rows(); ++row) {
        if (previous_names.contains(grid->TextMatrix(row, 0))) continue;
        previous_names << grid->TextMatrix(row, 0);
        previous_guesses << grid->TextMatrix(row, 1);
    }
    // Only the heading row is left, and the rows below are rebuilt from the new model.
    grid->setRows(1);

    const ModelNames names = analyse_model(model, column_names);
    // These lists are stored on the window because run_nonlinear_regression reads the independent
    // names from here rather than analysing the model again.
    w_.model_params = names.params;
    w_.model_indep_vars = names.indep_vars;
    for (const QString& name : names.params) {
        const qsizetype known = previous_names.indexOf(name);
        // For example, old rows a=2 and b=5 with new parameters b and c give the rows "b 5" and
        // "c" with an empty guess.
        grid->AddItem(name + u'\t' + (known >= 0 ? previous_guesses[known] : QString()));
    }
    lblModelVars->setText(names_caption(names.params));
    lblnDependentVars->setText(names_caption(names.indep_vars));
    lblDependentVar->setText(dep_var.trimmed().isEmpty() ? QStringLiteral("unknown") : dep_var);
}

void RegressionPart::grdNlrGuess_KeyPress(int& key_ascii)
{
    Grid* grid = w_.grdNlrGuess;
    // Only the guess column of data rows takes typing. The table is marked unsaved only when
    // guess_typing_ accepts the key.
    if (grid->Row() < 1 || grid->Col() != 1 || !guess_typing_.type(key_ascii)) return;
    w_.set_table_saved(false);
    // The column grows with the number as it is typed, as the data table's do.
    grid->setColWidth(1, col_width_for_texts(*grid, 1, grid->ColWidth(1)));
}

void RegressionPart::grdNlrGuess_KeyDown(int& key_code, int shift)
{
    // Delete empties the selected guesses, as it empties the table's cells.
    Grid* grid = w_.grdNlrGuess;
    // Key code 46 with no modifier on a data row is the only case handled. Shifted or controlled
    // Delete, and the heading row, pass through.
    if (key_code != 46 || shift != 0 || grid->Row() < 1) return;
    if (changes_grid(*grid, [grid] { grid_clipboard(*grid, 3); })) w_.set_table_saved(false);  // 3: clear
}

// ---- The run --------------------------------------------------------------------------------

void RegressionPart::run_nonlinear_regression()
{
    const QString model_line = w_.txtNoneLinearModel->text();
    QString syntax_message;
    bool syntax_ok = false;
    // The syntax of the whole line is checked before any data is read, so every later step can
    // assume a well-formed model.
    check_nlr_model_syntax(model_line, model_parser_, syntax_message, syntax_ok);
    if (!syntax_ok) {
        guide_message(syntax_message);
        return;
    }
    // These names come from the last build of the guess grid, in model order.
    const QStringList indep_names = w_.model_indep_vars;
    const int m = static_cast<int>(indep_names.size());
    if (m == 0) {
        guide_message(QStringLiteral("Independent variable/s not specified in the model."), MsgIcon::Exclamation);
        return;
    }
    const qsizetype equals = model_line.indexOf(u'=');
    if (equals < 0) {
        guide_message(QStringLiteral("The nonlinear model was not entered properly. Use the format: <dep var> = "
                                     "<nonlinear expression>"),
                      MsgIcon::Exclamation);
        return;
    }
    const QString y_name = model_line.left(equals).trimmed();
    // A result of 0 means no column carries that name, since data columns are numbered from 1.
    const int y_col = last_column_named(y_name);
    if (y_col == 0) {
        guide_message(QStringLiteral("Y function is not a valid column name."), MsgIcon::Exclamation);
        return;
    }
    // Columns renamed since the model was analysed leave names that find no data.
    std::vector<int> columns{y_col};
    for (const QString& name : indep_names) {
        const int col = last_column_named(name);
        if (col == 0) {
            guide_message(QStringLiteral("Independent variable ") + name + QStringLiteral(" is not a valid column name."),
                          MsgIcon::Exclamation);
            return;
        }
        columns.push_back(col);
    }

    // The sample size comes from the rows filled across all model columns together.
    const int n = filled_rows(columns);
    const ReadingColumns reading_columns{indep_names + QStringList{y_name}, {y_col}, {y_name},
                                         m == 1 ? columns.at(1) : 0, m == 1 ? indep_names.front() : QString()};
    const QString left_out = readings_left_out(*w_.grdMain, n, reading_columns, ReadingsUse::fitted);
    Mat x(n, m);
    Vec y(n);
    // A cell that holds no number ("$Err!") stops the run with its row and column named.
    for (int i = 1; i <= n; ++i) {
        y(i) = number_in_cell(i, y_col);
        for (int k = 1; k <= m; ++k) x(i, k) = number_in_cell(i, columns[static_cast<std::size_t>(k)]);
    }

    const Grid* grid = w_.grdNlrGuess;
    // The parameter count is the grid's rows less the heading, with the k-th row giving the k-th
    // parameter.
    const int p = grid->Rows() - 1;
    QStringList param_names;
    Vec guesses(p);
    for (int k = 1; k <= p; ++k) {
        param_names << grid->TextMatrix(k, 0);
        guesses(k) = leading_number(grid->TextMatrix(k, 1));
    }
    // The check comes after the guesses are read, because p is only known then. For example, three
    // parameters and two filled rows abort here.
    if (n < p) {
        guide_message(with_readings_left_out(QStringLiteral("Insufficient data sets for regression. Either reduce the "
                                                            "number of independent variables or add data sets.") +
                                                 u'\r' + QStringLiteral("Calculation aborted."),
                                             left_out));
        return;
    }

    std::vector<std::string> params;
    for (const QString& name : param_names) params.push_back(name.toStdString());
    std::vector<std::string> indeps;
    for (const QString& name : indep_names) indeps.push_back(name.toStdString());
    // The same normalised expression feeds the fitter tables, the report and the formula of the
    // model column.
    const QString model_text = normalize_spaces(model_line.mid(equals + 1));
    std::string parse_message;
    // The parameter and independent names are registered with the model text for the fitter. A
    // parse failure ends the run with its message.
    if (!set_nlr_tables(model_text.toStdString(), params, indeps, parse_message)) {
        guide_message(QStringLiteral("Error: ") + QString::fromStdString(parse_message));
        return;
    }

    // Combo index 0 selects mrqmin, and any other index selects lm.
    const NlrMethod method = cmbNLRMethod->currentIndex() == 0 ? NlrMethod::mrqmin : NlrMethod::lm;
    NlrReportInput report;
    // The settings stay as stored values in the report input so the report prints them as stored.
    // Converted copies drive the fit.
    report.maxiter = setting_value(QStringLiteral("nonlinearreg_maxiter"));
    report.tol = setting_value(QStringLiteral("nonlinearreg_tol"));
    report.lm_maxiter = setting_value(QStringLiteral("nonlinearreg_lm_maxiter"));
    const NlrSettings settings{variant_to_int(report.maxiter), variant_to_double(report.tol),
                               variant_to_int(report.lm_maxiter)};
    NlrFit fit;
    {
        // The busy cursor lasts only for the fit, ending with this block before any message or
        // report appears.
        const BusyCursor busy;
        fit = fit_nonlinear_model(x, y, n, guesses, method, settings, &nlr_work_);
    }
    // An evaluation failure stops before anything is reported or drawn.
    if (fit.evaluation_failed) {
        guide_message(QString::fromStdString(fit.evaluation_message));
        return;
    }

    report.dependent_name = y_name;
    report.model_text = model_text;
    report.param_names = param_names;
    report.guesses = guesses;
    report.method = method;
    report.n = n;
    report.m = m;
    // The body is built once and serves both the stopped-short and the converged branch. The note
    // on left-out readings leads it.
    const QString body = report_note(left_out) + nlr_report_body(report, fit);
    // The same solution number labels the report and every graph of this run.
    const QString count = QString::number(reg_solution_count);
    // Values where a fit stopped short are shown in the report as such, never drawn or written
    // into the table as the model.
    if (!fit.converged()) {
        if (chkReport->isChecked())
            show_result_report(QStringLiteral("Nonlinear Report #") + count,
                        nlr_report_document(cmbNLRMethod->currentText(), w_.table_title(), body));
        guide_message(with_readings_left_out(nlr_no_solution_text(fit, false), left_out));
        return;
    }

    // The curve is evaluated from the fitted parameters fit.a through the same parser that checked
    // the syntax.
    const Vec calculated = nlr_fitted_values(fit.a, x, n, model_parser_);

    if (chkGraph->isChecked())
        show_point_graph(y, calculated, n, QStringLiteral("Nonlinear Graph, Solution #") + count,
                         y_name + QStringLiteral(" exp"), y_name + QStringLiteral(" calc"));
    if (chkResiduals->isChecked()) {
        // Both series are 1 by n matrices, one row each, as show_graph takes them with a single
        // series.
        Mat parity(1, n);
        Mat residuals(1, n);
        for (int i = 1; i <= n; ++i) {
            parity(1, i) = calculated(i);
            // The residual is observed minus calculated. For example, y = 5 and a calculated 4.2
            // give 0.8.
            residuals(1, i) = y(i) - calculated(i);
        }
        show_graph(parity, y, n, 1, QStringLiteral("Nonlinear Regression Graph, Solution #") + count,
                   y_name + QStringLiteral(" exp"), {QString(), y_name + QStringLiteral(" calc")}, QStringLiteral("x"),
                   false, true);
        show_graph(residuals, y, n, 1, QStringLiteral("Nonlinear Residuals, Solution #") + count, y_name,
                   {QString(), y_name + QStringLiteral("exp -") + y_name + QStringLiteral("calc")}, QStringLiteral("0"),
                   false, true);
    }
    // The new column's formula is the model with each parameter replaced by its fitted value in
    // brackets.
    if (chkAddModelCol->isChecked()) write_model_column(n, nlr_column_formula(model_text, param_names, fit.a));
    if (chkReport->isChecked())
        show_result_report(QStringLiteral("Nonlinear Report #") + count,
                    nlr_report_document(cmbNLRMethod->currentText(), w_.table_title(), body));
    // After a converged fit, the left-out readings are reported on their own. In the failure
    // branches they are folded into the error message instead.
    if (!left_out.isEmpty()) guide_message(left_out, MsgIcon::Information);
}

}  // namespace kes
