// Lab fits whose parameters slide together along a curved valley (an Arrhenius rate's A and Ea, a
// diode's Is and n, a power law's a and b, a dose response's bottom, top, midpoint and slope), by
// both methods, from the guesses a student types (near the answer, within a factor of 3 of it, or
// ones) and in other units: each reaches the answer computed apart (Gauss-Newton with the models'
// derivatives written out and an orthogonal factorisation), or says what would help. Readings that
// lie on both branches of the model's pole (a thin lens) are refused with that said.

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <string>
#include <vector>

#include "regression/RegressionReports.h"
#include "regression/RegressionStatistics.h"
#include "tests/numerics/NlrTestSupport.h"

namespace {

using kes::NlrMethod;
using kes::Vec;

struct LabFit {
    const char* name;
    const char* model;
    std::vector<std::string> params;
    const char* indep;
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> answer;          // the least-squares parameters
    std::vector<double> standard_error;  // their standard errors
};

// Ester hydrolysis rates (1/s) at 298..348 K, water's vapour pressure (mmHg) at 20..100 C, a
// diode's current (A) at 0.30..0.70 V, basal metabolic rates (W) over body masses of 0.02..700 kg,
// and a dose response (% of the largest effect) over log10 concentrations of -9..-4.
const LabFit kFits[] = {
    {"ester hydrolysis", "A*exp(-Ea/(8.314*C01))", {"A", "Ea"}, "C01",
     {298, 303, 308, 313, 318, 323, 328, 333, 338, 343, 348},
     {0.02274, 0.03346, 0.04839, 0.06369, 0.09002, 0.1106, 0.1594, 0.2159, 0.2855, 0.3718, 0.4967},
     {54205315.875560775, 53568.111106542936},
     {1.09995e+07, 575.972}},
    {"vapour pressure", "10^(A-B/(C+T))", {"A", "B", "C"}, "T",
     {20, 28, 36, 44, 52, 60, 68, 76, 84, 92, 100},
     {17.51, 27.93, 45.07, 68.14, 100.9, 149.7, 215.4, 305.1, 417.3, 567.8, 764.1},
     {7.974915985110048, 1670.654968184689, 228.0784208159295},
     {0.204397, 125.701, 11.5484}},
    {"diode", "Is*(exp(V/(n*0.025852))-1)", {"Is", "n"}, "V",
     {0.30, 0.34, 0.38, 0.42, 0.46, 0.50, 0.54, 0.58, 0.62, 0.66, 0.70},
     {1.139e-06, 2.498e-06, 6.025e-06, 1.268e-05, 2.895e-05, 6.503e-05, 0.0001501, 0.0003399, 0.0007567, 0.001671,
      0.003861},
     {2.1481887905678826e-09, 1.8803194734328292},
     {1.61013e-10, 0.00991752}},
    {"metabolic power law", "a*M^b", {"a", "b"}, "M",
     {0.02, 0.05, 0.2, 0.6, 2, 5, 15, 40, 70, 200, 450, 700},
     {0.1824, 0.3489, 1.058, 2.397, 5.809, 11.2, 27.2, 50.59, 82.48, 185.2, 320.9, 479.0},
     {2.9781900770159386, 0.7731664487165573},
     {0.323929, 0.0173524}},
    {"dose response", "b+(t-b)/(1+10^((e-C01)*h))", {"b", "t", "e", "h"}, "C01",
     {-9, -8.5, -8, -7.5, -7, -6.5, -6, -5.5, -5, -4.5, -4},
     {4.52, 3.05, 7.32, 6.8, 16.79, 40.29, 65.75, 85.27, 94.24, 100.03, 96.04},
     {3.714539731012997, 98.50009822245488, -6.277447574107096, 1.04828597961173},
     {1.14142, 1.35296, 0.0305469, 0.0700027}},
};

const NlrMethod kMethods[] = {NlrMethod::mrqmin, NlrMethod::lm};

const char* method_name(NlrMethod method)
{
    return method == NlrMethod::lm ? "L-M" : "mrqmin";
}

Vec vec(const std::vector<double>& v)
{
    Vec out(static_cast<int>(v.size()));
    for (int j = 1; j <= out.hi(); ++j)
        out(j) = v[static_cast<std::size_t>(j - 1)];
    return out;
}

// The fit of c from guesses, its readings rewritten as x * sx and y * sy.
kes::NlrFit fit_of(const LabFit& c, NlrMethod method, const std::vector<double>& guesses, double sx = 1.0,
                   double sy = 1.0)
{
    std::vector<double> xs = c.x;
    std::vector<double> ys = c.y;
    for (double& v : xs)
        v *= sx;
    for (double& v : ys)
        v *= sy;
    kes::testing::set_nlr_model(c.model, c.params, {c.indep});
    const kes::testing::NlrData d = kes::testing::nlr_data(xs, ys);
    return kes::fit_nonlinear_model(d.x, d.y, d.ndata, vec(guesses), method, {});
}

// Converged to the answer (each parameter within a thousandth of its standard error), with the
// half-widths of its standard errors.
void expect_answer(const kes::NlrFit& fit, const std::vector<double>& answer, const std::vector<double>& error,
                   int n)
{
    ASSERT_FALSE(fit.evaluation_failed) << fit.evaluation_message;
    ASSERT_TRUE(fit.converged()) << kes::nlr_no_solution_text(fit, false).toStdString();
    EXPECT_LT(fit.iterations, fit.max_iterations);
    const int p = static_cast<int>(answer.size());
    for (int j = 1; j <= p; ++j) {
        const double se = error[static_cast<std::size_t>(j - 1)];
        EXPECT_NEAR(fit.a(j), answer[static_cast<std::size_t>(j - 1)], 1e-3 * se) << "parameter " << j;
        EXPECT_NEAR(fit.half_width(j) / kes::Td(n - p), se, 1e-3 * se) << "parameter " << j;
    }
}

// From guesses near the answer, within a factor of 3 of it either way, and of 1, each fit reaches
// the answer by both methods (Arrhenius rates ran out of iterations from every one of these, the
// valley of A and Ea curving away from each straight step).
TEST(LabFits, CurvedValleysAreFollowedToTheAnswerFromGuessesWithinAFactorOf3)
{
    const std::vector<std::vector<double>> factors{{1, 1}, {3, 3}, {1.0 / 3, 1.0 / 3}, {3, 1.0 / 3}, {1.0 / 3, 3},
                                                   {0.4, 1.66}};
    for (const LabFit& c : kFits) {
        if (c.params.size() != 2)
            continue;
        for (const NlrMethod method : kMethods) {
            std::vector<std::vector<double>> starts{{1, 1}};
            for (const std::vector<double>& f : factors)
                starts.push_back({c.answer[0] * f[0], c.answer[1] * f[1]});
            for (const std::vector<double>& start : starts) {
                SCOPED_TRACE(testing::Message() << c.name << " by " << method_name(method) << " from " << start[0]
                                                << ", " << start[1]);
                expect_answer(fit_of(c, method, start), c.answer, c.standard_error, static_cast<int>(c.x.size()));
            }
        }
    }
    // The named guesses of the rates: A = 2.2E7, Ea = 89000.
    for (const NlrMethod method : kMethods) {
        SCOPED_TRACE(method_name(method));
        expect_answer(fit_of(kFits[0], method, {2.2e7, 89000}), kFits[0].answer, kFits[0].standard_error, 11);
    }
}

// The same fits in other units: rates per minute, Ea in kJ/mol, current in mA, power in mW, the
// response as a fraction; the answers change as the units do.
TEST(LabFits, OtherUnitsGiveTheSameAnswerInThoseUnits)
{
    LabFit kilojoules = kFits[0];
    kilojoules.model = "A*exp(-Ea/(0.008314*C01))";
    const struct {
        const LabFit& c;
        double sx, sy;
        std::vector<double> in_units;  // the factor each parameter takes
        std::vector<double> start;     // in the new units
    } cases[] = {
        {kFits[0], 1, 60, {60, 1}, {60 * 2.2e7, 89000}},
        {kilojoules, 1, 1, {1, 1e-3}, {2.2e7, 89}},
        {kFits[2], 1, 1e3, {1e3, 1}, {1e-6, 1.5}},
        {kFits[3], 1, 1e3, {1e3, 1}, {1e3, 0.5}},
        {kFits[4], 1, 1e-2, {1e-2, 1e-2, 1, 1}, {0, 1, -6, 1}},
    };
    for (const auto& u : cases) {
        std::vector<double> answer = u.c.answer;
        std::vector<double> error = u.c.standard_error;
        for (std::size_t j = 0; j < answer.size(); ++j) {
            answer[j] *= u.in_units[j];
            error[j] *= std::fabs(u.in_units[j]);
        }
        for (const NlrMethod method : kMethods) {
            SCOPED_TRACE(testing::Message() << u.c.name << " in other units by " << method_name(method));
            expect_answer(fit_of(u.c, method, u.start, u.sx, u.sy), answer, error, static_cast<int>(u.c.x.size()));
        }
    }
}

// A dose response from guesses of 1, and from midpoints beside the readings: L-M's box holds the
// bottom and top while the midpoint's step still leaves its box, instead of letting them run to
// -117 and beyond while the midpoint is held.
TEST(LabFits, ADoseResponseIsReachedFromPoorGuesses)
{
    const LabFit& c = kFits[4];
    for (const std::vector<double>& start : std::vector<std::vector<double>>{
             {1, 1, 1, 1}, {0, 100, 0, 1}, {0, 100, -3, 1}, {0, 100, -10, 1}, {1, 100, 1, 1}, {2, 2, 2, 2}}) {
        SCOPED_TRACE(testing::Message() << "L-M from " << start[0] << ", " << start[1] << ", " << start[2] << ", "
                                        << start[3]);
        expect_answer(fit_of(c, NlrMethod::lm, start), c.answer, c.standard_error, 11);
    }
    for (const std::vector<double>& start :
         std::vector<std::vector<double>>{{0, 100, -3, 1}, {0, 100, -10, 1}, {5, 95, -8, 0.5}, {1, 1, -6, 1}}) {
        SCOPED_TRACE(testing::Message() << "mrqmin from " << start[0] << ", " << start[1] << ", " << start[2]
                                        << ", " << start[3]);
        expect_answer(fit_of(c, NlrMethod::mrqmin, start), c.answer, c.standard_error, 11);
    }
}

// Vapour pressures from guesses of half their size creep along a valley no parameter is affine
// in: where the iterations run out, the fit says how to go on, naming the limit as the settings
// window shows it; from guesses near the answer it is reached.
TEST(LabFits, AFitThatRunsOutOfIterationsSaysHowToGoOn)
{
    const LabFit& c = kFits[1];
    for (const NlrMethod method : kMethods) {
        SCOPED_TRACE(method_name(method));
        expect_answer(fit_of(c, method, {8, 1700, 230}), c.answer, c.standard_error, 11);
        const kes::NlrFit slow = fit_of(c, method, {4, 800, 100});
        if (slow.converged()) {
            expect_answer(slow, c.answer, c.standard_error, 11);
            continue;
        }
        ASSERT_EQ(slow.stop, kes::NlrStop::iteration_limit);
        const QString text = kes::nlr_no_solution_text(slow, false);
        EXPECT_TRUE(text.contains(QStringLiteral("enter them as initial guesses (A = "))) << text.toStdString();
        EXPECT_TRUE(text.contains(method == NlrMethod::lm ? QStringLiteral("under Regression > Nonlinear > LM in")
                                                           : QStringLiteral("under Regression > Nonlinear > mrqmin in")))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("now 64)."))) << text.toStdString();
        // Going on from the values reached, as the message says, gets further.
        std::vector<double> reached;
        for (int j = 1; j <= 3; ++j)
            reached.push_back(slow.a(j));
        const kes::NlrFit again = fit_of(c, method, reached);
        EXPECT_TRUE(again.converged() || again.stop == kes::NlrStop::iteration_limit);
        EXPECT_LE(again.figures.rmsd, slow.figures.rmsd);
    }
}

