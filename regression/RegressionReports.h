#pragma once

// The texts the regression runs produce: the rich-text reports of the three regression kinds, the
// fitted polynomial as a graph function, and the fitted models as formulas of a table column. They
// need no window (only the general library's number formats), so they are tested as golden
// strings with a fixed clock.
//
// Numbers in reports are the ten-character format_number texts, written F(v) below. Names, titles,
// the model and typed limits come from the user and are escaped for rich text.

#include <QString>
#include <QStringList>
#include <QVariant>

#include "expr/clsParse.h"
#include "numerics/NR_Types.h"
#include "regression/RegressionStatistics.h"

namespace kes {

// What the reports show for R^2 (and R^2adj) of y values that do not vary.
inline constexpr const char* kUndefinedR2 = "undefined: the y values do not vary";
// What the reports show for a number that lies beyond the range of numbers (a Variance of data
// near 1e200 is near 1e400).
inline constexpr const char* kBeyondRange = "beyond the range of numbers";

// A note in the report's warning colour, on a line of its own with an empty line after it: what
// the reader must know of the run beside its figures (the readings it left out). Nothing for an
// empty sentence.
QString report_note(const QString& sentence);

// ---- Linear and polynomial regression ----------------------------------------------------

// The analytical integral and derivative sections of a polynomial block, with the limits and the
// point as typed (their leading numbers are used for the values).
struct PolynomialExtras {
    bool integrate = false;
    QString x1_text;
    QString x2_text;
    bool differentiate = false;
    QString x_text;
};

// The report block of one degree: model line, coefficient table with 95 % half-widths, the asked
// integral and derivative, the general and statistics section, and one empty line.
// coefficients and half_widths: a0..ad with the free parameter, a1..ad through the origin.
QString report_polynomial_block(int degree, bool free_parameter, const QString& y_name, const QString& x_name,
                                const Vec& coefficients, const Vec& half_widths, int n, const FitFigures& figures,
                                const PolynomialExtras& extras);

// "General" (with the order of a polynomial above degree 1) and "Statistics" sections.
QString report_polynomial_stats(int degree, int n, bool free_parameter, const FitFigures& figures);

// The statistics lines of the multiple linear report.
QString report_linear_stats(int n_indep, int n, bool free_parameter, const FitFigures& figures);

// The whole linear or polynomial report: header, head with the table title and date, the caption
// base ("Linear Regression Report" or "Polynomial Regression Report") as heading, the blocks.
QString polynomial_report_document(const QString& caption_base, const QString& table_title, const QString& body);

// The fitted polynomial as a function of x for the graph window, each coefficient in full (the
// shortest text that reads back as it), so that the curve drawn, and kept in a graph file, is the
// fitted model itself; joined by " + " (or " " before a negative coefficient).
QString polynomial_graph_function(const Vec& coefficients, int degree, bool free_parameter);

// The fitted polynomial as the formula of a model column over the independent column x_name:
// a1*X, a2*X^2, ... then the constant a0 last (with the free parameter), each coefficient the
// shortest text that reads back as it; "+" stands before a coefficient that is not negative.
QString polynomial_column_formula(const Vec& coefficients, int degree, bool free_parameter, const QString& x_name);

// ---- Multiple linear regression ----------------------------------------------------------

// The report body: model line, coefficient table, statistics. b: a0..am with the free parameter,
// a1..am through the origin.
QString mlr_report_body(const QString& y_name, const QStringList& x_names, bool free_parameter, const Vec& b,
                        const Vec& half_widths, int n, const FitFigures& figures);

// The whole multiple linear report around its body.
QString mlr_report_document(const QString& table_title, const QString& body);

// a1*x1, a2*x2, ... then the constant a0 last with the free parameter, each coefficient as in
// polynomial_column_formula.
QString mlr_column_formula(const Vec& b, const QStringList& x_names, bool free_parameter);

// ---- Nonlinear regression ----------------------------------------------------------------

// What the nonlinear report shows of a run besides the fit itself.
struct NlrReportInput {
    QString dependent_name;
    QString model_text;  // the right-hand side as fitted
    QStringList param_names;
    Vec guesses;
    NlrMethod method = NlrMethod::lm;
    // The settings as the settings table returns them (not the limit lm_fit may have raised).
    QVariant maxiter;
    QVariant tol;
    QVariant lm_maxiter;
    int n = 0;
    int m = 0;  // independent variables
};

// The report body; a fit that did not converge opens with a note that says so and why.
QString nlr_report_body(const NlrReportInput& input, const NlrFit& fit);

// What a fit that gave no solution says, in the box (for_report false: "The nonlinear fit did not
// converge: the iterations ran out before it settled. The values where it stopped are not a
// solution.") and in the report's note (for_report true: "The fit failed: its model rises without
// bound between the readings S = 1.6 and S = 3.2. The values below are where it stopped, not a
// solution. Try other initial guesses."); advice follows where other guesses are the way out.
QString nlr_no_solution_text(const NlrFit& fit, bool for_report);

// The whole nonlinear report; method_text is the method's entry in the list ("mrqmin", "L-M").
QString nlr_report_document(const QString& method_text, const QString& table_title, const QString& body);

// The model of the nonlinear-regression tables at the points 1..n with the parameters a, as the
// graphs show it: each point evaluated alone in parser (emptied first, then holding the
// parameters and the independent variables), through its shortest text; 0 where it cannot be
// evaluated. The points are evaluated in columns; parser is left with the last point's values.
Vec nlr_fitted_values(const Vec& a, const Mat& x, int n, clsParse& parser);

// The model column's formula: each parameter replaced by "(" its fitted value in full ")", the
// shortest text that reads back as that value.
QString nlr_column_formula(const QString& model_text, const QStringList& param_names, const Vec& a);

}  // namespace kes
