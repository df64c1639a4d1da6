// The Solve command of the optimization window: Program > Solve (F5) and the Solve button fill
// the library's problem tables from the grid, minimise the target by the chosen method and
// show the report; Program > Clear.

#include "opt/frmOPT.h"

#include "app/ComputationGuard.h"
#include "app/EquationRows.h"
#include "app/SolutionCounters.h"
#include "app/ToldFailure.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/basReport.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "app/frmSolution.h"
#include "expr/RuntimeError.h"
#include "numerics/NR_Hooks.h"
#include "numerics/NR_OPT.h"
#include "numerics/NR_OptDFPMIN.h"
#include "numerics/NR_Public.h"
#include "platform/BusyCursor.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"

#include <QComboBox>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kes {

namespace {

// An overflow of the target's or the explicit equations' values, told with the equation and the
// values where it happened: the minimiser's variable table holds those of its last evaluation.
QString opt_overflow_text(bool at_evaluation_failure)
{
    std::vector<EvaluatedEquation> equations;
    for (int j = 1; j <= opt_explicit_count; ++j)
        equations.push_back({explicit_equation_row(QString::fromStdString(opt_explicit_names(j)),
                                                   QString::fromStdString(opt_explicit_texts(j))),
                             opt_explicit_names(j), opt_explicit_texts(j)});
    equations.push_back({QStringLiteral("Target: ") + QString::fromStdString(opt_target_text), {}, opt_target_text});
    QStringList variables;
    for (int k = 1; k <= opt_var_count; ++k) variables << QString::fromStdString(opt_var_names(k));
    return overflow_failure_text(QStringLiteral("The target or the method's steps grew too large on the way. Try "
                                                "initial values nearer the minimum, or a target scaled to smaller "
                                                "values."),
                                 at_evaluation_failure ? table_at_evaluation_failure(opt_parser) : opt_parser,
                                 equations, variables);
}

enum Method { ConjugateGradient = 0, QuasiNewton = 1, Dfpmin = 2 };

const QString P = QLatin1String(rtf_line_end);

// The settings of the conjugate-gradient and quasi-Newton methods.
struct CgQnSettings {
    QVariant eps;
    QVariant maxiter;
};

CgQnSettings settings_of(int method)
{
    const bool cg = method == ConjugateGradient;
    return {setting_value(cg ? QStringLiteral("opt_cg_eps") : QStringLiteral("opt_qn_eps")),
            setting_value(cg ? QStringLiteral("opt_cg_MAXITER") : QStringLiteral("opt_qn_MAXITER"))};
}

// The report's name columns are eight characters wide, or as wide as their longest name.
constexpr int kLeastNameWidth = 8;

// A direction the target was probed in, as a sum of the decision variables: "x1 - x2", "-t",
// "x + 0.5 y + z". Each coefficient counts steps of the same relative size in its variable.
QString direction_text(const Vec& direction)
{
    QString text;
    for (int k = 1; k <= direction.size(); ++k) {
        const double c = direction(k);
        if (std::fabs(c) < 1e-3) continue;
        if (text.isEmpty())
            text += c < 0 ? QStringLiteral("-") : QString();
        else
            text += c < 0 ? QStringLiteral(" - ") : QStringLiteral(" + ");
        if (std::fabs(std::fabs(c) - 1.0) > 5e-4) text += QString::number(std::fabs(c), 'g', 3) + u' ';
        text += QString::fromStdString(opt_var_names(k));
    }
    return text;
}

// Said of a minimum where the target reads level beside it: a level region or its edge.
const QString kNotUniqueNote = QStringLiteral("The minimum is not unique: the target reads level beside this point, "
                                              "so points near it have the same value.");

// Why a run did not converge, as its report and box say it; empty for a run that converged.
QString end_reason(const OptEndJudgement& judgement)
{
    const auto name = [&judgement] { return QString::fromStdString(opt_var_names(judgement.variable)); };
    const auto slope = [&judgement, &name] {
        return QStringLiteral("(dF/d") + name() + QStringLiteral(" = ") +
               trim_blanks(format_number(judgement.derivative)) + u')';
    };
    switch (judgement.end) {
    case OptEnd::converged: return {};
    case OptEnd::no_minimum:
        return QStringLiteral("The target function seems to have no minimum (it keeps decreasing).");
    case OptEnd::evaluation_limit:
    case OptEnd::line_search_failed: {
        // The method's own end, then what the check saw at the point it stopped at.
        QString text = judgement.end == OptEnd::evaluation_limit ? QStringLiteral("E: Maximum number of function evaluations.")
                                                               : QStringLiteral("E: Linear search failure.");
        OptEndJudgement seen = judgement;
        seen.end = judgement.seen;
        const QString saw = end_reason(seen);
        if (!saw.isEmpty()) text += u' ' + saw;
        return text;
    }
    case OptEnd::search_vector_failed: return QStringLiteral("E: Search vector failure.");
    case OptEnd::no_progress:
        return QStringLiteral("The method made no progress from the initial guesses, where the target still slopes ") +
               slope() + QStringLiteral(". Other initial values or another method may.");
    case OptEnd::still_sloping:
        return QStringLiteral("The target still slopes at the last point ") + slope() +
               QStringLiteral(": the method stopped short of a minimum. Solving again from the last point, or by "
                              "another method, may reach it.");
    case OptEnd::not_a_minimum: {
        const QString along = direction_text(judgement.direction);
        if (judgement.without_bound && judgement.pole_distance > 0)
            return QStringLiteral("The target falls without bound from the last point along ") + along +
                   QStringLiteral(", towards a pole of the target ") +
                   trim_blanks(format_number(judgement.pole_distance)) +
                   QStringLiteral(" away: it is not a minimum, and the target function seems to have no minimum.");
        if (judgement.without_bound)
            return QStringLiteral("The target falls without bound from the last point along ") + along +
                   QStringLiteral(": it is not a minimum, and the target function seems to have no minimum.");
        if (judgement.both_sides)
            return QStringLiteral("The target falls on both sides of the last point along ") + along +
                   QStringLiteral(": it is not a minimum.");
        return QStringLiteral("The target falls from the last point along ") + along + QStringLiteral(", to F = ") +
               trim_blanks(format_number(judgement.lower_value)) + QStringLiteral(": it is not a minimum.");
    }
    case OptEnd::unverifiable:
        return QStringLiteral("The target cannot be evaluated beside the last point, so it cannot be confirmed as a "
                              "minimum.");
    case OptEnd::rounding_limited:
        return QStringLiteral("The target's own rounding keeps the check from confirming the last point as a minimum: "
                              "the target loses digits in its evaluation (as a difference of nearly equal terms "
                              "does), so more evaluations cannot help. A target written to keep its digits may.");
    case OptEnd::level:
        return QStringLiteral("The target reads level all around the last point, along every variable as far as its "
                              "size, so the point tells nothing of a minimum. Try other initial values.");
    case OptEnd::beside_a_pole:
        return QStringLiteral("A pole of the target lies within the check's steps of the last point along ") + name() +
               QStringLiteral(", so it cannot be confirmed as a minimum.");
    }
    return {};
}

}  // namespace

