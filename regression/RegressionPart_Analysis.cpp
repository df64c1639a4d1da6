// The analysis tab (interpolation, differentiation, integration of two columns) and the scatter
// graph tab.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/ToldFailure.h"
#include "numerics/NR_Public.h"
#include "platform/Grid.h"
#include "regression/AnalysisRoutines.h"
#include "regression/RegressionPart.h"

namespace kes {

namespace {

// A value proposed in a box: all of it, so that Solve with the proposal works on that very number.
QString proposed_number(double x) { return full_number_text(x); }

}  // namespace

// ---- Filling the analysis and graph tabs ----------------------------------------------------

void RegressionPart::initialize_analysis()
{
    analysis_columns.clear();
    for (int c = 1; c < w_.grdMain->Cols(); ++c)
        if (!cell(1, c).isEmpty()) analysis_columns << cell(0, c);

    for (QLineEdit* result : {txtDepVal, txtDiffResult, txtIntegResult}) result->clear();
    for (QComboBox* combo :
         {cmbDepVar, cmbIndepVar, cmbInterpolationMethod, cmbDifferentiationMethod, cmbIntegrationMethod, cmbGraphXVar})
        combo->clear();
    lstGraphYVars->clear();
    cmbGraphXVar->addItems(analysis_columns);
    lstGraphYVars->addItems(analysis_columns);
    cmbDepVar->addItems(analysis_columns);
    cmbIndepVar->addItems(analysis_columns);

    if (cmbGraphXVar->count() > 1) {
        cmbGraphXVar->setCurrentIndex(0);
        cmbGraphXVar_Click();
    }
    if (lstGraphYVars->count() >= 1) {
        lstGraphYVars->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        lstGraphYVars->item(0)->setSelected(true);
    }
    if (cmbIndepVar->count() > 1) {
        cmbIndepVar->setCurrentIndex(0);
        cmbIndepVar_Click();
    }
    if (cmbDepVar->count() > 1) {
        cmbDepVar->setCurrentIndex(1);
        cmbDepVar_Click();
    }
    load_analysis_data();

    cmbInterpolationMethod->addItems({QStringLiteral("RATINT"), QStringLiteral("SPLINT"), QStringLiteral("LINEAR")});
    cmbDifferentiationMethod->addItems({QStringLiteral("STANDA"), QStringLiteral("LAGRANGE"), QStringLiteral("SPLINE")});
    cmbIntegrationMethod->addItems({QStringLiteral("GAULEG"), QStringLiteral("SPLINE"), QStringLiteral("SIMPSON")});
    for (QComboBox* combo : {cmbInterpolationMethod, cmbDifferentiationMethod, cmbIntegrationMethod})
        combo->setCurrentIndex(0);

    if (cmbIndepVar->count() > 1) w_.set_analy_was_initialized(true);
}

void RegressionPart::load_analysis_data()
{
    // A name that matches no column keeps the column of the previous load.
    if (const int col = first_column_named(cmbDepVar->currentText()); col != 0) analysis_y_col_ = col;
    if (const int col = first_column_named(cmbIndepVar->currentText()); col != 0) analysis_x_col_ = col;
    int n = filled_rows({analysis_x_col_, analysis_y_col_});
    if (analysis_x_col_ == 0 || analysis_y_col_ == 0 || n == 0) n = 2;
    analysis_n = n;
    lblN->setText(QStringLiteral("N = %1").arg(n));
    analysis_x.redim(n);
    analysis_y.redim(n);
    for (int row = 1; row <= n; ++row) {
        analysis_x(row) = leading_number(cell(row, analysis_x_col_));
        analysis_y(row) = leading_number(cell(row, analysis_y_col_));
    }
}

void RegressionPart::refresh_analysis_labels()
{
    const QString y = cmbDepVar->currentText().trimmed();
    const QString x = cmbIndepVar->currentText().trimmed();
    lblDFDX->setText(QStringLiteral("d (") + y + QStringLiteral(") / d ") + x);
    lblFDX->setText(y + QStringLiteral(" d ") + x);
    // The middle row of the table (the first when there is only one), then the first and last.
    const QString middle = proposed_number(analysis_x(std::max(1, analysis_n / 2)));
    txtIndepVal->setText(middle);
    txtIndepVarValue->setText(middle);
    txtLowInteg->setText(proposed_number(analysis_x(1)));
    txtHighInteg->setText(proposed_number(analysis_x(analysis_n)));
    for (QLineEdit* result : {txtDiffResult, txtDepVal, txtIntegResult}) result->clear();
}

void RegressionPart::cmbIndepVar_Click()
{
    load_analysis_data();
    refresh_analysis_labels();
}

void RegressionPart::cmbDepVar_Click()
{
    load_analysis_data();
    refresh_analysis_labels();
}

void RegressionPart::cmbInterpolationMethod_Click()
{
    lblWarning->hide();
    txtDepVal->clear();
}

void RegressionPart::cmbDifferentiationMethod_Click()
{
    lblWarning->hide();
    txtDiffResult->clear();
}

void RegressionPart::cmbIntegrationMethod_Click()
{
    lblWarning->hide();
    txtIntegResult->clear();
}

// ---- The analysis run -----------------------------------------------------------------------

void RegressionPart::show_analysis_failure(const std::exception& failure, const QString& what) const
{
    if (const std::optional<QString> message = told_failure_message(failure)) {
        // The rational interpolation gives the interpolated value and the ordinates at the
        // integration bounds. Where two neighbouring points have the same y (a step, a level
        // stretch) its tableau of differences often breaks down, and then at every x: another
        // point cannot help there, another method can.
        QString advice;
        if (*message == QLatin1String("Error in routine ratint")) {
            bool equal_neighbours = false;
            for (int i = 1; i < analysis_n && !equal_neighbours; ++i)
                equal_neighbours = analysis_y(i) == analysis_y(i + 1);
            const QString undetermined = QStringLiteral("Equal y values side by side (a step or a level stretch) leave "
                                                        "the rational function through the points undetermined");
            if (sstAnalysis->currentIndex() == 0)
                advice = equal_neighbours ? undetermined + QStringLiteral(": choose SPLINT or LINEAR.")
                                          : QStringLiteral("The rational function through the points has a pole at x = ") +
                                                number_text(leading_number(txtIndepVal->text())) +
                                                QStringLiteral(": try another value of x.");
            else if (sstAnalysis->currentIndex() == 2)
                advice = equal_neighbours
                             ? undetermined + QStringLiteral(", and it gives the ordinates at the bounds: choose GAULEG.")
                             : QStringLiteral("The rational function through the points has a pole at a bound or "
                                              "beside the upper one: try other bounds.");
        }
        guide_message(told_failure_text(what, *message, advice));
        return;
    }
    QString description;
    const int number = failure_number(failure, description);
    guide_message(QStringLiteral("Internal Error trapped. ") + u'\r' + description + QStringLiteral(" (%1). ").arg(number) +
                  u'\r' + QString::fromStdString(nr_error_message));
}

void RegressionPart::run_analysis()
{
    nr_error_message.clear();  // a failure of this run must not show an older run's message
    // The points were read from the columns these name; a name that no longer names a column
    // leaves points of no column of the table.
    for (const QComboBox* list : {cmbIndepVar, cmbDepVar}) {
        if (first_column_named(list->currentText()) == 0) {
            guide_message(not_a_column(list->currentText()));
            return;
        }
    }
    try {
        // The points were read by their leading numbers: a filled cell that is no number
        // ("$Err!") would count as 0 without a word.
        for (int row = 1; row <= analysis_n; ++row)
            for (const int col : {analysis_x_col_, analysis_y_col_})
                if (!cell(row, col).isEmpty()) number_in_cell(row, col);
        double repeated = 0.0;
        if (find_duplicate_x(analysis_x, analysis_n, repeated)) {
            guide_message(QStringLiteral("Duplicate values not allowed in x vector (") + number_text(repeated) +
                          QStringLiteral(")."));
            return;
        }
        sort_analysis_data(analysis_x, analysis_y, analysis_n);
        switch (sstAnalysis->currentIndex()) {
        case 0: run_interpolation(); break;
        case 1: run_differentiation(); break;
        case 2: run_integration(); break;
        default: break;
        }
    } catch (const CellNotNumber& failure) {
        guide_message(failure.message(QStringLiteral("the analysis cannot be run")), MsgIcon::Exclamation);
    } catch (const std::exception& failure) {
        const QString pages[] = {QStringLiteral("The interpolation"), QStringLiteral("The differentiation"),
                                 QStringLiteral("The integration")};
        show_analysis_failure(failure, pages[std::clamp(sstAnalysis->currentIndex(), 0, 2)]);
    }
}

// The methods of a page are compared, but none depends on another: one that stops must not stop
// the others.
template <typename Compute>
RegressionPart::MethodRun RegressionPart::run_method(const QString& name, Compute compute)
{
    try {
        return {name, compute(), nullptr};
    } catch (const std::exception&) {
        return {name, std::nullopt, std::current_exception()};
    }
}

QString RegressionPart::why_method_stopped(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& stopped) {
        if (const std::optional<QString> message = told_failure_message(stopped)) return *message;
        QString description;
        const int number = failure_number(stopped, description);
        return description + QStringLiteral(" (%1)").arg(number);
    }
    return {};
}

