// The linear and polynomial regression page and the multiple linear regression page.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <utility>
#include <vector>

#include "app/SolutionCounters.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/frmSolution.h"
#include "numerics/NR_LinReg.h"
#include "platform/Grid.h"
#include "table/ReadingsLeftOut.h"
#include "regression/RegressionPart.h"
#include "regression/RegressionReports.h"

namespace kes {

namespace {

// The residual curve's name, yexp -ycalc for a column y.
QString residual_name(const QString& y) { return y + QStringLiteral("exp -") + y + QStringLiteral("calc"); }

}  // namespace

void RegressionPart::run_polynomial_regression()
{
    // Several selected degrees, or a current degree above 1, switch every title to the polynomial
    // wording; degree 1 alone keeps the linear titles.
    const std::vector<int> selected = lstPolDegree->selected_rows();
    const int current = lstPolDegree->currentRow();
    const bool polynomial = selected.size() > 1 || (current >= 0 && leading_number(lstPolDegree->text(current)) > 1);
    const QString graph_base = polynomial ? QStringLiteral("Polynomial Regression Graph") : QStringLiteral("Linear Regression Graph");
    const QString residual_base =
        polynomial ? QStringLiteral("Polynomial Regression Residuals") : QStringLiteral("Linear Regression Residuals");
    const QString report_base =
        polynomial ? QStringLiteral("Polynomial Regression Report") : QStringLiteral("Linear Regression Report");

    const QString y_name = cmbPolDepVar->currentText();
    const QString x_name = cmbPolIndepVar->currentText();
    // The last column with each name is used, unlike the analysis tab, which takes the first.
    const int y_col = last_column_named(y_name);
    const int x_col = last_column_named(x_name);
    const int n = filled_rows({x_col, y_col});
    // Readings below the first row the two columns do not both fill are named in the report and
    // in a box, never left out without a word.
    const ReadingColumns reading_columns{{x_name, y_name}, {y_col}, {y_name}, x_col, x_name};
    // Computed before any fit so that every exit, including when no degree is determined, can tell
    // it.
    const QString left_out = readings_left_out(*w_.grdMain, n, reading_columns, ReadingsUse::fitted);
    const auto tell_left_out = [&left_out] {
        if (!left_out.isEmpty()) guide_message(left_out, MsgIcon::Information);
    };
    // A cell that holds no number ("$Err!") stops the run with its place, rather than counting
    // as 0.
    Mat xy(n, 2);
    for (int k = 1; k <= n; ++k) {
        xy(k, 1) = number_in_cell(k, x_col);
        xy(k, 2) = number_in_cell(k, y_col);
    }
    // The same readings copied into the vector and one-row matrix that show_graph takes.
    Vec x_values(n);
    Mat y_values(1, n);
    for (int k = 1; k <= n; ++k) {
        x_values(k) = xy(k, 1);
        y_values(1, k) = xy(k, 2);
    }

    // With the origin box unchecked, the constant term is a free parameter of the fit.
    const bool free_parameter = !chkPolOrigin->isChecked();
    const PolynomialExtras extras{chkPolyInteg->isChecked(), txtPolyIntegx1->text(), txtPolyIntegx2->text(),
                                  chkPolyDeriv->isChecked(), txtPolyIntegx->text()};
    // Every chosen degree is fitted before anything is shown. A degree the data cannot determine
    // is told after the others are shown: it stops no other degree.
    struct DegreeFit {
        int entry = 0;  // the degree's entry in the list
        int degree = 0;
        Vec coefficients;
        Vec inverse_normal_root;
    };
    std::vector<DegreeFit> fits;
    QStringList undetermined;
    for (const int i : selected) {
        // The degree is the leading number of the list entry's text.
        DegreeFit fit{i, static_cast<int>(leading_number(lstPolDegree->text(i))), {}, {}};
        // The fitting routine returns false when the data cannot determine that degree; the fit is
        // then not kept.
        const bool determined = free_parameter ? polyreg(xy, n, fit.degree, fit.coefficients, fit.inverse_normal_root)
                                               : polyreg_origin(xy, n, fit.degree, fit.coefficients,
                                                                fit.inverse_normal_root);
        if (determined)
            fits.push_back(std::move(fit));
        else
            undetermined << QString::number(fit.degree);
    }
    // Undetermined degrees are told together: 5, 6 and 7 read as one sentence.
    const auto tell_undetermined = [&] {
        if (undetermined.size() == 1)
            guide_message(QStringLiteral("The polynomial degree %1 is too high for the data: the fit is not determined.")
                              .arg(undetermined.front()));
        else if (undetermined.size() > 1)
            guide_message(QStringLiteral("The polynomial degrees %1 and %2 are too high for the data: their fits are "
                                         "not determined.")
                              .arg(undetermined.mid(0, undetermined.size() - 1).join(QStringLiteral(", ")),
                                   undetermined.back()));
    };
    // When no degree could be fitted, only the notes are told: no graph, column or report.
    if (fits.empty()) {
        tell_left_out();
        tell_undetermined();
        return;
    }

    // Every degree of one run shares the solution number; the suffix adds the entry, so entry 2 in
    // solution 4 reads Solution #4.3.
    const QString count = QString::number(reg_solution_count);
    QString body = report_note(left_out);
    for (const DegreeFit& fit : fits) {
        const int i = fit.entry;
        const int degree = fit.degree;
        const Vec& coefficients = fit.coefficients;
        // NoUpdate moves the current row without changing which degrees are selected; after the
        // loop it goes back to row 0.
        lstPolDegree->setCurrentRow(i, QItemSelectionModel::NoUpdate);
        const QString suffix = QStringLiteral(", Solution #") + count + u'.' + QString::number(i + 1);
        const auto fitted_at = [&](double x) { return polynomial_value(coefficients, degree, free_parameter, x); };

        if (chkGraph->isChecked())
            show_graph(y_values, x_values, n, 1, graph_base + suffix, x_name, {QString(), y_name},
                       polynomial_graph_function(coefficients, degree, free_parameter), false, true);
        if (chkResiduals->isChecked()) {
            Vec observed(n);
            Mat residuals(1, n);
            // From the readings as checked, never the cells again: a model column written for an
            // earlier degree may stand where they were.
            for (int k = 1; k <= n; ++k) {
                observed(k) = xy(k, 2);
                // Residual is the observed y minus the fitted polynomial at that reading's x.
                residuals(1, k) = observed(k) - fitted_at(xy(k, 1));
            }
            show_graph(residuals, observed, n, 1, residual_base + suffix, y_name + QStringLiteral(" exp"),
                       {QString(), residual_name(y_name)}, QStringLiteral("0"), false, true);
        }
        // Each determined degree writes its own model column, formed from the coefficients and the
        // x column's header name.
        if (chkAddModelCol->isChecked())
            write_model_column(n, polynomial_column_formula(coefficients, degree, free_parameter, cell(0, x_col)));
        FitFigures figures;
        Vec half_widths;
        // Computes the fit figures and the coefficient half widths from the kept
        // inverse_normal_root.
        fit_least_squares(xy, degree, coefficients, fit.inverse_normal_root, n, free_parameter, figures, half_widths);
        body += report_polynomial_block(degree, free_parameter, y_name, x_name, coefficients, half_widths, n, figures,
                                        extras);
    }
    lstPolDegree->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    // The report is shown once, after the loop, with one block per determined degree.
    if (chkReport->isChecked())
        show_result_report(report_base + QStringLiteral(", Solution #") + count,
                    polynomial_report_document(report_base, w_.table_title(), body));
    // The notes come after graphs and report, so they are told last.
    tell_left_out();
    tell_undetermined();
}

void RegressionPart::run_multiple_linear_regression()
{
    QStringList x_names;
    std::vector<int> x_cols;
    // Headers are compared by exact text, and a name heading several columns adds each of them.
    for (int i = 0; i < lstMLIndepVars->count(); ++i) {
        const QListWidgetItem* item = lstMLIndepVars->item(i);
        if (!item->isSelected()) continue;
        for (int c = 1; c < w_.grdMain->Cols(); ++c) {
            if (cell(0, c) != item->text()) continue;
            x_cols.push_back(c);
            x_names << item->text();
        }
    }
    const int m = static_cast<int>(x_cols.size());
    const QString y_name = cmbMLDepVar->currentText();
    const int y_col = last_column_named(y_name);
    std::vector<int> used = x_cols;
    used.push_back(y_col);
    const int n = filled_rows(used);
    // An x column and name are given only for a single independent variable; otherwise 0 and an
    // empty name.
    const ReadingColumns reading_columns{x_names + QStringList{y_name}, {y_col}, {y_name},
                                         m == 1 ? x_cols.front() : 0, m == 1 ? x_names.front() : QString()};
    const QString left_out = readings_left_out(*w_.grdMain, n, reading_columns, ReadingsUse::fitted);
    const bool free_parameter = !chkMultiLinOrigin->isChecked();
    // Parameters to fit: m + 1 with a constant term. Three variables with a constant need at least
    // four readings.
    const int p = free_parameter ? m + 1 : m;
    if (n < p) {
        guide_message(with_readings_left_out(QStringLiteral("Insufficient data sets for regression. Either reduce the "
                                                            "number of independent variables or add data sets.") +
                                                 u'\r' + QStringLiteral("Calculation aborted."),
                                             left_out));
        return;
    }

    // With a constant term, column 1 holds ones and variable j sits in column j + 1.
    const int first = free_parameter ? 2 : 1;
    Mat x(n, p);
    Vec y(n);
    for (int r = 1; r <= n; ++r) {
        y(r) = number_in_cell(r, y_col);
        if (free_parameter) x(r, 1) = 1.0;
        for (int j = 1; j <= m; ++j) x(r, first + j - 1) = number_in_cell(r, x_cols[static_cast<std::size_t>(j - 1)]);
    }
    Vec b(p);
    Vec inverse_normal_root(p);
    // Returns false when the fit is not determined; with a constant term a constant variable
    // repeats the ones column, hence the two messages.
    const bool determined = free_parameter ? mlinreg(x, y, n, m, b, inverse_normal_root)
                                           : mlinreg_origin(x, y, n, m, b, inverse_normal_root);
    if (!determined) {
        guide_message(with_readings_left_out(
            free_parameter ? QStringLiteral("An independent variable is reproduced by the others or is constant: the "
                                            "fit is not determined.")
                           : QStringLiteral("An independent variable is reproduced by the others: the fit is not "
                                            "determined."),
            left_out));
        return;
    }
    FitFigures figures;
    Vec half_widths;
    calc_mlr_confidence(x, y, m, b, inverse_normal_root, n, free_parameter, figures, half_widths);
    // The fitted y for each of the n readings from the coefficients b.
    const Vec fitted = fitted_values(x, b, n, p);
    const QString body =
        report_note(left_out) + mlr_report_body(y_name, x_names, free_parameter, b, half_widths, n, figures);
    const QString count = QString::number(reg_solution_count);

    const Vec& observed = y;
    // Points plot fitted values against observed ones.
    if (chkGraph->isChecked())
        show_point_graph(fitted, observed, n, QStringLiteral("Multiple Linear Graph, Solution #") + count,
                         y_name + QStringLiteral(" calc"), y_name + QStringLiteral(" expr"));
    if (chkResiduals->isChecked()) {
        Mat residuals(1, n);
        // Residual is observed minus fitted for each reading.
        for (int r = 1; r <= n; ++r) residuals(1, r) = observed(r) - fitted(r);
        show_graph(residuals, observed, n, 1, QStringLiteral("Multiple Linear Residuals Graph, Solution #") + count, y_name,
                   {QString(), residual_name(y_name)}, QStringLiteral("0"), false, true);
    }
    if (chkAddModelCol->isChecked()) write_model_column(n, mlr_column_formula(b, x_names, free_parameter));
    if (chkReport->isChecked())
        show_result_report(QStringLiteral("Multiple Linear Report, Solution #") + count, mlr_report_document(w_.table_title(), body));
    // Told last, after the graphs, column and report.
    if (!left_out.isEmpty()) guide_message(left_out, MsgIcon::Information);
}

}  // namespace kes