void frmOPT::cmdRun_Click() { mnuSolutionItem_Click(1); }

void frmOPT::mnuSolutionItem_Click(int index)
{
    if (index == 1) {
        if (refuse_while_computing()) return;
        if (!analysis_failure_.isEmpty()) {
            guide_message(analysis_failure_);
            return;
        }
        ++opt_solution_count;
        result_parser.clear_memory();
        solve_opt();
    } else if (index == 2) {
        clear_problem();
        update_num_vars(false);
    }
}

void frmOPT::solve_opt()
{
    // A failure box must never show an earlier solve's message.
    nr_error_message.clear();
    try {
        const std::vector<OptGridRow> rows = opt_problem_rows(grid_rows());
        const auto decisions = std::count_if(rows.cbegin(), rows.cend(),
                                             [](const OptGridRow& row) { return is_initialisation_row(row.text); });
        if (decisions == 0) {
            guide_message(opt_missing_initial_value(analyse_opt_problem(rows, target_text())));
            return;
        }
        const std::vector<double> guesses = fill_opt_tables(rows);
        // As the analysis read it: the blanks inside keep "if ... then" and "or" apart.
        opt_target_text = trim_blanks(target_text()).toStdString();

        const ComputationScope computing(this);
        eval_error_reported = false;
        eval_error_message.clear();
        order_explicit_equations_opt();
        bool compiled = false;
        opt_compile(compiled);
        if (!compiled) return;  // the compiler has told why

        const int method = cmbMethod->currentIndex();
        const CgQnSettings settings = settings_of(method);
        const double eps = variant_to_double(settings.eps);
        const int maxiter = variant_to_int(settings.maxiter);
        const int n = opt_var_count;
        const OptMinimiser minimiser = opt_method_minimiser(method, n, eps, maxiter);
        Vec initial(opt_var_count);
        for (int k = 1; k <= opt_var_count; ++k) initial(k) = guesses[static_cast<std::size_t>(k - 1)];
        OptOutcome outcome;
        QDateTime start;
        QDateTime end;
        {
            const BusyCursor busy;
            start = clock().now();
            // A point is shown as the optimum only when the method converged and the point passes
            // its own check; otherwise as the last point reached, with the reason. A saddle the
            // method stopped at is left for the lower point the check found beside it.
            outcome = minimise_and_judge(minimiser, initial, opt_initial_values, opt_var_count);
            end = clock().now();
        }
        if (eval_error_reported) {
            const QString message = QString::fromStdString(eval_error_message);
            msg_box(is_overflow_message(eval_error_message) ? opt_overflow_text(true)
                                                                                                  : message,
                    MsgIcon::Critical,
                    QStringLiteral("Expression evaluation error"));
            return;
        }
        const int iterations = outcome.iterations;
        const double f_min = outcome.f;
        const QString reason = end_reason(outcome.judgement);
        const bool converged = reason.isEmpty();
        const QString value_head = converged ? QStringLiteral("Opt value") : QStringLiteral("Last value");

        QString body = converged ? QStringLiteral(R"({\b\cf1\f5\fs20\ul OPT Solution })") + P + P
                                 : QStringLiteral(R"({\b\cf7\f5\fs20\ul OPT Last Point (not converged) })") + P + P +
                                       QStringLiteral(R"({\cf7\b  )") + rtf_escape(reason) + u'}' + P + P;
        if (converged && outcome.judgement.not_unique)
            body += QStringLiteral(R"({\cf6  )") + kNotUniqueNote + u'}' + P + P;
        QStringList var_names;
        for (int k = 1; k <= opt_var_count; ++k) var_names << QString::fromStdString(opt_var_names(k));
        const int var_width = name_column_width(var_names, kLeastNameWidth);
        const int var_extra = var_width - kLeastNameWidth;
        // The guesses' column as wide as its widest number, the value heading moved as far.
        const NumberColumn guess_column = number_column(guesses);  // one guess a variable
        body += widen_heading(widen_heading(QStringLiteral(R"({\cf1\f6  {\ul Variable}    {\ul Ini guess}    {\ul )") +
                                                value_head + QStringLiteral("}}"),
                                            QLatin1String("Variable"), var_extra),
                              QLatin1String("Ini guess"), guess_column.extra()) +
                P;
        for (int k = 1; k <= opt_var_count; ++k)
            body += QStringLiteral(R"({\f6  )") + name_cell(var_names.at(k - 1), var_width) + QStringLiteral("   ") +
                    guess_column.cells.value(k - 1) + QStringLiteral("   ") + format_number(opt_initial_values(k)) +
                    QStringLiteral("   }") + P;
        // The target's value stands in the optimum's column.
        body += QStringLiteral(R"({\f6\cf6  Target F)") + QString(16 + var_extra + guess_column.extra(), u' ') +
                format_number(f_min) + QStringLiteral("   }") + P + P;
        QStringList explicit_names;
        for (int j = 1; j <= opt_explicit_count; ++j) explicit_names << QString::fromStdString(opt_explicit_names(j));
        const int explicit_width = name_column_width(explicit_names, kLeastNameWidth);
        body += widen_heading(QStringLiteral(R"({\cf1\f6  {\ul Expl var}    {\ul )") + value_head + QStringLiteral("}}"),
                              QLatin1String("Expl var"), explicit_width - kLeastNameWidth) +
                P;
        eval_explicit_at_optimum();
        for (int j = 1; j <= opt_explicit_count; ++j)
            body += QStringLiteral(R"({\f6  )") + name_cell(explicit_names.at(j - 1), explicit_width) +
                    QStringLiteral("   ") + format_number(opt_explicit_values(j)) + QStringLiteral("   }") + P;
        body += P;

        body += QStringLiteral(R"({\b\cf1\f5\fs20\ul OPT Report ()") + cmbMethod->currentText() + QStringLiteral(")}") +
                P + P;
        body += QStringLiteral(R"({\cf1  The target function as entered by the user})") + P + u' ' +
                rtf_escape(target_text()) + P + P;
        body += QStringLiteral(R"({\cf1  Explicit equations as entered by the user})") + P;
        for (int j = 1; j <= opt_explicit_count; ++j)
            body += QStringLiteral(R"({\cf3\f6  [%1] })").arg(j) +
                    rtf_escape(QString::fromStdString(opt_explicit_names(j))) + QStringLiteral(" = ") +
                    rtf_escape(QString::fromStdString(opt_explicit_texts(j))) + P;
        body += P;
        if (method != Dfpmin)
            body += QStringLiteral(R"({\cf1  Settings})") + P + QStringLiteral(" eps = ") +
                    variant_to_text(settings.eps) + P + QStringLiteral(" Maximum number of iterations = ") +
                    variant_to_text(settings.maxiter) + P + P;

        QString comments;
        for (const OptGridRow& row : rows)
            if (!row.comment.isEmpty())
                comments += QStringLiteral(R"({\cf6  )") + rtf_escape(trim_blanks(row.text.left(row.text.indexOf(u'=')))) +
                            QStringLiteral(": }") + rtf_escape(row.comment) + P;
        if (!comments.isEmpty()) body += QStringLiteral(R"({\cf1  Comments})") + P + comments + P;

        body += QStringLiteral(R"({\cf1  General})") + P;
        body += QStringLiteral(" degrees of freedom: %1").arg(opt_var_count) + P;
        body += QStringLiteral(" number of explicit equations: %1").arg(opt_explicit_count) + P;
        body += QStringLiteral(" number of iterations : %1").arg(iterations) + P;
        if (outcome.restarts > 0)
            body += QStringLiteral(" restarts from a lower point found beside where a run ended: %1")
                        .arg(outcome.restarts) +
                    P;
        body += QStringLiteral(" end of the run: ") +
                (converged ? QStringLiteral("converged") : QStringLiteral("not converged")) + P;
        if (!problem_path_.isEmpty()) body += QStringLiteral(" Data file: ") + rtf_escape(problem_path_) + P;
        body += elapsed_time_line(start, end, ElapsedLabel::Blank, SameSecond::WriteZero);

        // The window returns to its normal size as its report is shown, so that the report shows
        // beside it; a refusal or a failure told in a box leaves a maximised window as it is.
        show_normal_state(this);
        show_report(QStringLiteral("Optimization Solution #%1").arg(opt_solution_count),
                    rtf_document(report_head(ReportHeadForm::Optimization, problem_title_) + body));
        if (!converged)
            guide_message(QStringLiteral("The minimisation did not converge.\r") + reason +
                              QStringLiteral("\rThe report shows the last point reached, not a minimum."),
                          MsgIcon::Exclamation);
    } catch (const RuntimeError& failure) {
        show_solve_failure(failure);
    }
}

