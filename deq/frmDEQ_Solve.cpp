// The Solve command of the differential equations window: Program > Solve (F5) and the Solve
// button run the integration and hand its results on; Ctrl+C asks a running integration to stop.

#include "deq/frmDEQ.h"

#include "app/BoxRefusal.h"

#include "app/ComputationGuard.h"
#include "app/EquationRows.h"
#include "app/ProblemWindow.h"
#include "app/SolutionCounters.h"
#include "app/ToldFailure.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/basReport.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "app/frmSolution.h"
#include "deq/DeqAnalysis.h"
#include "deq/DeqResultWindows.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "numerics/NR_ODE.h"
#include "numerics/NR_ODE_BS.h"
#include "numerics/NR_ODE_RKF.h"
#include "numerics/NR_ODE_Stiff.h"
#include "numerics/NR_Public.h"
#include "platform/BusyCursor.h"
#include "platform/Clock.h"
#include "platform/Grid.h"
#include "platform/KeyCodes.h"
#include "platform/MsgBox.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <chrono>
#include <exception>
#include <functional>
#include <new>
#include <utility>

namespace kes {

namespace {

// An overflow of the equations' values during the run, told with the equation and the values
// where it happened: the integrator's variable table holds those of its last evaluation.
QString deq_overflow_text(const QString& indep, bool at_evaluation_failure)
{
    std::vector<EvaluatedEquation> equations;
    for (int j = 1; j <= deq_explicit_count; ++j) {
        const auto k = static_cast<std::size_t>(j);
        equations.push_back({explicit_equation_row(QString::fromStdString(deq_explicit_names[k]),
                                                   QString::fromStdString(deq_explicit_texts[k])),
                             deq_explicit_names[k], deq_explicit_texts[k]});
    }
    QStringList first{indep};
    for (int i = 1; i <= deq_count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const QString name = QString::fromStdString(deq_var_names[k]);
        first << name;
        equations.push_back({differential_equation_row(name, indep, QString::fromStdString(deq_rhs_texts[k])), {},
                             deq_rhs_texts[k]});
    }
    return overflow_failure_text(QStringLiteral("The solution or the method's steps grew too large on the way. Try a "
                                                "shorter interval, or equations scaled to smaller values."),
                                 at_evaluation_failure ? table_at_evaluation_failure(ode_parser) : ode_parser,
                                 equations, first);
}

const QString kAborted = QStringLiteral("Calculations aborted.");

// While the integration runs, Ctrl+C in any window of the program asks it to stop: the user may
// be looking at a report, a table or a tool meanwhile. The key goes on unchanged, so it still
// copies where it copies. Each delivery of the key (a shortcut's check, the press, its way up
// to the window) sets the same flag.
class AbortKeyWatch : public QObject {
public:
    explicit AbortKeyWatch(std::function<void()> abort_key) : abort_key_(std::move(abort_key))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~AbortKeyWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    AbortKeyWatch(const AbortKeyWatch&) = delete;
    AbortKeyWatch& operator=(const AbortKeyWatch&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // By its key and modifier too: not every platform gives Ctrl+C its control character.
            if (typed_char(key) == 3 || (key->key() == Qt::Key_C && shift_state(key->modifiers()) == 2)) abort_key_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> abort_key_;
};

// While the integration runs: the hourglass, the main window's progress bar from 0 and the
// window's abort hint; all back as they were however the integration ends.
class IntegrationDisplay {
public:
    explicit IntegrationDisplay(QLabel* abort_hint) : abort_hint_(abort_hint)
    {
        if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) {
            bar_ = main_window->prgMain;
            bar_->setValue(0);
            bar_->show();
        }
        abort_hint_->show();
    }
    ~IntegrationDisplay()
    {
        if (bar_) bar_->hide();
        if (abort_hint_) abort_hint_->hide();
    }
    IntegrationDisplay(const IntegrationDisplay&) = delete;
    IntegrationDisplay& operator=(const IntegrationDisplay&) = delete;

private:
    BusyCursor busy_;
    QPointer<QProgressBar> bar_;
    QPointer<QLabel> abort_hint_;
};

void integrate(int method, const DeqIntegratorArguments& a, Vec& ystart, double x1, double x2, int& good_steps,
               int& bad_steps)
{
    switch (method) {
    case kRkf45:
    case kRkf56: {
        // The pairs hand back the last x reached and a loosened tolerance: the run keeps its own.
        double x = x1;
        double tetol = a.tolerance;
        if (method == kRkf45)
            rkf45(deq_count, x, x2, a.h, tetol, ystart);
        else
            rkf56(deq_count, x, x2, a.h, tetol, ystart);
        break;
    }
    case kBulirschStoer: odeint_bs(ystart, deq_count, x1, x2, a.tolerance, a.h, a.hmin, good_steps, bad_steps); break;
    case kStiff:
    case kStiffBs: {
        double eps = a.tolerance;  // comes back loosened
        if (method == kStiff)
            odeint_st(ystart, deq_count, x1, x2, eps, a.h, a.hmin, good_steps, bad_steps);
        else
            odeint_bsst(ystart, deq_count, x1, x2, eps, a.h, a.hmin, good_steps, bad_steps);
        break;
    }
    default: break;
    }
}

// The widest text format_number can write in the grid's font: a sign and nine characters, each
// as wide as the widest digit, point or exponent character.
QString widest_value_text(const Grid& grid)
{
    const QFontMetrics metrics = grid.fontMetrics();
    QChar widest = u'0';
    for (const QChar c : QStringLiteral("0123456789.E+-"))
        if (metrics.horizontalAdvance(c) > metrics.horizontalAdvance(widest)) widest = c;
    return u'-' + QString(9, widest);
}

// Lets window events run while a long result stage goes on.
void let_events_run() { QCoreApplication::processEvents(); }

// The result table is filled in blocks of about this much work, with an event pass after each.
constexpr auto kFillSlice = std::chrono::milliseconds(20);

}  // namespace

// ---- Commands

void frmDEQ::cmdRun_Click() { mnuSolutionItem_Click(1); }

void frmDEQ::mnuSolutionItem_Click(int index)
{
    if (index == 1) {
        if (refuse_while_computing()) return;  // one computation at a time; this one is not counted
        if (!solve_refusal_.isEmpty()) {
            // As the row's editor refuses it; a refused interval field takes the focus to be corrected.
            if (QLineEdit* box = field_box(solve_refusal_field_))
                refuse_box_text(box, solve_refusal_, MsgIcon::Exclamation);
            else
                guide_message(solve_refusal_, MsgIcon::Exclamation);
            return;
        }
        ++deq_solution_count;
        solve_deq();
    }
    if (index == 2) clear_problem();
}

void frmDEQ::Form_KeyPress(int& key_ascii)
{
    if (key_ascii == 3) calc_aborted = true;
}

// ---- The run

QLineEdit* frmDEQ::field_box(DeqField field) const
{
    switch (field) {
    case DeqField::indep_var: return txtIndVar;
    case DeqField::initial_value: return txtInitVal;
    case DeqField::final_value: return txtFinalVal;
    case DeqField::none: break;
    }
    return nullptr;
}

void frmDEQ::solve_deq()
{
    DeqField refused_field = DeqField::none;
    const QString refusal =
        deq_field_check_message(txtIndVar->text(), txtInitVal->text(), txtFinalVal->text(), &refused_field);
    if (!refusal.isEmpty()) {
        refuse_box_text(field_box(refused_field), refusal);
        return;
    }
    const DeqRunRecord record = take_run_record();
    std::exception_ptr failure;
    {
        // Events run during the integration and between the result windows: no other Solve may
        // start meanwhile, and this window may not close under its own handler.
        const ComputationScope computing(this);
        try {
            run_deq(record);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // After the guard: the abort dialog may start a new run.
    if (failure) show_run_failure(record, failure);
}

DeqRunRecord frmDEQ::take_run_record() const
{
    DeqRunRecord record;
    record.solution_number = deq_solution_count;
    record.method = cmbMethod->currentIndex();
    record.method_text = cmbMethod->currentText();
    record.indep_text = txtIndVar->text();
    // The fields' check has passed: both are whole numbers.
    record.x_initial = start_value_number(txtInitVal->text()).value_or(0.0);
    record.x_final = start_value_number(txtFinalVal->text()).value_or(0.0);
    record.title = problem_title_;
    record.path = problem_path_;
    const int rows = count_equations();
    for (int row = 1; row <= rows; ++row) {
        const QString comment = grdDiffEq->TextMatrix(row, 3);
        if (!comment.isEmpty())
            record.comment_rows.push_back(
                {grdDiffEq->TextMatrix(row, 0), trim_blanks(grdDiffEq->TextMatrix(row, 1)), comment});
    }
    for (const DeqMethodSetting& setting : deq_method_settings(record.method))
        record.setting_values.push_back(setting_value(QLatin1String(setting.key)));
    record.intermediate_points = deq_intermediate_points(
        setting_value(QStringLiteral("deq_Intermediate_data_points")));
    record.table = chkTable->isChecked();
    record.graph = chkGraph->isChecked();
    record.report = chkReport->isChecked();
    return record;
}

void frmDEQ::parse_diff_row(QString& name, QString& expression, double& initial_value, int row) const
{
    const QString equation = grdDiffEq->TextMatrix(row, 1);
    name = defined_variable(equation);
    expression = right_hand_side(equation);
    // The variable analysis refuses a value that does not read, so Solve never starts from one.
    const QString cell = grdDiffEq->TextMatrix(row, 2);
    const std::optional<double> value = deq_initial_value(cell);
    if (!value)
        throw RuntimeError(RuntimeError::kTypeMismatch,
                           equation_initial_value_refusal(grdDiffEq->TextMatrix(row, 0), name, cell).toStdString());
    initial_value = *value;
}

void frmDEQ::run_deq(const DeqRunRecord& record)
{
    calc_aborted = false;
    deq_explicit_count = 0;
    deq_count = 0;
    nr_error_message.clear();
    const int rows = count_equations();
    for (int row = 1; row <= rows; ++row) {
        if (equation_row_kind(grdDiffEq->TextMatrix(row, 1)) == EquationRowKind::Differential)
            ++deq_count;
        else
            ++deq_explicit_count;
    }
    if (deq_count == 0) {
        msg_box(QStringLiteral("No differential equations have been entered. Solution aborted."), MsgIcon::Exclamation,
                QStringLiteral("Kestrane Guide"));
        return;
    }
    if (rows > kMaxEquations) {
        guide_message(QStringLiteral("Too many equations entered. Kestrane can solve up to %1 equations only.")
                          .arg(kMaxEquations),
                      MsgIcon::Exclamation);
        return;
    }

    Vec ystart(deq_count);
    int k = 0;
    int j = 0;
    for (int row = 1; row <= rows; ++row) {
        const QString equation = grdDiffEq->TextMatrix(row, 1);
        if (equation_row_kind(equation) == EquationRowKind::Differential) {
            ++k;
            QString name;
            QString expression;
            parse_diff_row(name, expression, ystart(k), row);
            deq_rhs_texts[static_cast<std::size_t>(k)] = trim_blanks(expression).toStdString();
            deq_var_names[static_cast<std::size_t>(k)] = trim_blanks(name).toStdString();
        } else {
            ++j;
            deq_explicit_texts[static_cast<std::size_t>(j)] = right_hand_side(equation).toStdString();
            deq_explicit_names[static_cast<std::size_t>(j)] = left_hand_side(equation).toStdString();
        }
    }
    deq_indep_name = record.indep_text.toStdString();
    const double x1 = record.x_initial;
    const double x2 = record.x_final;

    order_explicit_equations();
    bool ok = false;
    check_deq_expressions(ok);
    if (!ok) return;  // the check has told which equation
    ode_dxsav = (x2 - x1) / record.intermediate_points;

    eval_error_reported = false;
    eval_error_message.clear();
    DeqRunFigures figures;
    {
        const IntegrationDisplay display(lblAbort);
        const AbortKeyWatch abort_key([this] {
            int key_ascii = 3;
            Form_KeyPress(key_ascii);
        });
        figures.start = clock().now();
        integrate(record.method, deq_integrator_arguments(record.method, record.setting_values, x1, x2), ystart, x1,
                  x2, figures.good_steps, figures.bad_steps);
        figures.end = clock().now();
    }
    if (eval_error_reported) {
        const QString message = QString::fromStdString(eval_error_message);
        msg_box(is_overflow_message(eval_error_message)
                    ? deq_overflow_text(record.indep_text, true)
                    : message,
                MsgIcon::Critical, QStringLiteral("Expression evaluation error"));
        return;
    }
    show_results(record, figures);
}

void frmDEQ::show_run_failure(const DeqRunRecord& record, std::exception_ptr failure)
{
    const int method = record.method;
    const QString stored = QString::fromStdString(nr_error_message);
    int number = 0;
    QString description;
    try {
        std::rethrow_exception(failure);
    } catch (const RuntimeError& error) {
        // In the method's own arithmetic an overflow comes from the values of the equations.
        if (is_overflow(error)) {
            msg_box(deq_overflow_text(record.indep_text, false), MsgIcon::Critical,
                    QStringLiteral("Expression evaluation error"));
            return;
        }
        number = error.number();
        description = number == RuntimeError::kUserError && !stored.isEmpty() ? stored
                                                                              : QString::fromStdString(error.description());
    } catch (const std::bad_alloc&) {
        number = 7;
        description = QStringLiteral("Out of memory");
    } catch (const std::exception& error) {
        description = QString::fromUtf8(error.what());
    } catch (...) {
        description = QString::fromLatin1(RuntimeError::arithmetic_description(0));
    }
    if (number != RuntimeError::kUserError || stored != kAborted) {
        // A method that could not go on is no fault of the program: say so, and what to try.
        QString guide = number == RuntimeError::kUserError
                            ? deq_failure_guide(method, stored, record.indep_text, record.x_final, deq_stop_point())
                            : QString();
        if (guide.isEmpty() && number == RuntimeError::kUserError) {
            if (is_circular_definition(description))
                guide = told_failure_text(QStringLiteral("The solve"), description, circular_definition_advice());
            else  // a setting that must be positive says so itself; any other stop another method may pass
                guide = told_failure_text(QStringLiteral("The ") + record.method_text + QStringLiteral(" integration"),
                                          description,
                                          description.endsWith(QLatin1String("must be greater than 0."))
                                              ? QString()
                                              : QStringLiteral("Try another method."));
        }
        guide_message(guide.isEmpty() ? QStringLiteral("Internal Error trapped (%1)\r%2").arg(number).arg(description)
                                      : guide);
        return;
    }
    guide_message(kAborted, MsgIcon::Exclamation);
    if (method == kStiff || method == kStiffBs) return;
    if (msg_box(QStringLiteral("Would you like to solve this problem using the Stiff method ?"), MsgIcon::Question,
                QStringLiteral("Kestrane Guide"), MsgButtons::YesNo, 2) != MsgResult::Yes)
        return;
    cmbMethod->setCurrentIndex(kStiff);
    cmdRun_Click();
}

// ---- Results

void frmDEQ::compute_var_summary() { var_summary_ = deq_var_summary(QString::fromStdString(deq_indep_name)); }

void frmDEQ::show_results(const DeqRunRecord& record, const DeqRunFigures& figures)
{
    // The window returns to its normal size as its results are shown, so that they show beside
    // it; a refusal or a failure told in a box leaves a maximised window as it is.
    show_normal_state(this);
    compute_var_summary();
    if (record.table) {
        show_result_table(record);
        let_events_run();
    }
    if (record.graph) {
        deq_result_windows().show_graph(deq_result_graph(record));
        let_events_run();
    }
    const QString report =
        report_head(ReportHeadForm::Solution, record.title) + deq_report_body(record, var_summary_, figures);
    if (record.report)
        show_report(QStringLiteral("Differential Equations Solution #%1").arg(record.solution_number),
                    rtf_document(report));
}

void frmDEQ::show_result_table(const DeqRunRecord& record)
{
    const int cols = deq_count + 2 + deq_explicit_count;
    const DeqResultTable table = deq_result_windows().open_table(deq_table_caption(record), ode_kount + 1, cols);
    if (!table.grid) return;  // the program has no data table window
    Grid& grid = *table.grid;
    // No text is cut: the row numbers take the room of the last one, and every column that of its
    // name or of the widest text a value can be written as, whatever the run gives.
    grid.setColWidth(0, col_width_for_header(grid, QString::number(ode_kount), 400));
    const int value_width = col_width_for_header(grid, widest_value_text(grid), grid.ColWidth(1));
    const QStringList header = deq_table_header(record);
    for (int col = 1; col < cols; ++col) {
        grid.setColWidth(col, col_width_for_header(grid, header.at(col - 1), value_width));
        grid.setTextMatrix(0, col, header.at(col - 1));
        grid.setColAlignment(col, GridAlign::LeftCenter);
    }
    // A big table takes a while: it is written in slices with events running before each (the
    // first lets the new window show), and takes no input until it is complete. The user may
    // close it meanwhile.
    if (table.window) table.window->setEnabled(false);
    for (int first = 1; first <= ode_kount;) {
        let_events_run();
        if (!table.grid) return;
        const auto slice_end = std::chrono::steady_clock::now() + kFillSlice;
        int last = first;
        QList<QStringList> rows;
        while (last <= ode_kount && (rows.isEmpty() || std::chrono::steady_clock::now() < slice_end))
            rows << deq_table_row(last++);
        table.grid->setTextBlock(first, 0, rows);
        first = last;
    }
    if (table.window) table.window->setEnabled(true);
}

}  // namespace kes