// Image distances of a thin lens (f = 10 cm), negative for objects inside the focal length: the
// readings lie on both branches of the model's pole, and no guesses take it from between them.
TEST(LabFits, ReadingsOnBothBranchesOfAPoleAreToldSo)
{
    const LabFit lens{"lens", "f*u/(u-f)", {"f"}, "u",
                      {4, 5, 6, 7, 8, 12, 14, 16, 20, 25, 30, 40},
                      {-6.673, -10.13, -14.86, -23.56, -39.9, 59.84, 35.66, 26.71, 19.99, 16.79, 15.17, 13.33},
                      {10.002113634654009},
                      {0.00545325}};
    for (const NlrMethod method : kMethods) {
        for (const double guess : {9.0, 10.0, 11.0}) {
            SCOPED_TRACE(testing::Message() << method_name(method) << " from " << guess);
            const kes::NlrFit fit = fit_of(lens, method, {guess});
            ASSERT_EQ(fit.stop, kes::NlrStop::pole_between_readings);
            EXPECT_NEAR(fit.a(1), lens.answer[0], 1e-3 * lens.standard_error[0]);
            EXPECT_TRUE(fit.pole.readings_across);
            const QString text = kes::nlr_no_solution_text(fit, false);
            EXPECT_TRUE(text.contains(QStringLiteral("between the readings u = 8 and u = 12"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("The readings themselves lie on both sides of the model's pole")))
                << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("Try other initial guesses"))) << text.toStdString();
        }
    }
}

}  // namespace