void RegressionPart::run_interpolation()
{
    const double x = leading_number(txtIndepVal->text());
    if (!x_in_data_range(analysis_x, analysis_n, x)) {
        guide_message(QStringLiteral("Independent variable value must be inside the range where x data is available."));
        return;
    }
    double error = 0.0;
    const std::vector<MethodRun> runs{
        run_method(QStringLiteral("RATINT"),
                   [&] {
                       double y = 0.0;
                       ratint(analysis_x, analysis_y, analysis_n, x, y, error);
                       return y;
                   }),
        run_method(QStringLiteral("SPLINT"), [&] { return NaturalSpline(analysis_x, analysis_y, analysis_n)(x); }),
        run_method(QStringLiteral("LINEAR"), [&] { return interpolate_linear(analysis_x, analysis_y, analysis_n, x); }),
    };
    const int method = cmbInterpolationMethod->currentIndex();
    if (method >= 0 && method <= 2) {
        const MethodRun& chosen = runs[static_cast<std::size_t>(method)];
        if (chosen.failure) std::rethrow_exception(chosen.failure);
        txtDepVal->setText(format_number(*chosen.value));
        if (method == 0)
            lblErr->setText(QStringLiteral("Err = ") + format_pattern(std::fabs(error), QStringLiteral("0.000E-00")));
        lblErr->setVisible(method == 0);
    }
    show_comparison({runs[2], runs[0], runs[1]}, 0.2);
}

