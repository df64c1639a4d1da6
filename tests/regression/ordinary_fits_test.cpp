// Everyday fits (a line, decays, cooling, Arrhenius, a logistic, a peak, BOD, a sine, a dose
// response, ...) by both nonlinear methods, against answers computed independently: from rough
// guesses every fit must reach the answer; from guesses of 1 a fit reaches it (or the same curve
// with its parameters relabelled), or another minimum of the sum of squares, or says that it did
// not; it never shows any other point as an answer.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "numerics/NR_REG.h"
#include "regression/RegressionStatistics.h"
#include "tests/numerics/NlrTestSupport.h"

namespace {

using kes::Mat;
using kes::Vec;

// One nonlinear case of fits.txt: the model, its names, the two starts and the data (the
// independent columns, then y).
struct OrdinaryFit {
    std::string name;
    std::string model;
    std::vector<std::string> params;
    std::vector<std::string> indeps;
    std::map<std::string, std::vector<double>> starts;  // "rough", "ones"
    Mat x;
    Vec y;
    int n = 0;
    // The reference: parameters, standard errors.
    std::vector<double> a;
    std::vector<double> se;
};

std::vector<double> numbers_of(std::istringstream& line)
{
    std::vector<double> values;
    double v = 0.0;
    while (line >> v)
        values.push_back(v);
    return values;
}

std::vector<OrdinaryFit> load_ordinary_fits()
{
    const std::string folder = std::string(KES_FIXTURES_DIR) + "/ordinary/";
    QFile json(QString::fromStdString(folder + "fits_reference.json"));
    EXPECT_TRUE(json.open(QIODevice::ReadOnly));
    const QJsonObject reference = QJsonDocument::fromJson(json.readAll()).object();

    std::vector<OrdinaryFit> fits;
    std::ifstream in(folder + "fits.txt");
    EXPECT_TRUE(in.good());
    std::string text;
    std::string name;
    std::string kind;
    OrdinaryFit fit;
    while (std::getline(in, text)) {
        std::istringstream line(text);
        std::string word;
        line >> word;
        if (word == "case") {
            line >> name;
        } else if (word == "kind") {
            line >> kind;
            fit = OrdinaryFit{};
            fit.name = name;
        } else if (kind != "nl") {
            continue;
        } else if (word == "model") {
            line >> fit.model;
        } else if (word == "params" || word == "indeps") {
            auto& names = word == "params" ? fit.params : fit.indeps;
            for (std::string v; line >> v;)
                names.push_back(v);
        } else if (word == "start") {
            std::string which;
            line >> which;
            fit.starts[which] = numbers_of(line);
        } else if (word == "n") {
            int columns = 0;
            line >> fit.n >> columns;
            fit.x.redim(fit.n, columns);
            fit.y.redim(fit.n);
            for (int i = 1; i <= fit.n && std::getline(in, text); ++i) {
                std::istringstream row(text);
                const std::vector<double> values = numbers_of(row);
                EXPECT_EQ(static_cast<int>(values.size()), columns + 1) << name << " row " << i;
                for (int k = 1; k <= columns; ++k)
                    fit.x(i, k) = values.at(static_cast<std::size_t>(k - 1));
                fit.y(i) = values.back();
            }
            const QJsonObject r = reference.value(QString::fromStdString(name + "|nl")).toObject();
            for (const QJsonValue v : r.value("a").toArray())
                fit.a.push_back(v.toDouble());
            for (const QJsonValue v : r.value("se").toArray())
                fit.se.push_back(v.toDouble());
            EXPECT_EQ(fit.a.size(), fit.params.size()) << name;
            fits.push_back(fit);
            kind.clear();
        }
    }
    return fits;
}

// same_curve: the reference's answer with its parameters relabelled (two decays swapped, a
// frequency and phase of the other sign): the same model values, the same half-widths in another
// order.
enum class Verdict { right, told, same_curve, other_minimum, wrong };

const char* verdict_name(Verdict v)
{
    return v == Verdict::right        ? "right"
           : v == Verdict::told       ? "told"
           : v == Verdict::same_curve ? "same curve"
           : v == Verdict::other_minimum ? "other minimum"
                                         : "WRONG";
}

// The reference's parameters as a vector.
Vec reference_parameters(const OrdinaryFit& c)
{
    Vec reference(static_cast<int>(c.a.size()));
    for (int j = 1; j <= reference.hi(); ++j)
        reference(j) = c.a[static_cast<std::size_t>(j - 1)];
    return reference;
}

// The sum of squared residuals at a, from the figures (Rmsd is the root of its mean).
double sum_of_squares(const OrdinaryFit& c, const Vec& a)
{
    kes::FitFigures figures;
    kes::calc_nlr_statistics(c.x, c.y, a, c.n, a.hi(), figures);
    return figures.rmsd * figures.rmsd * c.n;
}

// A point shown as converged that is not the reference's answer is still a least-squares answer
// when it is a minimum of its own: a larger sum of squares than the reference's (another valley,
// as a sine's of a lower frequency), which no step of a thousandth along any parameter lowers.
bool another_minimum(const OrdinaryFit& c, const Vec& a)
{
    const Vec reference = reference_parameters(c);
    const double here = sum_of_squares(c, a);
    if (!(here > sum_of_squares(c, reference) * (1 + 1e-6)))
        return false;
    for (int j = 1; j <= a.hi(); ++j)
        for (const double side : {-1.0, 1.0}) {
            Vec beside = a;
            beside(j) += side * 1e-3 * std::max(std::fabs(a(j)), 1e-3);
            if (sum_of_squares(c, beside) < here)
                return false;
        }
    return true;
}

// The fit gives the reference's model values at every reading (within a millionth of their spread)
// and its half-widths are the reference's standard errors times t in some order (within 0.1 %).
bool same_curve(const OrdinaryFit& c, const kes::NlrFit& fit)
{
    const int p = static_cast<int>(c.params.size());
    kes::NlrWorkspace work;
    const Vec fitted = kes::nlr_model_values(work, c.x, c.n, fit.a);
    const Vec reference = kes::nlr_model_values(work, c.x, c.n, reference_parameters(c));
    double low = reference(1);
    double high = reference(1);
    for (int i = 1; i <= c.n; ++i) {
        low = std::min(low, reference(i));
        high = std::max(high, reference(i));
    }
    for (int i = 1; i <= c.n; ++i)
        if (!(std::fabs(fitted(i) - reference(i)) <= 1e-6 * (high - low)))
            return false;
    std::vector<double> errors;
    for (int j = 1; j <= p; ++j)
        errors.push_back(fit.half_width(j) / kes::Td(c.n - p));
    std::vector<double> reference_errors = c.se;
    std::sort(errors.begin(), errors.end());
    std::sort(reference_errors.begin(), reference_errors.end());
    for (std::size_t k = 0; k < errors.size(); ++k)
        if (!(std::fabs(errors[k] - reference_errors[k]) <= 1e-3 * reference_errors[k]))
            return false;
    return true;
}

// Right: converged, every parameter within a thousandth of its standard error (or a millionth of
// itself) of the reference, and its half-width the reference's standard error times t within 0.1 %.
// Told: a message, or a stop that is not convergence. Anything else shown as converged is wrong,
// unless it is the reference's curve relabelled or another minimum of the sum of squares.
Verdict judge(const OrdinaryFit& c, const kes::NlrFit& fit, std::string& detail)
{
    if (fit.evaluation_failed || !fit.converged()) {
        detail = fit.evaluation_failed ? fit.evaluation_message : "stop " + std::to_string(static_cast<int>(fit.stop));
        return Verdict::told;
    }
    const int p = static_cast<int>(c.params.size());
    bool right = true;
    std::ostringstream at;
    for (int j = 1; j <= p; ++j) {
        const double ref = c.a[static_cast<std::size_t>(j - 1)];
        const double se = c.se[static_cast<std::size_t>(j - 1)];
        at << c.params[static_cast<std::size_t>(j - 1)] << " = " << fit.a(j) << " ";
        right = right && std::fabs(fit.a(j) - ref) <= std::max(1e-6 * std::fabs(ref), 1e-3 * se);
        right = right && std::fabs(fit.half_width(j) / kes::Td(c.n - p) - se) <= 1e-3 * se;
    }
    detail = at.str();
    if (right)
        return Verdict::right;
    if (same_curve(c, fit))
        return Verdict::same_curve;
    return another_minimum(c, fit.a) ? Verdict::other_minimum : Verdict::wrong;
}

TEST(OrdinaryFits, RightFromRoughGuessesRightOrToldFromOnesNeverWrongFromZeros)
{
    const std::vector<OrdinaryFit> fits = load_ordinary_fits();
    ASSERT_EQ(fits.size(), 42u);
    const bool print = std::getenv("KES_PRINT_VERDICTS") != nullptr;
    // From guesses of 1 these may stop and say why: the logistic and the peak reach values where the
    // model is flat in a parameter (a rate so large, a peak so narrow, that the data no longer see
    // it) and no other value of it fits clearly better; the sine runs out of iterations, or reaches
    // a sine of a lower frequency. Every other fit reaches its answer from ones as well, BOD among
    // them: its first step takes the rate where the model is flat, and the fit starts again from a
    // rate that fits better; so do the Arrhenius rates (A of 1e7 and 4e9) and the bacteria's N0 of
    // 3e4 along their curved valleys. Of the lab readings: Michaelis-Menten's Vmax of 47 lies
    // further along its valley than the iterations reach from 1 (L-M's first steps take Km below
    // -1e6, where its search bound holds it), as does Langmuir's valley for mrqmin; a peak
    // centred at 1 on readings from 400 to 700 leaves the model flat in its height. The two decays may come back swapped and the
    // damped oscillation with its frequency and phase of the other sign: the same curve
    // (same_curve). From guesses of 0 (a new parameter's guess) many models are flat in some
    // parameter (a rate of 0 leaves its amplitude nothing to move): any fit may be told, none
    // shown converged where it is not a least-squares answer.
    const std::set<std::string> far_from_ones{"logistic_growth", "gaussian_peak",       "pendulum_sine",
                                              "mm_kinetics",     "gauss_peak_baseline", "langmuir"};
    for (const OrdinaryFit& c : fits) {
        for (const kes::NlrMethod method : {kes::NlrMethod::mrqmin, kes::NlrMethod::lm}) {
            for (const char* start : {"rough", "ones", "zeros"}) {
                const char* method_name = method == kes::NlrMethod::lm ? "L-M" : "mrqmin";
                SCOPED_TRACE(testing::Message() << c.name << " by " << method_name << " from " << start);
                kes::testing::set_nlr_model(c.model, c.params, c.indeps);
                std::vector<double> s = c.starts.at(std::string(start) == "zeros" ? "ones" : start);
                if (std::string(start) == "zeros") for (double& v : s) v = 0.0;
                Vec guesses(static_cast<int>(s.size()));
                for (int j = 1; j <= guesses.hi(); ++j)
                    guesses(j) = s[static_cast<std::size_t>(j - 1)];
                kes::NlrFit fit;
                std::string detail;
                Verdict verdict = Verdict::told;
                try {
                    fit = kes::fit_nonlinear_model(c.x, c.y, c.n, guesses, method, {});
                    verdict = judge(c, fit, detail);
                } catch (const kes::RuntimeError& error) {
                    // The numerical library's own message (error 8888) is told to the user too.
                    ASSERT_EQ(error.number(), kes::RuntimeError::kUserError) << error.description();
                    detail = "error: " + error.description();
                }
                if (print)
                    std::printf("%-18s %-6s %-5s %-5s %s\n", c.name.c_str(), method_name, start, verdict_name(verdict),
                                detail.c_str());
                // What is told is said in the user's words, never by a routine's name.
                EXPECT_EQ(detail.find("GAUSSJ"), std::string::npos) << detail;
                EXPECT_EQ(detail.find("LM_FIT"), std::string::npos) << detail;
                // A fit reached within its iterations carries no note that they ran out, also
                // where it started again.
                if (verdict == Verdict::right || verdict == Verdict::same_curve) {
                    EXPECT_LT(fit.iterations, fit.max_iterations);
                }
                if (std::string(start) == "rough") {
                    EXPECT_EQ(verdict, Verdict::right) << detail;
                }
                else if (std::string(start) == "zeros")
                    EXPECT_NE(verdict, Verdict::wrong) << detail;
                else if (!far_from_ones.count(c.name))
                    EXPECT_TRUE(verdict == Verdict::right || verdict == Verdict::same_curve) << detail;
                else
                    EXPECT_NE(verdict, Verdict::wrong) << detail;
            }
        }
    }
}

}  // namespace
