// The regression reports as golden texts (fixed clock), the graph function of a polynomial and the
// formulas and cell expressions of model columns.

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>

#include <string>
#include <vector>

#include "app/basGeneral_Lib.h"
#include "app/basReport.h"
#include "expr/clsParse.h"
#include "platform/Clock.h"
#include "regression/RegressionReports.h"
#include "tests/numerics/NlrTestSupport.h"
#include "tests/regression/regression_test_support.h"

namespace {

using kes::FitFigures;
using kes::Mat;
using kes::Vec;

// Fixed instant handed to kes::FixedClock in the document tests, so the date in each report head
// is the same on every run.
const QDateTime kNow(QDate(2025, 3, 4), QTime(10, 0, 0));

// The lines joined, each ending with the paragraph mark.
QString lines(std::initializer_list<const char*> texts)
{
    // Each text gets the RTF paragraph mark "\par " after it, so an empty string becomes a bare
    // blank line: lines({"a", ""}) gives "a\par \par ".
    QString joined;
    for (const char* text : texts) joined += QString::fromUtf8(text) + QStringLiteral("\\par ");
    return joined;
}

// Read in the expected statistics lines as R^2 0.5, R^2adj 0.25, Rmsd 2 and Variance 1e99; the
// huge variance checks the exponent form "1.0E+99".
const FitFigures kFigures{0.5, 0.25, 2, 1e99};

// The whole polynomial block is compared: model line, coefficient table, integral, derivative,
// general section and statistics, in that order.
TEST(PolynomialReport, BlockWithIntegralAndDerivative)
{
    // y = 1 + 2.5 x - 0.75 x^2: integral from 0 to 2 is 2 + 5 - 2 = 5, slope at 1 is 2.5 - 1.5 = 1.
    kes::PolynomialExtras extras{true, QStringLiteral("0"), QStringLiteral("2"), true, QStringLiteral("1")};
    // Degree 2 with the free parameter, so the three coefficients are a0, a1 and a2; their
    // half-widths are 0.1, 0.2 and 0.3, and the 5 is the observation count printed under General.
    const QString block = kes::report_polynomial_block(2, true, QStringLiteral("y"), QStringLiteral("x"),
                                                       Vec{1, 2.5, -0.75}, Vec{0.1, 0.2, 0.3}, 5, kFigures, extras);
    // The integral listing divides each coefficient by its new power (2.5/2 = 1.25, -0.75/3 =
    // -0.25), and the derivative multiplies by the old one (2 * -0.75 = -1.5).
    EXPECT_EQ(block, lines({
                         R"({\b  Model: } {\cf6 y = a0 + a1*x + a2*x^2})",
                         "",
                         R"({\cf1\f6  {\ul Variable}    {\ul   Value  }    {\ul 95% confidence} }  )",
                         R"({\f6  a0          1               0.1      )",
                         R"( a1          2.5             0.2      )",
                         R"( a2         -0.75            0.3      )",
                         "}",
                         R"({\cf1  Analytical polynomial integration }  )",
                         " y =  1         + 2.5      *x -0.75     *x^2",
                         " Integ(y,x) =  1        *x + 1.25     *x^2 -0.25     *x^3",
                         " from x = 0",
                         " to x = 2",
                         R"( Integ(y,x) from 0 to 2 = {\cf6  5        })",
                         "",
                         R"({\cf1  Analytical polynomial derivative }  )",
                         " y =  1         + 2.5      *x -0.75     *x^2",
                         " d(y)/d(x) =  2.5       -1.5      *x",
                         " x = 1",
                         R"( d(y)/d(x) = {\cf6  1        })",
                         "",
                         R"({\cf1  General }  )",
                         " Order of polynomial = 2",
                         " Regression including free parameter ",
                         " Number of observations = 5",
                         "",
                         R"({\cf1  Statistics }  )",
                         R"( R^2 =       \tab  0.5      )",
                         R"( R^2adj = \tab  0.25     )",
                         R"( Rmsd = \tab  2        )",
                         R"( Variance = \tab  1.0E+99  )",
                         "",
                         "",
                     }));
}

TEST(PolynomialReport, LinearThroughTheOriginAndTwoDigitIndexes)
{
    // Degree 1 through the origin: one row a1, no order line; the listings of the integral and
    // derivative are F(a1/2)*x^2 and F(a1) alone.
    kes::PolynomialExtras extras{true, QStringLiteral("1"), QStringLiteral("3"), true, QStringLiteral("0")};
    // Without the free parameter the single coefficient 4 is a1, not a0, and 3 observations are
    // reported.
    const QString block = kes::report_polynomial_block(1, false, QStringLiteral("y"), QStringLiteral("x"), Vec{4},
                                                       Vec{0}, 3, kFigures, extras);
    EXPECT_TRUE(block.startsWith(lines({R"({\b  Model: } {\cf6 y = a1*x})", "",
                                        R"({\cf1\f6  {\ul Variable}    {\ul   Value  }    {\ul 95% confidence} }  )",
                                        R"({\f6  a1          4               0        )", "}"})))
        << block.toStdString();
    // Integrating 4x gives 4/2 = 2 as the x^2 coefficient, with no constant term listed.
    EXPECT_TRUE(block.contains(QStringLiteral(" Integ(y,x) =  2        *x^2\\par "))) << block.toStdString();
    EXPECT_TRUE(block.contains(QStringLiteral(" Integ(y,x) from 1 to 3 = {\\cf6  16       }")));  // 2 (9 - 1)
    // The derivative of 4x is the bare constant 4, with no x term after it.
    EXPECT_TRUE(block.contains(QStringLiteral(" d(y)/d(x) =  4        \\par ")));
    EXPECT_FALSE(block.contains(QStringLiteral("Order of polynomial")));
    // The free flag false selects the "not including" wording.
    EXPECT_TRUE(block.contains(QStringLiteral(" Regression not including free parameter \\par ")));

    // Index 10 and above: one blank less, so the values stay in their column.
    Vec a(11);
    // Both vectors hold zeros, and the rows below show them printed as 0; degree 10 with the free
    // parameter needs 11 entries, a0 to a10. The empty extras ask for no integral or derivative.
    Vec widths(11);
    const QString big = kes::report_polynomial_block(10, true, QStringLiteral("y"), QStringLiteral("x"), a, widths, 12,
                                                     kFigures, {});
    // a9 is followed by ten blanks and a10 by nine, so both values start in the same column.
    EXPECT_TRUE(big.contains(QStringLiteral(" a9          0        ")));
    EXPECT_TRUE(big.contains(QStringLiteral(" a10         0        ")));
}

// A value whose half-width is finer than its eighth digit shows the digits down to the half-width
// (up to the 15 a double holds); its column widens and moves the confidence heading.
TEST(PolynomialReport, AValueIsShownDownToItsHalfWidthAndItsColumnWidens)
{
    // 3e-7 is finer than the eighth digit of 1234567.89..., so the value is printed to 15
    // significant digits and its field widens from 9 to 16 characters.
    const QString block = kes::report_polynomial_block(1, true, QStringLiteral("y"), QStringLiteral("x"),
                                                       Vec{1234567.891234567, 2}, Vec{3e-7, 1e-8}, 5, kFigures, {});
    // The seven characters the value column gained appear as seven extra blanks before the
    // confidence heading, while a1's value 2 is padded to the wider field.
    EXPECT_TRUE(block.contains(lines({
        R"({\cf1\f6  {\ul Variable}    {\ul   Value  }           {\ul 95% confidence} }  )",
        R"({\f6  a0          1234567.89123457       3.0E-07  )",
        R"( a1          2                      1.0E-08  )",
    })))
        << block.toStdString();
}

// A zero coefficient is joined to the previous term by blanks, as a negative one is, rather than
// by " + ".
TEST(PolynomialReport, ZeroCoefficientTakesTheBlankSeparator)
{
    // Default extras with only the derivative asked for, at x = 2; the derivative section repeats
    // the "y =" listing, which is the line checked.
    kes::PolynomialExtras extras;
    extras.differentiate = true;
    extras.x_text = QStringLiteral("2");
    const QString block = kes::report_polynomial_block(2, true, QStringLiteral("y"), QStringLiteral("x"), Vec{1, 0, 3},
                                                       Vec{0, 0, 0}, 4, kFigures, extras);
    // The 0 of a1 sits where "+ 2.5" sat in the first test, after a run of blanks instead of the
    // plus sign.
    EXPECT_TRUE(block.contains(QStringLiteral(" y =  1          0        *x + 3        *x^2\\par "))) << block.toStdString();
}

TEST(PolynomialReport, DocumentHeadEscapesTheTitleAndNames)
{
    // While this clock lives, the report head shows the date of kNow.
    kes::FixedClock clock(kNow);
    // The arguments are the report title, the run name and a body that is placed into the document
    // unchanged.
    const QString document = kes::polynomial_report_document(QStringLiteral("Linear Regression Report"),
                                                             QStringLiteral("Run {1}"), QStringLiteral("BODY"));
    // The braces of "Run {1}" are escaped as \{ and \}, and the body is followed by a paragraph
    // mark and the brace that closes the RTF document.
    EXPECT_EQ(document, QLatin1String(kes::rtf_header) +
                            QStringLiteral(R"({\b\cf2\f5\fs24\ul KESTRANE Results}\par {\cf2\f5\fs16{\b Run \{1\}} 03-04-2025}\par \par )"
                                           R"({\b\cf1\f5\fs20\ul Linear Regression Report} \par \par BODY\par })"));

    // The C++ literal "x\\" is one backslash; in the model line it becomes an escaped backslash,
    // and the brace of "y}" becomes \}.
    const QString block = kes::report_polynomial_block(1, true, QStringLiteral("y}"), QStringLiteral("x\\"), Vec{1, 2},
                                                       Vec{0, 0}, 3, kFigures, {});
    EXPECT_TRUE(block.contains(QStringLiteral(R"({\cf6 y\} = a0 + a1*x\\})"))) << block.toStdString();
}

// The linear statistics put five blanks between "R^2 =" and the tab, where the polynomial block
// puts seven.
TEST(LinearStats, FiveBlanksAfterRSquared)
{
    // Two independent variables, seven observations and no free parameter; the text ends on the
    // Variance line, with no blank line after it.
    EXPECT_EQ(kes::report_linear_stats(2, 7, false, kFigures),
              lines({" Number of independent variables = 2", " Regression not including free parameter ",
                     " Number of observations = 7", "", R"( R^2 =     \tab  0.5      )", R"( R^2adj = \tab  0.25     )",
                     R"( Rmsd = \tab  2        )", R"( Variance = \tab  1.0E+99  )"}));
}

TEST(MultipleLinearReport, BodyAndDocument)
{
    kes::FixedClock clock(kNow);
    // Two named independent variables with the free parameter, so the vector holds a0, a1 and a2
    // and the model line names u and v.
    const QString body = kes::mlr_report_body(QStringLiteral("y"), {QStringLiteral("u"), QStringLiteral("v")}, true,
                                              Vec{1, 2.5, -0.75}, Vec{0.5, 0.1, 0.2}, 6, kFigures);
    EXPECT_EQ(body, lines({
                        R"({\b  Model: } {\cf6 y = a0 + a1*u + a2*v})",
                        "",
                        R"({\cf1\f6  {\ul Variable}    {\ul   Value  }    {\ul 95% confidence} }  )",
                        R"({\f6  a0          1               0.5      )",
                        R"( a1          2.5             0.1      )",
                        R"( a2         -0.75            0.2      )",
                        "}",
                        "",
                        " Number of independent variables = 2",
                        " Regression including free parameter ",
                        " Number of observations = 6",
                        "",
                        R"( R^2 =     \tab  0.5      )",
                        R"( R^2adj = \tab  0.25     )",
                        R"( Rmsd = \tab  2        )",
                        R"( Variance = \tab  1.0E+99  )",
                    }));
    // An empty run name leaves an empty bold group "{\b }" in the head; the title here is fixed by
    // the function itself.
    EXPECT_EQ(kes::mlr_report_document(QString(), QStringLiteral("B")),
              QLatin1String(kes::rtf_header) +
                  QStringLiteral(R"({\b\cf2\f5\fs24\ul KESTRANE Results}\par {\cf2\f5\fs16{\b } 03-04-2025}\par \par )"
                                 R"({\b\cf1\f5\fs20\ul Multiple linear regression }  \par \par B\par })"));

    // Without the free parameter the vector holds only a1 and a2, and neither the model nor the
    // table mentions a0.
    const QString origin = kes::mlr_report_body(QStringLiteral("y"), {QStringLiteral("u"), QStringLiteral("v")}, false,
                                                Vec{2.5, -0.75}, Vec{0.1, 0.2}, 6, kFigures);
    EXPECT_TRUE(origin.startsWith(QStringLiteral(R"({\b  Model: } {\cf6 y = a1*u + a2*v}\par )")));
    EXPECT_FALSE(origin.contains(QStringLiteral(" a0")));
}

TEST(NonlinearReport, BodyForEachMethod)
{
    kes::NlrFit fit;
    fit.a = Vec{2.5, -0.75};
    fit.half_width = Vec{0.1, 0.2};
    // Iterations equal to the maximum (64 of 64) produce the NOTE that the limit was exceeded.
    fit.iterations = 64;
    fit.max_iterations = 64;
    fit.chisq = 0.5;
    fit.alamda = 0.001;
    fit.figures = kFigures;
    kes::NlrReportInput in;
    in.dependent_name = QStringLiteral("y");
    // The model text is printed as given, leading blank included, which is why the model line
    // reads "y =  a*exp".
    in.model_text = QStringLiteral(" a*exp(-kDecayRate*t)");
    // The table takes its row names from param_names, not from the model text: "kDecayRateX" is
    // listed though the model says kDecayRate.
    in.param_names = {QStringLiteral("a"), QStringLiteral("kDecayRateX")};
    in.guesses = Vec{1, 0};
    // The mrqmin method prints Max # iterations from maxiter and adds Tolerance, Chi-Sq and
    // Alamda, which the L-M run below leaves out.
    in.method = kes::NlrMethod::mrqmin;
    in.maxiter = 64;
    in.tol = 1e-4;
    in.lm_maxiter = 64;
    // n is printed as the sample size and m as the number of independent variables; the
    // model-variable count of 2 follows the two parameters.
    in.n = 12;
    in.m = 1;
    EXPECT_EQ(kes::nlr_report_body(in, fit),
              lines({
                  R"({\b  Model: }{\cf6 y =  a*exp(-kDecayRate*t)})",
                  "",
                  R"({\f6 {\cf1  {\ul Variable}      {\ul Ini guess}   {\ul   Value  }  {\ul 95% confidence} })",
                  " a             1           2.5          0.1      ",
                  " kDecayRateX   0          -0.75         0.2      ",
                  "}",
                  R"({\cf7  NOTE: Calculations exceeded the maximum number of iterations.})",
                  "",
                  R"({\cf1  Nonlinear regression settings })",
                  " Max # iterations = 64",
                  " Tolerance = 0.0001",
                  "",
                  R"({\cf1  Precision })",
                  R"({\f6\fs18  R^2      } =  0.5      )",
                  R"({\f6\fs18  R^2adj   } =  0.25     )",
                  R"({\f6\fs18  Rmsd     } =  2        )",
                  R"({\f6\fs18  Variance } =  1.0E+99  )",
                  R"({\f6\fs18  Chi-Sq   } =  0.5      )",
                  R"({\f6\fs18  Alamda   } =  0.001    )",
                  "",
                  R"({\cf1  General })",
                  R"({\f6\fs18  Sample size  } = 12)",
                  R"({\f6\fs18  # Model vars } = 2)",
                  R"({\f6\fs18  # Indep vars } = 1)",
                  R"({\f6\fs18  # Iterations } = 64)",
                  "",
              }));

    // L-M: its own limit setting, no tolerance, chi-square or damping; no note below the limit.
    in.method = kes::NlrMethod::lm;
    // Under L-M the "Max # iterations" line shows lm_maxiter, here 50, rather than maxiter.
    in.lm_maxiter = QStringLiteral("50");
    // 39 iterations against a limit of 40 stays below the limit, so no NOTE is written.
    fit.iterations = 39;
    fit.max_iterations = 40;
    const QString lm = kes::nlr_report_body(in, fit);
    EXPECT_TRUE(lm.contains(QStringLiteral(" Max # iterations = 50\\par \\par ")));
    EXPECT_FALSE(lm.contains(QStringLiteral("Tolerance")));
    EXPECT_FALSE(lm.contains(QStringLiteral("Chi-Sq")));
    EXPECT_FALSE(lm.contains(QStringLiteral("NOTE")));

    kes::FixedClock clock(kNow);
    // The method name is put in parentheses in the document title.
    EXPECT_TRUE(kes::nlr_report_document(QStringLiteral("L-M"), QStringLiteral("t"), QStringLiteral("B"))
                    .endsWith(QStringLiteral(R"({\b\cf1\f5\fs20\ul Nonlinear regression (L-M) }\par \par B\par })")));
}

// A fit that gave no solution says why, in the box and in the report's note: one that stopped
// short did not converge; one that converged to no solution failed, and is advised other guesses.
// A reading named in the note is escaped as any user text in a report.
TEST(NonlinearReport, WhatAFitWithoutASolutionSays)
{
    // Installs the model text, parameter names and independent variable names; the no-solution
    // texts take the reading name S from it.
    kes::testing::set_nlr_model("v*S/(k+S)", {"v", "k"}, {"S"});
    kes::NlrFit fit;
    const struct {
        kes::NlrStop stop;
        const char* box;
        const char* note;
    } cases[] = {
        {kes::NlrStop::iteration_limit,
         "The nonlinear fit did not converge: the iterations ran out before it settled. The values where it stopped are "
         "not a solution. To go on from them, enter them as initial guesses (v = 3.25, k = 0.1) and solve again, or "
         "allow more iterations (\"Max # iterations\" under Regression > Nonlinear > LM in File > Setup, now 40).",
         "The fit did not converge: the iterations ran out before it settled. The values below are where it stopped, not "
         "a solution. To go on from them, enter them as initial guesses and solve again, or allow more iterations "
         "(\"Max # iterations\" under Regression > Nonlinear > LM in File > Setup, now 40)."},
        {kes::NlrStop::pole_between_readings,
         "The nonlinear fit failed: its model rises without bound between the readings S = 1E-07 and S = 0.25. The "
         "values where it stopped are not a solution. Try other initial guesses.",
         "The fit failed: its model rises without bound between the readings S = 1E-07 and S = 0.25. The values below "
         "are where it stopped, not a solution. Try other initial guesses."},
        {kes::NlrStop::worse_than_mean,
         "The nonlinear fit failed: it fits the readings worse than their mean, which the model could match with a "
         "constant. The values where it stopped are not a solution. Try other initial guesses.",
         "The fit failed: it fits the readings worse than their mean, which the model could match with a constant. The "
         "values below are where it stopped, not a solution. Try other initial guesses."},
    };
    // The pole's bounds are the two readings named in the pole text, printed as 1E-07 and 0.25.
    fit.pole.found = true;
    fit.pole.below = 1e-7;
    fit.pole.above = 0.25;
    // These values appear only in the iteration-limit box, as the guesses to enter (v = 3.25, k =
    // 0.1).
    fit.a = Vec{3.25, 0.1};
    // L-M with a limit of 40 chooses the Setup path ending in "LM" and the "now 40" in the
    // iteration-limit texts.
    fit.method = kes::NlrMethod::lm;
    fit.max_iterations = 40;
    // Only the stop reason changes between cases; false asks for the message box wording and true
    // for the report note wording.
    for (const auto& c : cases) {
        fit.stop = c.stop;
        EXPECT_EQ(kes::nlr_no_solution_text(fit, false), QString::fromUtf8(c.box));
        EXPECT_EQ(kes::nlr_no_solution_text(fit, true), QString::fromUtf8(c.note));
    }
    // The reading name "{S}" carries braces, so the note must escape them like any other user text
    // in a report.
    kes::testing::set_nlr_model("v*{S}/(k+{S})", {"v", "k"}, {"{S}"});
    fit.stop = kes::NlrStop::pole_between_readings;
    kes::NlrReportInput in;
    in.param_names = {QStringLiteral("v"), QStringLiteral("k")};
    in.guesses = Vec{1, 1};
    fit.a = Vec{1, -0.5};
    fit.half_width = Vec{0, 0};
    // The note lands in the report body with each brace of {S} escaped.
    EXPECT_TRUE(kes::nlr_report_body(in, fit).contains(QStringLiteral("readings \\{S\\} = 1E-07 and \\{S\\} = 0.25")));
}

// Each case gives the coefficients, degree and free flag and the exact function text the graph
// receives.
TEST(PolynomialGraphFunction, PatternsAndSeparators)
{
    const struct {
        Vec a;
        int degree;
        bool free;
        const char* text;
    } cases[] = {
        {{1.23456, -2, 0.5}, 2, true, "1.23456 -2*x + 0.5*x^2"},
        {{-0.001, 3}, 1, true, "-0.001 + 3*x"},
        {{2, -1}, 2, false, "2*x -1*x^2"},
        {{12345}, 1, false, "12345*x"},
        // The intercept whole: cut to four digits, the line would be drawn 25 below the data.
        {{101325.19327272728, -12.002727272727272}, 1, true, "101325.19327272728 -12.002727272727272*x"},
        {{1.0 / 3, 1e-20, 2.5e300}, 2, true, "0.3333333333333333 + 1E-20*x + 2.5E+300*x^2"},
    };
    for (const auto& c : cases) {
        const QString text = kes::polynomial_graph_function(c.a, c.degree, c.free);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        // The curve the graph draws from it is the fitted polynomial.
        kes::clsParse parser;
        parser.modify_add_var_value("x", 2.0);
        bool ok = false;
        std::string message;
        double value = 0;
        // The text is evaluated by the same parser the graph uses, with x set to 2.
        parser.Solve_expression(text.toStdString(), ok, message, value);
        ASSERT_TRUE(ok) << message;
        double expected = 0;
        // a is indexed from 1, so a(1) is the constant when the free parameter is present; for {2,
        // -1}, degree 2, not free, the sum is 2*2 - 1*4 = 0.
        const int first = c.free ? 0 : 1;
        for (int j = first; j <= c.degree; ++j) expected += c.a(j - first + 1) * std::pow(2.0, j);
        // Exact equality holds only because the function text carries every digit of each
        // coefficient, as the 1/3 case shows.
        EXPECT_EQ(value, expected) << c.text;
    }
}

TEST(ModelColumnFormulas, CarryEveryCoefficientInFull)
{
    // The constant comes last; "+" stands before a coefficient that is not negative; each number
    // is the shortest text that reads back as it (0.1 + 0.2 needs all seventeen digits).
    const double third = 1.0 / 3.0;
    // The constant a0 = 1 is placed after the u and v terms.
    EXPECT_EQ(kes::mlr_column_formula(Vec{1, 2.5, -0.75}, {QStringLiteral("u"), QStringLiteral("v")}, true),
              QStringLiteral("2.5*u-0.75*v+1"));
    // A zero coefficient still gets its term, joined by "+" as it is not negative; a negative
    // constant ends the formula as "-3".
    EXPECT_EQ(kes::mlr_column_formula(Vec{-3, 2.5, 0}, {QStringLiteral("u"), QStringLiteral("v")}, true),
              QStringLiteral("2.5*u+0*v-3"));
    // Without the free parameter the vector holds only the u and v coefficients.
    EXPECT_EQ(kes::mlr_column_formula(Vec{0.1 + 0.2, -0.75}, {QStringLiteral("u"), QStringLiteral("v")}, false),
              QStringLiteral("0.30000000000000004*u-0.75*v"));
    EXPECT_EQ(kes::polynomial_column_formula(Vec{1, 2.5, -third}, 2, true, QStringLiteral("T")),
              QStringLiteral("2.5*T-0.3333333333333333*T^2+1"));
    // A tiny coefficient is written in exponent form, 4E-20, with no constant term.
    EXPECT_EQ(kes::polynomial_column_formula(Vec{4e-20}, 1, false, QStringLiteral("T")), QStringLiteral("4E-20*T"));

    // Parameters go into the nonlinear model as operands, in full.
    const QStringList params{QStringLiteral("a"), QStringLiteral("b")};
    // Each parameter name is replaced by its value in parentheses; trimmed() drops the model's
    // leading blank before comparing.
    EXPECT_EQ(kes::nlr_column_formula(QStringLiteral(" a*x^2 + b/x"), params, Vec{-2.5, 0.00012}).trimmed(),
              QStringLiteral("(-2.5)*x^2 + (0.00012)/x"));
    // The parentheses keep the minus of "-b" acting on the whole value: -(0.3333333333333333).
    EXPECT_EQ(kes::nlr_column_formula(QStringLiteral("a*exp(-b*x)"), params, Vec{1234.5678901234567, third}).trimmed(),
              QStringLiteral("(1234.5678901234567)*exp(-(0.3333333333333333)*x)"));
}

// The graphs' fitted values are evaluated in columns: point for point what each point evaluated
// alone from the model's text gives (a point that fails gives 0), over several blocks, with the
// table left as the last point set it.
TEST(FittedValues, GiveWhatEachPointEvaluatedAloneGives)
{
    // The models cover ln of a negative t, a branch with a division, and a plain linear one.
    for (const char* model : {"a * ln(t) + b * u", "if t > 0 then a * sqrt(t) else b / (u - 3)", "a * t + u"}) {
        kes::testing::set_nlr_model(model, {"a", "b"}, {"t", "u"});
        constexpr int n = 700;
        Mat x(n, 2);
        for (int i = 1; i <= n; ++i) {
            // Mat is indexed from 1; t = ±0.01 i and u = i mod 5, so a point such as i = 388 has t
            // below zero and u = 3, giving a zero divisor in the second model.
            x(i, 1) = (i % 97 == 0 ? -1.0 : 1.0) * 0.01 * i;  // every 97th t below zero
            x(i, 2) = i % 5;
        }
        const Vec a{1.5, -0.25};
        kes::clsParse parser;
        // The fitted values come from their own parser, separate from the reference one.
        const Vec fitted = kes::nlr_fitted_values(a, x, n, parser);

        kes::clsParse reference;
        // The reference parser evaluates the model one point at a time, with a and b fixed and t
        // and u set afresh at each point.
        reference.modify_add_var_value("a", a(1));
        reference.modify_add_var_value("b", a(2));
        for (int i = 1; i <= n; ++i) {
            reference.modify_add_var_value("t", x(i, 1));
            reference.modify_add_var_value("u", x(i, 2));
            bool ok = false;
            std::string message;
            double value = 0;
            reference.Solve_expression(model, ok, message, value);
            // The reference value is passed through number_text and leading_number before the
            // comparison, and a point whose evaluation fails must give 0.
            ASSERT_EQ(fitted(i), ok ? kes::leading_number(kes::number_text(value)) : 0.0) << model << " at point " << i;
        }
        // After the loop the reference holds the variables of the last point, i = 700, so equal
        // lists and values show the fitted parser left its table the same way.
        std::vector<std::string> names, expected_names;
        parser.get_all_vars(names);
        reference.get_all_vars(expected_names);
        EXPECT_EQ(names, expected_names);
        for (const char* name : {"a", "b", "t", "u"}) {
            bool found = false;
            EXPECT_EQ(parser.get_var(name, found), reference.get_var(name, found)) << name;
        }
    }
}

}  // namespace