void RegressionPart::run_differentiation()
{
    const double x = leading_number(txtIndepVarValue->text());
    if (!x_in_data_range(analysis_x, analysis_n, x)) {
        guide_message(QStringLiteral("Independent variable value must be inside the range where x data is available."));
        return;
    }
    if (analysis_n < 4) {
        guide_message(QStringLiteral("At least four data points are required for this evaluation."));
        return;
    }
    const std::vector<MethodRun> runs{
        run_method(QStringLiteral("STANDA"), [&] { return standard_derivative(analysis_x, analysis_y, analysis_n, x); }),
        run_method(QStringLiteral("LAGRANGE"),
                   [&] {
                       return lagrange_derivative(lagrange_derivative_order(analysis_n), analysis_x, analysis_y,
                                                  analysis_n, x);
                   }),
        run_method(QStringLiteral("SPLINE"), [&] { return spline_derivative(analysis_n, analysis_x, analysis_y, x); }),
    };
    lblErr->hide();
    const int method = cmbDifferentiationMethod->currentIndex();
    if (method >= 0 && method <= 2) {
        const MethodRun& chosen = runs[static_cast<std::size_t>(method)];
        if (chosen.failure) std::rethrow_exception(chosen.failure);
        txtDiffResult->setText(format_number(*chosen.value));
    }
    show_comparison(runs, 0.2);
}

void RegressionPart::run_integration()
{
    const double a = leading_number(txtLowInteg->text());
    const double b = leading_number(txtHighInteg->text());
    if (!x_in_data_range(analysis_x, analysis_n, a) || !x_in_data_range(analysis_x, analysis_n, b)) {
        guide_message(QStringLiteral("Integration range must be inside the range where x data is available."));
        return;
    }
    // Equal bounds integrate to 0 by every method, as reversed ones give minus the forward integral.
    const std::vector<MethodRun> runs{
        run_method(QStringLiteral("GAULEG"), [&] { return integrate_gauleg(analysis_x, analysis_y, analysis_n, a, b); }),
        run_method(QStringLiteral("SPLINE"), [&] { return integrate_spline(analysis_x, analysis_y, analysis_n, a, b); }),
        run_method(QStringLiteral("SIMPSON"), [&] { return integrate_simpson(analysis_x, analysis_y, analysis_n, a, b); }),
    };
    lblErr->hide();
    const int method = cmbIntegrationMethod->currentIndex();
    if (method >= 0 && method <= 2) {
        const MethodRun& chosen = runs[static_cast<std::size_t>(method)];
        if (chosen.failure) std::rethrow_exception(chosen.failure);
        txtIntegResult->setText(format_number(*chosen.value));
    }
    show_comparison({runs[1], runs[0], runs[2]}, 0.1);
}

