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
#include <string_view>
#include <utility>

#include "app/BoxRefusal.h"
#include "app/basGeneral_Lib.h"
#include "app/basGridHelpers.h"
#include "app/basMain_Kes.h"
#include "app/EquationRows.h"
#include "app/ToldFailure.h"
#include "numerics/NR_Public.h"
#include "platform/Grid.h"
#include "regression/AnalysisRoutines.h"
#include "table/ReadingsLeftOut.h"
#include "regression/RegressionPart.h"

namespace kes {

namespace {

// A value proposed in a box: all of it, so that Solve with the proposal works on that very number.
QString proposed_number(double x) { return full_number_text(x); }

// The refusals of an abscissa box: no number, or one outside the readings.
const QString kXValueBox = QStringLiteral("Independent variable value");
const QString kXValueNotANumber = QStringLiteral("Independent variable value must be a number.");
const QString kXValueOutsideData =
    QStringLiteral("Independent variable value must be inside the range where x data is available.");

// The warning of a page whose three methods disagree.
const QString kNonsmoothWarning =
    QStringLiteral("The function may contain nonsmooth regions. The calculated value may be inaccurate.");

}  // namespace

// ---- Filling the analysis and graph tabs ----------------------------------------------------

void RegressionPart::initialize_analysis()
{
    // Row 0 of the grid holds the column names and column 0 is skipped, so the list keeps grid
    // order from the first data column on.
    analysis_columns.clear();
    for (int c = 1; c < w_.grdMain->Cols(); ++c)
        if (is_analysis_column(c)) analysis_columns << cell(0, c);
    // Readings the lists leave out are named beside them, never missing without a word.
    const QString note = not_listed_note(
        columns_left_out(&RegressionPart::is_analysis_column, &RegressionPart::why_not_analysis_column));
    // Both tabs show the same note, and each label is hidden when the note is empty so no blank
    // line is left.
    for (QLabel* label : {lblAnalysisNotListed, lblGraphNotListed}) {
        label->setText(note);
        label->setVisible(!note.isEmpty());
    }

    // Results and lists are emptied before refilling; without this a second initialization would
    // append every name and method again.
    for (QLineEdit* result : {txtDepVal, txtDiffResult, txtIntegResult}) result->clear();
    for (QComboBox* combo :
         {cmbDepVar, cmbIndepVar, cmbInterpolationMethod, cmbDifferentiationMethod, cmbIntegrationMethod, cmbGraphXVar})
        combo->clear();
    lstGraphYVars->clear();
    // When there are at least two columns, the click below rebuilds lstGraphYVars without the X
    // column, so this fill stands only with a single column.
    cmbGraphXVar->addItems(analysis_columns);
    lstGraphYVars->addItems(analysis_columns);
    cmbDepVar->addItems(analysis_columns);
    cmbIndepVar->addItems(analysis_columns);

    // A graph X is chosen only with two or more columns, leaving at least one other column for the
    // Y list.
    if (cmbGraphXVar->count() > 1) {
        cmbGraphXVar->setCurrentIndex(0);
        cmbGraphXVar_Click();
    }
    // NoUpdate moves the current row without touching the selection, and the next line then
    // selects that first Y name explicitly.
    if (lstGraphYVars->count() >= 1) {
        lstGraphYVars->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        lstGraphYVars->item(0)->setSelected(true);
    }
    // Independent defaults to the first column and dependent to the second: with columns A, B, C,
    // x is A and y is B. Each click reloads the points and the proposed x values.
    if (cmbIndepVar->count() > 1) {
        cmbIndepVar->setCurrentIndex(0);
        cmbIndepVar_Click();
    }
    if (cmbDepVar->count() > 1) {
        cmbDepVar->setCurrentIndex(1);
        cmbDepVar_Click();
    }
    // Loads the points even when fewer than two columns skipped both clicks, so analysis_n and the
    // vectors are always set.
    load_analysis_data();

    // The lists of the methods the pages run, in their order.
    const std::pair<QComboBox*, const MethodNames*> lists[] = {{cmbInterpolationMethod, &kInterpolationMethods},
                                                                {cmbDifferentiationMethod, &kDifferentiationMethods},
                                                                {cmbIntegrationMethod, &kIntegrationMethods}};
    // The methods are added after every list was cleared, in the order of the method name tables,
    // and each page then starts on its first method.
    for (const auto& [combo, names] : lists)
        for (const char* name : *names) combo->addItem(QLatin1String(name));
    for (QComboBox* combo : {cmbInterpolationMethod, cmbDifferentiationMethod, cmbIntegrationMethod})
        combo->setCurrentIndex(0);

    // The analysis counts as initialized only when two columns could be paired; with fewer the
    // flag is not set here.
    if (cmbIndepVar->count() > 1) w_.set_analy_was_initialized(true);
}

void RegressionPart::load_analysis_data()
{
    // A name that matches no column keeps the column of the previous load.
    if (const int col = first_column_named(cmbDepVar->currentText()); col != 0) analysis_y_col_ = col;
    if (const int col = first_column_named(cmbIndepVar->currentText()); col != 0) analysis_x_col_ = col;
    // The count of leading rows filled in both columns, so a gap in either one ends the readings.
    int n = filled_rows({analysis_x_col_, analysis_y_col_});
    // With a missing column or no filled row, two places are kept anyway, so the vectors and the
    // row proposals below still have rows to index.
    if (analysis_x_col_ == 0 || analysis_y_col_ == 0 || n == 0) n = 2;
    analysis_n = n;
    lblN->setText(QStringLiteral("N = %1").arg(n));
    analysis_x.redim(n);
    analysis_y.redim(n);
    // A cell that is no number ("3,26", "1e999") holds a place here; Solve names it before any
    // figure is computed, so its place is never read as a reading.
    for (int row = 1; row <= n; ++row) {
        // Grid row r holds reading r, since row 0 is the header; vectors are indexed from 1.
        analysis_x(row) = start_value_number(cell(row, analysis_x_col_)).value_or(0.0);
        analysis_y(row) = start_value_number(cell(row, analysis_y_col_)).value_or(0.0);
    }
}

void RegressionPart::refresh_analysis_labels()
{
    // Trimmed names keep stray blanks out of the d(y)/dx and y dx labels.
    const QString y = cmbDepVar->currentText().trimmed();
    const QString x = cmbIndepVar->currentText().trimmed();
    lblDFDX->setText(QStringLiteral("d (") + y + QStringLiteral(") / d ") + x);
    lblFDX->setText(y + QStringLiteral(" d ") + x);
    // The middle row of the table (the first when there is only one), then the first and last.
    const QString middle = proposed_x(std::max(1, analysis_n / 2));
    txtIndepVal->setText(middle);
    txtIndepVarValue->setText(middle);
    txtLowInteg->setText(proposed_x(1));
    txtHighInteg->setText(proposed_x(analysis_n));
    // Earlier results are cleared because they belong to the columns or x values before this
    // change.
    for (QLineEdit* result : {txtDiffResult, txtDepVal, txtIntegResult}) result->clear();
}

QString RegressionPart::proposed_x(int row) const
{
    // A cell that reads as a number is proposed with all its digits from analysis_x; otherwise its
    // own text, trimmed, is proposed, and the box check at Solve then refuses it.
    const QString text = cell(row, analysis_x_col_);
    return start_value_number(text) ? proposed_number(analysis_x(row)) : trim_blanks(text);
}

void RegressionPart::cmbIndepVar_Click()
{
    // The load comes first because the labels read analysis_n and analysis_x_col_ that it sets.
    load_analysis_data();
    refresh_analysis_labels();
}

void RegressionPart::cmbDepVar_Click()
{
    // Same order as the independent list: reload the points, then propose x values from the new
    // data.
    load_analysis_data();
    refresh_analysis_labels();
}

void RegressionPart::cmbInterpolationMethod_Click()
{
    // A new method invalidates only this page's answer and warning; the other pages keep their
    // results.
    lblWarning->hide();
    txtDepVal->clear();
}

void RegressionPart::cmbDifferentiationMethod_Click()
{
    // Only the differentiation result is cleared; the other pages' results stay.
    lblWarning->hide();
    txtDiffResult->clear();
}

void RegressionPart::cmbIntegrationMethod_Click()
{
    // Only the integration result is cleared; the other pages' results stay.
    lblWarning->hide();
    txtIntegResult->clear();
}

// ---- The analysis run -----------------------------------------------------------------------

void RegressionPart::show_analysis_failure(const std::exception& failure, const QString& what) const
{
    // Failures that carry their own message are told in the page's words; any other is shown as an
    // internal error with its number and the last numerics message.
    if (const std::optional<QString> message = told_failure_message(failure)) {
        guide_message(told_failure_text(what, *message));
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
    // Nothing of an earlier run stays beside this one's answer, or under its refusal.
    for (QLabel* label : {lblWarning, lblErr, lblDev, lblLeftOut}) label->hide();
    for (QLineEdit* result : {txtDepVal, txtDiffResult, txtIntegResult}) result->clear();
    // The points were read from the columns these name; a name that no longer names a column
    // leaves points of no column of the table.
    for (const QComboBox* list : {cmbIndepVar, cmbDepVar}) {
        // Both names are checked before anything runs, and the first that names no column is the
        // one told.
        if (first_column_named(list->currentText()) == 0) {
            guide_message(not_a_column(list->currentText()));
            return;
        }
    }
    try {
        // A filled cell that is no number ("$Err!", "3,26") stops the run with its place named.
        for (int row = 1; row <= analysis_n; ++row)
            for (const int col : {analysis_x_col_, analysis_y_col_})
                if (!cell(row, col).isEmpty()) number_in_cell(row, col);
        double repeated = 0.0;
        // The test runs before sorting, and a repeated x stops every page, telling the value found
        // twice.
        if (find_duplicate_x(analysis_x, analysis_n, repeated)) {
            guide_message(QStringLiteral("Duplicate values not allowed in x vector (") + number_text(repeated) +
                          QStringLiteral(")."));
            return;
        }
        // x and y are sorted together so each y stays with its x; the pages below receive the
        // sorted points.
        sort_analysis_data(analysis_x, analysis_y, analysis_n);
        // Page 0 interpolates, 1 differentiates, 2 integrates; any other page index runs nothing.
        switch (sstAnalysis->currentIndex()) {
        case 0: run_interpolation(); break;
        case 1: run_differentiation(); break;
        case 2: run_integration(); break;
        default: break;
        }
    } catch (const CellNotNumber& failure) {
        guide_message(failure.message(QStringLiteral("the analysis cannot be run")), MsgIcon::Exclamation);
        return;
    } catch (const std::exception& failure) {
        const QString pages[] = {QStringLiteral("The interpolation"), QStringLiteral("The differentiation"),
                                 QStringLiteral("The integration")};
        // Clamping keeps an unexpected page index inside the three page names.
        show_analysis_failure(failure, pages[std::clamp(sstAnalysis->currentIndex(), 0, 2)]);
    }
    // Readings below the first row the two columns do not both fill are named beside the answer,
    // never left out without a word.
    const QString x_name = cmbIndepVar->currentText();
    const QString y_name = cmbDepVar->currentText();
    // In field order: the chosen names, the value columns, the value names, the x column and the x
    // name.
    const ReadingColumns columns{{x_name, y_name}, {analysis_y_col_}, {y_name}, analysis_x_col_, x_name};
    // Counted again from the cells instead of taken from analysis_n, which is 2 when no row was
    // filled.
    const int n = filled_rows({analysis_x_col_, analysis_y_col_});
    const QString left_out = readings_left_out(*w_.grdMain, n, columns, ReadingsUse::used);
    if (!left_out.isEmpty()) guide_message(left_out, MsgIcon::Information);
}

QString RegressionPart::why_method_stopped(const std::exception_ptr& failure)
{
    try {
        // Rethrowing the stored failure is how its type is examined: a told message first, then
        // overflow, then the failure number.
        std::rethrow_exception(failure);
    } catch (const std::exception& stopped) {
        if (const std::optional<QString> message = told_failure_message(stopped)) return *message;
        // The methods' arithmetic overflows only where the data's values take it beyond the range.
        if (is_overflow(stopped)) return QStringLiteral("its values grew beyond the range of numbers");
        QString description;
        const int number = failure_number(stopped, description);
        return description + QStringLiteral(" (%1)").arg(number);
    }
    return {};
}

QString RegressionPart::ratint_advice(const QString& message) const
{
    // Beside a pole another x can help; where the rational function is undetermined, or between
    // two equal readings, only another method can.
    if (message != QLatin1String(kRatintPole)) return QStringLiteral("Choose SPLINT or LINEAR.");
    return QStringLiteral("The rational function through the points has a pole at x = ") +
           number_text(leading_number(txtIndepVal->text())) +
           QStringLiteral(": try another value of x, or choose SPLINT or LINEAR.");
}

void RegressionPart::add_warning(const QString& sentence)
{
    // A hidden label has its text replaced, while a shown one gets the sentence appended after a
    // space, so the nonsmooth warning and this sentence can stand together.
    lblWarning->setText(lblWarning->isHidden() ? sentence : lblWarning->text() + u' ' + sentence);
    lblWarning->show();
}

QString RegressionPart::far_from_readings_warning(const PageAnswers<Interpolation>& answers, int chosen, double x) const
{
    QStringList near;
    // Collects the methods that gave a value not flagged as far from the readings, to name as the
    // alternatives.
    for (const MethodAnswer& answer : answers.methods)
        if (answer.value && !answer.far_from_readings) near << QLatin1String(answer.name);
    // The readings bounding x are y(k) and y(k + 1); min keeps k + 1 at or below N when x falls in
    // the last interval.
    const int k = interval_holding(analysis_x, analysis_n, x);
    QString sentence = QStringLiteral("The ") + QLatin1String(answers.methods[static_cast<std::size_t>(chosen)].name) +
                       QStringLiteral(" value lies far outside the readings on either side of x (") +
                       number_text(analysis_y(k)) + QStringLiteral(" and ") +
                       number_text(analysis_y(std::min(k + 1, analysis_n))) +
                       QStringLiteral(")");
    if (near.isEmpty()) return sentence + u'.';
    // Names are joined as in prose: A; A and B; A, B and C, with the verb agreeing in number.
    const QString names = near.size() == 1 ? near.front()
                                           : near.mid(0, near.size() - 1).join(QStringLiteral(", ")) +
                                                 QStringLiteral(" and ") + near.back();
    return sentence + QStringLiteral(": ") + names +
           (near.size() == 1 ? QStringLiteral(" stays near them.") : QStringLiteral(" stay near them."));
}

template <typename Method>
bool RegressionPart::show_answers(const PageAnswers<Method>& answers, const QComboBox* list, QLineEdit* result,
                                  const QString& what, double threshold)
{
    // Returns false when the list index fits no method or the chosen method failed, so callers add
    // nothing beside a missing answer.
    const int chosen = list->currentIndex();
    if (chosen < 0 || chosen >= static_cast<int>(answers.methods.size())) return false;
    const MethodAnswer& answer = answers.methods[static_cast<std::size_t>(chosen)];
    if (answer.failure) {
        // The chosen method's own failure, whatever the others' were.
        const bool ratint_stopped = std::string_view(answer.name) == kInterpolationMethods[0];
        const QString why = why_method_stopped(answer.failure);
        guide_message(told_failure_text(what, why, ratint_stopped ? ratint_advice(why) : QString()));
        return false;
    }
    // The shown value uses format_number; only proposals in boxes carry all digits.
    result->setText(format_number(*answer.value));

    // The comparison covers the methods that answered; the others are listed below with why each
    // stopped.
    const Comparison comparison = compare_answers(answers);
    QStringList left_out;
    for (const MethodAnswer& other : answers.methods)
        if (other.failure)
            left_out << QLatin1String(other.name) + QStringLiteral(" stopped (") + why_method_stopped(other.failure) +
                            u')';
    lblWarning->setText(kNonsmoothWarning);
    // The threshold is a fraction of the spread: 0.2 for interpolation and differentiation, 0.1
    // for integration.
    lblWarning->setVisible(comparison.compared && comparison.spread > threshold);
    // The spread is shown as a percentage: a spread of 0.153 reads Dev = 15.30%.
    lblDev->setText(QStringLiteral("Dev = ") + format_pattern(100.0 * comparison.spread, QStringLiteral("0.00")) + u'%');
    lblDev->setVisible(comparison.compared);
    lblLeftOut->setText(left_out.isEmpty() ? QString()
                                           : QStringLiteral("Left out of the comparison: ") +
                                                 left_out.join(QStringLiteral("; ")) + u'.');
    lblLeftOut->setVisible(!left_out.isEmpty());
    return true;
}

std::optional<double> RegressionPart::number_in_box(QLineEdit* box, const QString& box_name, const QString& sentence)
{
    // The box is refused with its name and the text it holds, and nullopt tells the caller to
    // stop.
    const QString text = box->text();
    const std::optional<double> number = start_value_number(text);
    if (!number) refuse_box_text(box, box_number_refusal(box_name, sentence, text));
    return number;
}

void RegressionPart::run_interpolation()
{
    // Order of checks: a number in the box, then inside the x readings, then every method is
    // computed.
    const std::optional<double> typed = number_in_box(txtIndepVal, kXValueBox, kXValueNotANumber);
    if (!typed) return;
    const double x = *typed;
    if (!x_in_data_range(analysis_x, analysis_n, x)) {
        refuse_box_text(txtIndepVal, kXValueOutsideData);
        return;
    }
    const PageAnswers<Interpolation> answers = interpolate_all(analysis_x, analysis_y, analysis_n, x);
    if (!show_answers(answers, cmbInterpolationMethod, txtDepVal, QStringLiteral("The interpolation"), 0.2)) return;
    // Safe to index because show_answers returned true only for an index inside the methods.
    const int chosen = cmbInterpolationMethod->currentIndex();
    if (answers.methods[static_cast<std::size_t>(chosen)].far_from_readings)
        add_warning(far_from_readings_warning(answers, chosen, x));
    // The list order follows the Interpolation enumeration, so the chosen index is compared with
    // ratint directly.
    if (chosen != static_cast<int>(Interpolation::ratint)) return;
    const MethodAnswer& ratint_answer = answers[Interpolation::ratint];
    // The magnitude of the error estimate is shown, in exponent form.
    QString err = QStringLiteral("Err = ") + format_pattern(std::fabs(ratint_answer.error_estimate), QStringLiteral("0.000E-00"));
    // A value through some of the readings says which.
    const ReadingWindow& used = ratint_answer.readings;
    // A window is named only when it covers more than one reading and fewer than all: first 3 with
    // count 4 names readings 3 to 6.
    if (used.count > 1 && used.count < analysis_n)
        err += QStringLiteral(", through the readings from x = ") + number_text(analysis_x(used.first)) +
               QStringLiteral(" to ") + number_text(analysis_x(used.first + used.count - 1)) +
               (used.more_lose_their_digits
                    ? QStringLiteral(" (the rational function through all of them does not hold its digits here)")
                    : QStringLiteral(" (the rational function through more of them is undetermined here)"));
    lblErr->setText(err);
    lblErr->show();
}

void RegressionPart::run_differentiation()
{
    // The differentiation page has its own x box but shares the abscissa refusals with
    // interpolation.
    const std::optional<double> typed = number_in_box(txtIndepVarValue, kXValueBox, kXValueNotANumber);
    if (!typed) return;
    const double x = *typed;
    if (!x_in_data_range(analysis_x, analysis_n, x)) {
        refuse_box_text(txtIndepVarValue, kXValueOutsideData);
        return;
    }
    // Tested after the box checks, so a bad x is told before too few points.
    if (analysis_n < 4) {
        guide_message(QStringLiteral("At least four data points are required for this evaluation."));
        return;
    }
    show_answers(differentiate_all(analysis_x, analysis_y, analysis_n, x), cmbDifferentiationMethod, txtDiffResult,
                 QStringLiteral("The differentiation"), 0.2);
}

void RegressionPart::run_integration()
{
    // Each bound is checked in turn; a bad lower bound is told before the upper box is read.
    const std::optional<double> low = number_in_box(txtLowInteg, QStringLiteral("Lower integration bound"),
                                                    QStringLiteral("Lower integration bound must be a number."));
    if (!low) return;
    const std::optional<double> high = number_in_box(txtHighInteg, QStringLiteral("Upper integration bound"),
                                                     QStringLiteral("Upper integration bound must be a number."));
    if (!high) return;
    const double a = *low;
    const double b = *high;
    // When both bounds lie outside the readings, the lower bound's box is the one refused.
    if (!x_in_data_range(analysis_x, analysis_n, a) || !x_in_data_range(analysis_x, analysis_n, b)) {
        refuse_box_text(x_in_data_range(analysis_x, analysis_n, a) ? txtHighInteg : txtLowInteg,
                        QStringLiteral("Integration range must be inside the range where x data is available."));
        return;
    }
    // Equal bounds integrate to 0 by every method, as reversed ones give minus the forward integral.
    show_answers(integrate_all(analysis_x, analysis_y, analysis_n, a, b), cmbIntegrationMethod, txtIntegResult,
                 QStringLiteral("The integration"), 0.1);
}

// ---- The scatter graph tab ------------------------------------------------------------------

void RegressionPart::cmbGraphXVar_Click()
{
    // The Y list is rebuilt from every X name, then the first entry equal to the current X is
    // removed; any earlier Y selection is lost.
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
    // Unchecking the last of the two drawing options checks it again, so a line or the points are
    // always drawn.
    if (!chkConnected->isChecked() && !chkDraw_points->isChecked()) chkConnected->setChecked(true);
}

void RegressionPart::chkDraw_points_Click()
{
    // Same rule from the other box: at least one of the two stays checked.
    if (!chkConnected->isChecked() && !chkDraw_points->isChecked()) chkDraw_points->setChecked(true);
}

void RegressionPart::plot_scatter_graph()
{
    std::vector<int> y_cols;
    // y_names[0] is left empty so that y_names[k] names series k, matching the 1-based rows of the
    // y matrix.
    std::vector<QString> y_names{QString()};
    for (int i = 0; i < lstGraphYVars->count(); ++i) {
        const QListWidgetItem* item = lstGraphYVars->item(i);
        if (!item->isSelected()) continue;
        y_cols.push_back(first_column_named(item->text()));
        y_names.push_back(item->text());
    }
    // ny counts the selected Y names; the graph needs at least one.
    const int ny = static_cast<int>(y_cols.size());
    if (ny == 0) {
        guide_message(QStringLiteral("User must select at least one Y axis variable."), MsgIcon::Exclamation);
        return;
    }
    const QString x_name = cmbGraphXVar->currentText();
    const int x_col = first_column_named(x_name);
    std::vector<int> used = y_cols;
    used.push_back(x_col);
    // The empty first name is skipped here so used_names[k] names used[k], with the X name last.
    std::vector<QString> used_names(y_names.begin() + 1, y_names.end());
    used_names.push_back(x_name);
    for (std::size_t k = 0; k < used.size(); ++k) {
        // A selected name that no longer heads a column stops the plot before any cell is read.
        if (used[k] == 0) {
            guide_message(not_a_column(used_names[k]));
            return;
        }
    }
    // Counts the leading rows filled in every used column, X and all the Ys.
    const int n = filled_rows(used);
    // Cleared so an internal error here cannot show a numerics message from an earlier run.
    nr_error_message.clear();
    try {
        // Only numbers can be drawn: a cell such as "$Err!" stops the plot, and the box names it.
        Vec x(n);
        // One matrix row per Y series, one column per reading, both indexed from 1.
        Mat y(ny, n);
        for (int i = 1; i <= n; ++i) {
            x(i) = number_in_cell(i, x_col);
            for (int k = 1; k <= ny; ++k) y(k, i) = number_in_cell(i, y_cols[static_cast<std::size_t>(k - 1)]);
        }
        // The last two flags choose connecting lines and point markers from the two checkboxes.
        show_graph(y, x, n, ny, QStringLiteral("Scatter points graph"), x_name, y_names, QString(),
                   chkConnected->isChecked(), chkDraw_points->isChecked());
        // Readings the graph cannot draw are named, never left out without a word; also when the
        // rows it could take were too few to draw, as that is why.
        ReadingColumns columns;
        columns.chosen_names << x_name;
        // Fields are filled by name; value_names skips the empty first entry as used_names does.
        columns.chosen_names << QStringList(y_names.begin() + 1, y_names.end());
        columns.value_cols = y_cols;
        columns.value_names = QStringList(y_names.begin() + 1, y_names.end());
        columns.x_col = x_col;
        columns.x_name = x_name;
        const QString left_out = readings_left_out(*w_.grdMain, n, columns, ReadingsUse::drawn);
        if (!left_out.isEmpty()) guide_message(left_out, MsgIcon::Information);
    } catch (const CellNotNumber& failure) {
        guide_message(failure.message(QStringLiteral("the graph cannot be drawn")), MsgIcon::Exclamation);
    } catch (const std::exception& failure) {
        show_analysis_failure(failure, QStringLiteral("The graph"));
    }
}

}  // namespace kes
