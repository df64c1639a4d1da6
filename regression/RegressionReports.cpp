#include "regression/RegressionReports.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/basGeneral_Lib.h"
#include "app/SettingPlaces.h"
#include "app/basReport.h"
#include "expr/ExprProgram.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "numerics/NR_REG.h"

namespace kes {

namespace {

const QLatin1String kPar(rtf_line_end);

// A number of a report; one computed beyond the range of numbers (an infinity, or what is left
// of infinities) says so instead of showing "Inf" or "NaN" as if it were a value.
QString F(double v)
{
    return std::isfinite(v) ? format_number(v) : QLatin1String(kBeyondRange);
}

// A square of the data's units (Variance, chi-square), which can lie beyond the range of numbers
// for data that do not.
QString square_text(double v, bool beyond_range) { return beyond_range ? QLatin1String(kBeyondRange) : F(v); }

QString esc(const QString& text)
{
    return rtf_escape(text);
}

// " Regression including free parameter " or " ... not including ...".
QString free_parameter_line(bool free_parameter)
{
    return (free_parameter ? QStringLiteral(" Regression including free parameter ")
                           : QStringLiteral(" Regression not including free parameter ")) +
           kPar;
}

// The model line: Y = a0 + a1*r1 + a2*r2 ... (without a0 through the origin), the regressors
// already escaped.
QString model_line(const QString& y_name, bool free_parameter, const QStringList& regressors)
{
    QString line = QStringLiteral("{\\b  Model: } {\\cf6 ") + esc(y_name) +
                   (free_parameter ? QStringLiteral(" = a0 + ") : QStringLiteral(" = "));
    for (int j = 1; j <= regressors.size(); ++j) {
        line += QStringLiteral("a%1*").arg(j) + regressors[j - 1];
        if (j < regressors.size()) line += QStringLiteral(" + ");
    }
    return line + u'}' + kPar + kPar;
}

// The values of a table of parameters, each to as many digits as reach its half-width.
NumberColumn values_beside(const Vec& values, const Vec& half_widths)
{
    QStringList fields;
    for (int i = 1; i <= values.size(); ++i) fields << format_number_beside(values(i), half_widths(i));
    return number_column(fields);
}

NumberColumn half_width_column(const Vec& half_widths)
{
    std::vector<double> values;
    for (int i = 1; i <= half_widths.size(); ++i) values.push_back(half_widths(i));
    return number_column(values);
}

// The coefficient table: heading, then " a" k, blanks to keep the value column aligned, the value
// and its half-width, for k = first_index, first_index + 1, ... The value column is as wide as
// its widest value, the confidence heading moved as far.
QString coefficient_table(int first_index, const Vec& values, const Vec& half_widths)
{
    const NumberColumn value_column = values_beside(values, half_widths);
    const NumberColumn half_widths_shown = half_width_column(half_widths);
    QString table = widen_heading(QStringLiteral("{\\cf1\\f6  {\\ul Variable}    {\\ul   Value  }    {\\ul 95% confidence} }  "),
                                  QLatin1String("  Value  "), value_column.extra()) +
                    kPar + QStringLiteral("{\\f6 ");
    for (int i = 1; i <= values.size(); ++i) {
        const QString index = QString::number(first_index + i - 1);
        table += QStringLiteral(" a") + index + QString(std::max<qsizetype>(10 - index.size(), 0), u' ') +
                 value_column.cells.at(i - 1) + QStringLiteral("      ") + half_widths_shown.cells.at(i - 1) + kPar;
    }
    return table + u'}' + kPar;
}

// R^2 and R^2adj as the reports show them: F(v), or why there is no value.
QString r2_text(const FitFigures& f) { return f.r2_defined() ? F(f.r2) : QLatin1String(kUndefinedR2); }
QString r2adj_text(const FitFigures& f) { return f.r2adj_defined() ? F(f.r2adj) : QLatin1String(kUndefinedR2); }

// "R^2 =" followed by the given blanks, then R^2adj, Rmsd and Variance, each after a tab.
QString figure_lines(const QString& r2_label, const FitFigures& f)
{
    const QString tab = QStringLiteral("\\tab ");
    return r2_label + tab + r2_text(f) + kPar + QStringLiteral(" R^2adj = ") + tab + r2adj_text(f) + kPar +
           QStringLiteral(" Rmsd = ") + tab + F(f.rmsd) + kPar + QStringLiteral(" Variance = ") + tab +
           square_text(f.variance, f.variance_beyond_range) + kPar;
}

// X, X^2, ... (escaped) as the regressors of a polynomial.
QString power_of(const QString& x_name, int power)
{
    if (power == 0) return {};
    return u'*' + x_name + (power >= 2 ? QStringLiteral("^%1").arg(power) : QString());
}

// A polynomial listing: F(v) and its power of X per term in the order given, " +" between terms
// before a positive value and " " before a zero or negative one (whose F shows its "-").
QString listing(const std::vector<std::pair<double, int>>& terms, const QString& x_name)
{
    QString text;
    for (std::size_t t = 0; t < terms.size(); ++t) {
        if (t > 0) text += terms[t].first > 0 ? QStringLiteral(" +") : QStringLiteral(" ");
        text += F(terms[t].first) + power_of(x_name, terms[t].second);
    }
    return text;
}

// The coefficient of x^j (j from the first power) as (value, power) pairs.
std::vector<std::pair<double, int>> polynomial_terms(const Vec& a, int degree, bool free_parameter)
{
    std::vector<std::pair<double, int>> terms;
    const int first = free_parameter ? 0 : 1;
    for (int j = first; j <= degree; ++j) terms.emplace_back(a(j - first + 1), j);
    return terms;
}

// Terms c*name, "+" before every following coefficient that is not negative, then the constant
// (when there is one) last, after "+" when it is not negative. A coefficient is written in full
// (the shortest text that reads back as it), so that the column computed from its formula is the
// fitted model itself.
QString column_formula(const std::vector<std::pair<double, QString>>& terms, const double* constant)
{
    QString formula;
    for (std::size_t t = 0; t < terms.size(); ++t) {
        formula += full_number_text(terms[t].first) + u'*' + terms[t].second;
        if (t + 1 < terms.size() && terms[t + 1].first >= 0) formula += u'+';
    }
    if (constant != nullptr) formula += (*constant >= 0 ? QStringLiteral("+") : QString()) + full_number_text(*constant);
    return formula;
}

// header & head & "{\b\cf1\f5\fs20\ul " heading "}" trailing, two line ends, body, closing.
QString report_document(const QString& table_title, const QString& heading, const QString& body)
{
    return rtf_document(report_head(ReportHeadForm::Regression, table_title) + QStringLiteral("{\\b\\cf1\\f5\\fs20\\ul ") +
                        heading + kPar + kPar + body);
}

}  // namespace

QString report_note(const QString& sentence)
{
    if (sentence.isEmpty()) return {};
    return QStringLiteral("{\\cf7  NOTE: ") + esc(sentence) + u'}' + kPar + kPar;
}

// ---- Linear and polynomial regression ----------------------------------------------------

QString report_polynomial_block(int degree, bool free_parameter, const QString& y_name, const QString& x_name,
                                const Vec& coefficients, const Vec& half_widths, int n, const FitFigures& figures,
                                const PolynomialExtras& extras)
{
    const QString x = esc(x_name);
    const QString y = esc(y_name);
    QStringList regressors;
    for (int j = 1; j <= degree; ++j) regressors << x + (j > 1 ? QStringLiteral("^%1").arg(j) : QString());
    QString block = model_line(y_name, free_parameter, regressors) +
                    coefficient_table(free_parameter ? 0 : 1, coefficients, half_widths);

    const std::vector<std::pair<double, int>> p = polynomial_terms(coefficients, degree, free_parameter);
    if (extras.integrate) {
        std::vector<std::pair<double, int>> q;
        for (const auto& [a, j] : p) q.emplace_back(a / (j + 1), j + 1);
        const auto antiderivative = [&q](double at) {
            double sum = 0.0;
            for (const auto& [v, power] : q) sum += v * std::pow(at, power);
            return sum;
        };
        const double value = antiderivative(leading_number(extras.x2_text)) - antiderivative(leading_number(extras.x1_text));
        // The bounds named as bounds of x: "x1" would read as a column of that name (C011 for C01).
        const QString x1 = esc(extras.x1_text);
        const QString x2 = esc(extras.x2_text);
        const QString integ = QStringLiteral(" Integ(") + y + u',' + x + u')';
        block += QStringLiteral("{\\cf1  Analytical polynomial integration }  ") + kPar + u' ' + y + QStringLiteral(" = ") +
                 listing(p, x) + kPar + integ + QStringLiteral(" = ") + listing(q, x) + kPar + QStringLiteral(" from ") + x +
                 QStringLiteral(" = ") + x1 + kPar + QStringLiteral(" to ") + x + QStringLiteral(" = ") + x2 + kPar + integ +
                 QStringLiteral(" from ") + x1 + QStringLiteral(" to ") + x2 + QStringLiteral(" = {\\cf6 ") + F(value) + u'}' +
                 kPar + kPar;
    }
    if (extras.differentiate) {
        std::vector<std::pair<double, int>> d;
        const double at = leading_number(extras.x_text);
        double value = 0.0;
        for (const auto& [a, j] : p) {
            if (j == 0) continue;
            d.emplace_back(j * a, j - 1);
            value += j * a * std::pow(at, j - 1);
        }
        const QString derivative = QStringLiteral(" d(") + y + QStringLiteral(")/d(") + x + QStringLiteral(") = ");
        block += QStringLiteral("{\\cf1  Analytical polynomial derivative }  ") + kPar + u' ' + y + QStringLiteral(" = ") +
                 listing(p, x) + kPar + derivative + listing(d, x) + kPar + u' ' + x + QStringLiteral(" = ") +
                 esc(extras.x_text) + kPar + derivative + QStringLiteral("{\\cf6 ") + F(value) + u'}' + kPar + kPar;
    }
    return block + report_polynomial_stats(degree, n, free_parameter, figures) + kPar;
}

QString report_polynomial_stats(int degree, int n, bool free_parameter, const FitFigures& figures)
{
    QString text = QStringLiteral("{\\cf1  General }  ") + kPar;
    if (degree > 1) text += QStringLiteral(" Order of polynomial = %1").arg(degree) + kPar;
    return text + free_parameter_line(free_parameter) + QStringLiteral(" Number of observations = %1").arg(n) + kPar +
           kPar + QStringLiteral("{\\cf1  Statistics }  ") + kPar + figure_lines(QStringLiteral(" R^2 =       "), figures) +
           kPar;
}

QString report_linear_stats(int n_indep, int n, bool free_parameter, const FitFigures& figures)
{
    return QStringLiteral(" Number of independent variables = %1").arg(n_indep) + kPar +
           free_parameter_line(free_parameter) + QStringLiteral(" Number of observations = %1").arg(n) + kPar + kPar +
           figure_lines(QStringLiteral(" R^2 =     "), figures);
}

QString polynomial_report_document(const QString& caption_base, const QString& table_title, const QString& body)
{
    return report_document(table_title, caption_base + QStringLiteral("} "), body);
}

QString polynomial_graph_function(const Vec& coefficients, int degree, bool free_parameter)
{
    QString text;
    const int first = free_parameter ? 0 : 1;
    for (int j = first; j <= degree; ++j) {
        const double a = coefficients(j - first + 1);
        if (j > first) text += a < 0 ? QStringLiteral(" ") : QStringLiteral(" + ");
        text += full_number_text(a);
        if (j == 1) text += QStringLiteral("*x");
        if (j > 1) text += QStringLiteral("*x^%1").arg(j);
    }
    return text;
}

QString polynomial_column_formula(const Vec& coefficients, int degree, bool free_parameter, const QString& x_name)
{
    const int first = free_parameter ? 0 : 1;
    std::vector<std::pair<double, QString>> terms;
    for (int j = 1; j <= degree; ++j)
        terms.emplace_back(coefficients(j - first + 1), x_name + (j > 1 ? QStringLiteral("^%1").arg(j) : QString()));
    const double a0 = free_parameter ? coefficients(1) : 0.0;
    return column_formula(terms, free_parameter ? &a0 : nullptr);
}

// ---- Multiple linear regression ----------------------------------------------------------

QString mlr_report_body(const QString& y_name, const QStringList& x_names, bool free_parameter, const Vec& b,
                        const Vec& half_widths, int n, const FitFigures& figures)
{
    QStringList regressors;
    for (const QString& name : x_names) regressors << esc(name);
    return model_line(y_name, free_parameter, regressors) + coefficient_table(free_parameter ? 0 : 1, b, half_widths) +
           kPar + report_linear_stats(static_cast<int>(x_names.size()), n, free_parameter, figures);
}

QString mlr_report_document(const QString& table_title, const QString& body)
{
    return report_document(table_title, QStringLiteral("Multiple linear regression }  "), body);
}

QString mlr_column_formula(const Vec& b, const QStringList& x_names, bool free_parameter)
{
    const int offset = free_parameter ? 1 : 0;
    std::vector<std::pair<double, QString>> terms;
    for (int j = 1; j <= x_names.size(); ++j) terms.emplace_back(b(j + offset), x_names[j - 1]);
    const double a0 = free_parameter ? b(1) : 0.0;
    return column_formula(terms, free_parameter ? &a0 : nullptr);
}

// ---- Nonlinear regression ----------------------------------------------------------------

QString nlr_report_body(const NlrReportInput& in, const NlrFit& fit)
{
    const bool mrqmin = in.method == NlrMethod::mrqmin;
    QString body = QStringLiteral("{\\b  Model: }{\\cf6 ") + esc(in.dependent_name) + QStringLiteral(" = ") +
                   esc(in.model_text) + u'}' + kPar + kPar;
    if (!fit.converged())
        body += report_note(nlr_no_solution_text(fit, true));

    const int least_name_width = 10;
    const int name_width = name_column_width(in.param_names, least_name_width);
    const auto parameters = static_cast<int>(in.param_names.size());
    std::vector<double> guesses;
    for (int k = 1; k <= parameters; ++k) guesses.push_back(in.guesses(k));
    const NumberColumn guess_column = number_column(guesses);
    const NumberColumn value_column = values_beside(fit.a, fit.half_width);
    const NumberColumn half_widths_shown = half_width_column(fit.half_width);
    QString heading = widen_heading(QStringLiteral("{\\f6 {\\cf1  {\\ul Variable}     {\\ul Ini guess}   {\\ul   Value  }  {\\ul 95% confidence} }"),
                                    QLatin1String("Variable"), name_width - least_name_width);
    heading = widen_heading(heading, QLatin1String("Ini guess"), guess_column.extra());
    heading = widen_heading(heading, QLatin1String("  Value  "), value_column.extra());
    body += heading + kPar;
    for (int k = 1; k <= parameters; ++k) {
        body += u' ' + name_cell(in.param_names[k - 1], name_width) + QStringLiteral("  ") + guess_column.cells.at(k - 1) +
                QStringLiteral("  ") + value_column.cells.at(k - 1) + QStringLiteral("   ") +
                half_widths_shown.cells.at(k - 1) + kPar;
    }
    body += u'}' + kPar;

    if (fit.iterations >= fit.max_iterations)
        body += QStringLiteral("{\\cf7  NOTE: Calculations exceeded the maximum number of iterations.}") + kPar + kPar;

    body += QStringLiteral("{\\cf1  Nonlinear regression settings }") + kPar;
    if (mrqmin) {
        body += QStringLiteral(" Max # iterations = ") + variant_to_text(in.maxiter) + kPar + QStringLiteral(" Tolerance = ") +
                variant_to_text(in.tol) + kPar;
    } else {
        body += QStringLiteral(" Max # iterations = ") + variant_to_text(in.lm_maxiter) + kPar;
    }
    body += kPar;

    const auto figure = [](const char* label, const QString& value) {
        return QStringLiteral("{\\f6\\fs18  %1}").arg(QLatin1String(label)) + QStringLiteral(" = ") + value + kPar;
    };
    body += QStringLiteral("{\\cf1  Precision }") + kPar + figure("R^2      ", r2_text(fit.figures)) +
            figure("R^2adj   ", r2adj_text(fit.figures)) + figure("Rmsd     ", F(fit.figures.rmsd)) +
            figure("Variance ", square_text(fit.figures.variance, fit.figures.variance_beyond_range));
    if (mrqmin)
        body += figure("Chi-Sq   ", square_text(fit.chisq, fit.chisq_beyond_range)) + figure("Alamda   ", F(fit.alamda));
    body += kPar;

    const auto count = [](const char* label, int value) {
        return QStringLiteral("{\\f6\\fs18  %1}").arg(QLatin1String(label)) + QStringLiteral(" = %1").arg(value) + kPar;
    };
    body += QStringLiteral("{\\cf1  General }") + kPar + count("Sample size  ", in.n) +
            count("# Model vars ", static_cast<int>(in.param_names.size())) + count("# Indep vars ", in.m) +
            count("# Iterations ", fit.iterations) + kPar;
    return body;
}

namespace {

// Why a fit gave no solution, as a clause: "the iterations ran out before it settled", ...
QString no_solution_reason(const NlrFit& fit)
{
    switch (fit.stop) {
    case NlrStop::iteration_limit: return QStringLiteral("the iterations ran out before it settled");
    case NlrStop::no_progress: return QStringLiteral("no further step lowered the sum of squares, short of its minimum");
    case NlrStop::not_at_minimum: return QStringLiteral("it stopped where a further step would still change the parameters");
    case NlrStop::overflow: return QStringLiteral("its values grew beyond the range of numbers");
    case NlrStop::pole_between_readings: {
        const QString name = QString::fromStdString(nlr_indep_names(1));
        return QStringLiteral("its model rises without bound between the readings %1 = %2 and %1 = %3")
            .arg(name, full_number_text(fit.pole.below), full_number_text(fit.pole.above));
    }
    case NlrStop::worse_than_mean:
        return QStringLiteral("it fits the readings worse than their mean, which the model could match with a constant");
    case NlrStop::converged: break;
    }
    return {};
}

}  // namespace

QString nlr_no_solution_text(const NlrFit& fit, bool for_report)
{
    // A method that stopped short did not converge; one that converged to no solution failed.
    const bool failed = fit.stop == NlrStop::pole_between_readings || fit.stop == NlrStop::worse_than_mean;
    QString text = (for_report ? QStringLiteral("The fit ") : QStringLiteral("The nonlinear fit ")) +
                   (failed ? QStringLiteral("failed: ") : QStringLiteral("did not converge: ")) + no_solution_reason(fit) +
                   (for_report ? QStringLiteral(". The values below are where it stopped, not a solution.")
                               : QStringLiteral(". The values where it stopped are not a solution."));
    if (fit.stop == NlrStop::pole_between_readings && fit.pole.readings_across)
        // Other guesses would meet the same pole: the data lie on both of its branches.
        text += QStringLiteral(" The readings themselves lie on both sides of the model's pole: the observed values "
                               "change sign between them as the model's do, so other initial guesses cannot take it "
                               "from between them. Fit the readings on each side of it apart.");
    else if (failed)
        text += QStringLiteral(" Try other initial guesses.");
    if (fit.stop == NlrStop::iteration_limit) {
        // The fit can go on from where it stopped: from the values reached as guesses, or with more
        // iterations from the same guesses.
        QString values;
        for (int k = 1; k <= fit.a.hi() && k <= nlr_param_count; ++k)
            values += (k > 1 ? QStringLiteral(", ") : QString()) + QString::fromStdString(nlr_param_names(k)) +
                      QStringLiteral(" = ") + full_number_text(fit.a(k));
        const QString limit_key = fit.method == NlrMethod::lm ? QStringLiteral("nonlinearreg_lm_maxiter")
                                                              : QStringLiteral("nonlinearreg_maxiter");
        text += QStringLiteral(" To go on from them, enter them as initial guesses") +
                (for_report || values.isEmpty() ? QString() : QStringLiteral(" (") + values + u')') +
                QStringLiteral(" and solve again, or allow more iterations (") + setting_place(limit_key) +
                QStringLiteral(", now %1).").arg(fit.max_iterations);
    }
    return text;
}

QString nlr_report_document(const QString& method_text, const QString& table_title, const QString& body)
{
    return report_document(table_title, QStringLiteral("Nonlinear regression (") + esc(method_text) + QStringLiteral(") }"),
                           body);
}

Vec nlr_fitted_values(const Vec& a, const Mat& x, int n, clsParse& parser)
{
    Vec fitted(n);
    parser.remove_all_vars();
    parser.clear_memory();
    for (int k = 1; k <= nlr_param_count; ++k) parser.modify_add_var_value(nlr_param_names(k), a(k));
    if (n < 1) return fitted;
    // Every independent variable takes the last point's value, as when the points were set in
    // turn; the points' own values come from their columns.
    std::vector<std::vector<double>> columns(static_cast<std::size_t>(nlr_indep_count));
    std::vector<ColumnInput> inputs;
    for (int k = 1; k <= nlr_indep_count; ++k) {
        std::vector<double>& column = columns[static_cast<std::size_t>(k - 1)];
        for (int i = 1; i <= n; ++i) column.push_back(x(i, k));
        parser.modify_add_var_value(nlr_indep_names(k), x(n, k));
        inputs.push_back({parser.find_slot(trim_blanks(QString::fromStdString(nlr_indep_names(k))).toStdString()),
                          column.data()});
    }
    TokenList tokens;
    tokenize(nlr_model_text, tokens);
    ParseTree tree;
    std::string message;
    parse_tokens(1, tree, tokens, message);
    if (!message.empty()) return fitted;
    ExprProgram program;
    program.compile({{&tree, -1}}, parser);
    std::vector<double> values(static_cast<std::size_t>(n));
    std::vector<bool> ok;
    evaluate_each_alone(tree, parser, program, inputs, values.size(), values.data(), ok);
    for (const ColumnInput& input : inputs) parser.set_slot_value(input.slot, input.values[values.size() - 1]);
    for (int i = 1; i <= n; ++i) {
        const auto at = static_cast<std::size_t>(i - 1);
        if (ok[at]) fitted(i) = leading_number(number_text(values[at]));
    }
    return fitted;
}

QString nlr_column_formula(const QString& model_text, const QStringList& param_names, const Vec& a)
{
    QString text = model_text;
    for (int k = 1; k <= param_names.size(); ++k)
        text = replace_whole_word(text, param_names[k - 1], u'(' + full_number_text(a(k)) + u')');
    return text;
}

}  // namespace kes