void RegressionPart::show_comparison(const std::vector<MethodRun>& runs, double threshold)
{
    std::vector<double> answers;
    QStringList left_out;
    for (const MethodRun& run : runs) {
        if (run.value)
            answers.push_back(*run.value);
        else
            left_out << run.name + QStringLiteral(" stopped (") + why_method_stopped(run.failure) + u')';
    }
    // A spread needs two answers at least: one answer alone agrees with nothing.
    const bool compared = answers.size() >= 2;
    const double dev = compared ? spread_of_results(answers) : 0.0;
    lblWarning->setVisible(compared && dev > threshold);
    lblDev->setText(QStringLiteral("Dev = ") + format_pattern(100.0 * dev, QStringLiteral("0.00")) + u'%');
    lblDev->setVisible(compared);
    lblLeftOut->setText(left_out.isEmpty() ? QString()
                                           : QStringLiteral("Left out of the comparison: ") +
                                                 left_out.join(QStringLiteral("; ")) + u'.');
    lblLeftOut->setVisible(!left_out.isEmpty());
}

// ---- The scatter graph tab ------------------------------------------------------------------

void RegressionPart::cmbGraphXVar_Click()
{
    lstGraphYVars->clear();
    for (int i = 0; i < cmbGraphXVar->count(); ++i) lstGraphYVars->addItem(cmbGraphXVar->itemText(i));
    for (int i = 0; i < lstGraphYVars->count(); ++i) {
        if (lstGraphYVars->item(i)->text() == cmbGraphXVar->currentText()) {
            delete lstGraphYVars->takeItem(i);
            break;
        }
    }
}

void RegressionPart::chkConnected_Click()
{
    if (!chkConnected->isChecked() && !chkDraw_points->isChecked()) chkConnected->setChecked(true);
}

void RegressionPart::chkDraw_points_Click()
{
    if (!chkConnected->isChecked() && !chkDraw_points->isChecked()) chkDraw_points->setChecked(true);
}

void RegressionPart::plot_scatter_graph()
{
    std::vector<int> y_cols;
    std::vector<QString> y_names{QString()};
    for (int i = 0; i < lstGraphYVars->count(); ++i) {
        const QListWidgetItem* item = lstGraphYVars->item(i);
        if (!item->isSelected()) continue;
        y_cols.push_back(first_column_named(item->text()));
        y_names.push_back(item->text());
    }
    const int ny = static_cast<int>(y_cols.size());
    if (ny == 0) {
        guide_message(QStringLiteral("User must select at least one Y axis variable."), MsgIcon::Exclamation);
        return;
    }
    const QString x_name = cmbGraphXVar->currentText();
    const int x_col = first_column_named(x_name);
    std::vector<int> used = y_cols;
    used.push_back(x_col);
    std::vector<QString> used_names(y_names.begin() + 1, y_names.end());
    used_names.push_back(x_name);
    for (std::size_t k = 0; k < used.size(); ++k) {
        if (used[k] == 0) {
            guide_message(not_a_column(used_names[k]));
            return;
        }
    }
    const int n = filled_rows(used);
    nr_error_message.clear();
    try {
        // Only numbers can be drawn: a cell such as "$Err!" stops the plot, and the box names it.
        Vec x(n);
        Mat y(ny, n);
        for (int i = 1; i <= n; ++i) {
            x(i) = number_in_cell(i, x_col);
            for (int k = 1; k <= ny; ++k) y(k, i) = number_in_cell(i, y_cols[static_cast<std::size_t>(k - 1)]);
        }
        show_graph(y, x, n, ny, QStringLiteral("Scatter points graph"), x_name, y_names, QString(),
                   chkConnected->isChecked(), chkDraw_points->isChecked());
    } catch (const CellNotNumber& failure) {
        guide_message(failure.message(QStringLiteral("the graph cannot be drawn")), MsgIcon::Exclamation);
    } catch (const std::exception& failure) {
        show_analysis_failure(failure, QStringLiteral("The graph"));
    }
}

}  // namespace kes