void frmOPT::show_solve_failure(const RuntimeError& failure)
{
    if (const std::optional<QString> message = told_failure_message(failure)) {
        if (is_circular_definition(*message)) {
            guide_message(told_failure_text(QStringLiteral("The solve"), *message, circular_definition_advice()));
            return;
        }
        QStringList others;
        for (int i = 0; i < cmbMethod->count(); ++i)
            if (i != cmbMethod->currentIndex()) others << cmbMethod->itemText(i);
        const QString another = QStringLiteral("the ") + others.join(QStringLiteral(" or ")) + QStringLiteral(" method");
        const QString advice = QStringLiteral("Try other initial values, or ") + another + u'.';
        guide_message(told_failure_text(QStringLiteral("The ") + cmbMethod->currentText() + QStringLiteral(" method"),
                                        *message, advice));
        return;
    }
    if (is_overflow(failure)) {
        msg_box(opt_overflow_text(false), MsgIcon::Critical, QStringLiteral("Expression evaluation error"));
        return;
    }
    guide_message(QStringLiteral("Internal Error trapped.\r(%1) ").arg(failure.number()) +
                  QString::fromStdString(failure.description()) + u'\r' + QString::fromStdString(nr_error_message));
}

void frmOPT::eval_explicit_at_optimum()
{
    result_parser.remove_all_vars();
    for (int k = 1; k <= opt_var_count; ++k) result_parser.Add_new_var(opt_var_names(k), opt_initial_values(k));
    std::string message;
    for (int j = 1; j <= opt_explicit_count; ++j) {
        const double value = evaluate_tree(opt_explicit_trees(j), 1, result_parser, message);
        result_parser.Add_new_var(opt_explicit_names(j), value);
        opt_explicit_values(j) = value;
    }
}

}  // namespace kes
