#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "expr/basParse.h"
#include "numerics/NR_Public.h"
#include "numerics/NR_REG.h"
#include "tests/numerics/NlrTestSupport.h"
#include "tests/numerics/NumericsTestSupport.h"

namespace kes {
namespace {

using testing::error_number;
using testing::exact_line;
using testing::nlr_data;
using testing::NlrData;
using testing::set_nlr_model;

// A fit driven as the regression tab drives it: a start call, iterations until chi-square stops
// falling noticeably (or lambda shows no step can help), then the final call.
struct MrqFit {
    Vec a;
    IVec ia;
    Mat covar;
    Mat alpha;
    double chisq = 0.0;
    double alamda = -1.0;
    int calls = 0;

    MrqFit(const std::vector<double>& start)
        : a(static_cast<int>(start.size())), ia(static_cast<int>(start.size())),
          covar(static_cast<int>(start.size()), static_cast<int>(start.size())),
          alpha(static_cast<int>(start.size()), static_cast<int>(start.size()))
    {
        for (int j = 1; j <= a.hi(); ++j) {
            a(j) = start[j - 1];
            ia(j) = -1;
        }
    }

    void step(const NlrData& d)
    {
        Vec sig(d.ndata);
        sig.fill(0.1);
        mrqmin(d.x, d.y, sig, d.ndata, a, ia, a.hi(), covar, alpha, chisq, alamda);
        ++calls;
    }

    void run(const NlrData& d, int max_calls = 200)
    {
        step(d);
        while (calls < max_calls && alamda < 1e12) {
            const double before = chisq;
            step(d);
            if (chisq < before && before - chisq <= 1e-12 * before)
                break;
        }
        finish(d);
    }

    void finish(const NlrData& d)
    {
        Vec sig(d.ndata);
        sig.fill(0.1);
        double zero = 0.0;
        mrqmin(d.x, d.y, sig, d.ndata, a, ia, a.hi(), covar, alpha, chisq, zero);
    }
};

const NlrData kExactLine = exact_line();

TEST(MrqminTest, LinearModelOnExactData)
{
    set_nlr_model("a0 + a1 * x1", {"a0", "a1"}, {"x1"});
    MrqFit fit({0.0, 0.0});
    fit.step(kExactLine);
    EXPECT_DOUBLE_EQ(fit.alamda, 0.0001);  // start value 0.001, first step accepted
    const double after_start = fit.alamda;
    fit.step(kExactLine);
    EXPECT_DOUBLE_EQ(fit.alamda, after_start * 0.1);
    fit.run(kExactLine);
    EXPECT_NEAR(fit.a(1), 1.0, 1e-7);
    EXPECT_NEAR(fit.a(2), 2.0, 1e-7);
    EXPECT_LT(fit.chisq, 1e-10);

    // covar = sig^2 (J'J)^-1 with J = [1 x]: J'J = [[3, 6], [6, 14]], inverse [[14, -6], [-6, 3]] / 6.
    testing::expect_mat_near(fit.covar, Mat{{0.01 * 14 / 6, -0.01}, {-0.01, 0.01 * 3 / 6}}, 1e-9);
    EXPECT_FALSE(eval_error_reported);
}

TEST(MrqminTest, FinalCallKeepsParametersAndChiSquare)
{
    set_nlr_model("a0 + a1 * x1", {"a0", "a1"}, {"x1"});
    MrqFit fit({0.5, 1.0});
    fit.step(kExactLine);
    fit.step(kExactLine);
    const Vec a = fit.a;
    const double chisq = fit.chisq;
    fit.finish(kExactLine);
    EXPECT_EQ(fit.a, a);
    EXPECT_EQ(fit.chisq, chisq);
}

TEST(MrqminTest, EqualChiSquareCountsAsFailure)
{
    // Guesses that fit exactly: the trial step is zero and gives the same chi-square (0).
    set_nlr_model("a0 + a1 * x1", {"a0", "a1"}, {"x1"});
    MrqFit fit({1.0, 2.0});
    fit.step(kExactLine);
    EXPECT_DOUBLE_EQ(fit.alamda, 0.01);
    EXPECT_EQ(fit.chisq, 0.0);
    EXPECT_EQ(fit.a(1), 1.0);
    EXPECT_EQ(fit.a(2), 2.0);
}

TEST(MrqminTest, ExponentialDecay)
{
    const NlrData data = testing::exponential_decay_problem();
    MrqFit fit({3.0, 0.1});
    fit.run(data);
    EXPECT_NEAR(fit.a(1), 5.0, 1e-6);
    EXPECT_NEAR(fit.a(2), 0.3, 1e-7);
}

TEST(MrqminTest, FixedParameterIsKeptAndItsCovarianceIsZero)
{
    set_nlr_model("a0 + a1 * x1", {"a0", "a1"}, {"x1"});
    MrqFit fit({1.0, 0.0});
    fit.ia(1) = 0;
    fit.run(kExactLine);
    EXPECT_EQ(fit.a(1), 1.0);
    EXPECT_NEAR(fit.a(2), 2.0, 1e-8);
    // One fitted parameter: covar(2, 2) = sig^2 / sum x^2 = 0.01 / 14; the fixed one has zeros.
    testing::expect_mat_near(fit.covar, Mat{{0.0, 0.0}, {0.0, 0.01 / 14}}, 1e-12);
}

// NIST StRD Misra1a from both published starting points.
TEST(MrqminTest, MisraOneACertifiedValues)
{
    const testing::NistNonlinear misra = testing::load_misra1a();
    const NlrData& d = misra.data;
    for (const std::vector<double>& start : misra.starts) {
        SCOPED_TRACE(start[0]);
        testing::set_misra1a_model();
        MrqFit fit(start);
        fit.run(d);
        // The forward-difference step 1e-6 is 0.2 % of b2: the derivatives, and with them the
        // stationary point and the covariance, are that much off (about 2.5e-6 in the parameters
        // and 0.18 % in the standard deviations, as a Gauss-Newton iteration with the same
        // differences confirms).
        EXPECT_NEAR(fit.a(1) / misra.certified.at("b1"), 1.0, 5e-6);
        EXPECT_NEAR(fit.a(2) / misra.certified.at("b2"), 1.0, 5e-6);
        EXPECT_NEAR(fit.chisq * 0.01 / misra.certified.at("rss"), 1.0, 1e-8);
        const double dof = d.ndata - 2;
        EXPECT_NEAR(std::sqrt(fit.covar(1, 1) * fit.chisq / dof) / misra.certified.at("sd_b1"), 1.0, 2.5e-3);
        EXPECT_NEAR(std::sqrt(fit.covar(2, 2) * fit.chisq / dof) / misra.certified.at("sd_b2"), 1.0, 2.5e-3);
    }
}

// A parameter the model does not depend on takes no step, while the others do: a damped system
// stays regular. Only the covariance at the end, undamped, is singular, and says so.
TEST(MrqminTest, ParameterWithoutInfluenceStaysWhileTheOthersMove)
{
    set_nlr_model("a0 + 0 * a1 * x1", {"a0", "a1"}, {"x1"});
    MrqFit fit({0.0, 1.0});
    for (int k = 0; k < 20; ++k)
        fit.step(kExactLine);
    EXPECT_NEAR(fit.a(1), 5.0, 1e-6);  // the mean of 3, 5, 7
    EXPECT_EQ(fit.a(2), 1.0);
    nr_error_message.clear();
    EXPECT_EQ(error_number([&] { fit.finish(kExactLine); }), RuntimeError::kUserError);
    EXPECT_EQ(nr_error_message, "GAUSSJ: Singular Matrix-2");
}

TEST(MrqminTest, GaussjInvertsAndSolvesOrRefusesASingularMatrix)
{
    Mat a{{4, 1}, {2, 3}};
    Mat b{{1, 5}, {2, 10}};
    gaussj(a, 2, b, 2);
    // inverse of [[4, 1], [2, 3]] is [[3, -1], [-2, 4]] / 10
    testing::expect_mat_near(a, Mat{{0.3, -0.1}, {-0.2, 0.4}}, 1e-15);
    testing::expect_mat_near(b, Mat{{0.1, 0.5}, {0.6, 3.0}}, 1e-14);

    Mat singular{{1, 2}, {2, 4}};
    Mat rhs{{1}, {1}};
    nr_error_message.clear();
    EXPECT_EQ(error_number([&] { gaussj(singular, 2, rhs, 1); }), RuntimeError::kUserError);
    EXPECT_EQ(nr_error_message, "GAUSSJ: Singular Matrix-2");
}

TEST(MrqminTest, CovsrtSpreadsTheFittedBlock)
{
    // Parameters 1 and 3 fitted, 2 fixed: the 2 x 2 block moves to rows and columns 1 and 3.
    Mat covar{{1, 2, 9}, {2, 5, 9}, {9, 9, 9}};
    covsrt(covar, 3, IVec{1, 0, 1}, 2);
    testing::expect_mat_near(covar, Mat{{1, 0, 2}, {0, 0, 0}, {2, 0, 5}}, 0.0);
}

TEST(MrqminTest, OverflowInTheFittingArithmeticIsRaised)
{
    set_nlr_model("a0 + a1 * x1", {"a0", "a1"}, {"x1"});
    MrqFit fit({0.0, 1.0});
    EXPECT_EQ(error_number([&] { fit.step(nlr_data({1, 2, 3}, {1e200, 5, 7})); }), RuntimeError::kOverflow);
    EXPECT_FALSE(eval_error_reported);
}

// A name the model uses that is not in the tables must not borrow a value from an earlier fit.
TEST(MrqminTest, NameLeftFromAnEarlierFitIsUndefined)
{
    set_nlr_model("a + c * x1", {"a", "c"}, {"x1"});
    MrqFit first({0.5, 1.0});
    first.run(kExactLine);
    ASSERT_FALSE(eval_error_reported);

    set_nlr_model("a * x1 + c", {"a"}, {"x1"});  // c forgotten in the parameter list
    MrqFit second({1.0});
    second.step(kExactLine);
    EXPECT_TRUE(eval_error_reported);
    EXPECT_EQ(eval_error_message, "Error: Variable c is empty");
}

TEST(MrqminTest, ModelDerivativesAndTheTableTheyLeave)
{
    set_nlr_model("a * a * x + b", {"a", "b"}, {"x"});
    const Mat x{{2.0}};
    double ymod = 0.0;
    Vec dyda(2);
    nlr_begin_fit();
    nlr_model_derivs(x, 1, Vec{3.0, 1.0}, ymod, dyda, 2);
    EXPECT_EQ(ymod, 19.0);
    EXPECT_NEAR(dyda(1), 12.0, 1e-4);  // 2 a x, forward difference
    EXPECT_NEAR(dyda(2), 1.0, 1e-8);
    bool found = false;
    EXPECT_EQ(nlr_parser.get_var("b", found), 1.0 + nlr_forward_step(1.0));  // the last parameter raised by h
    EXPECT_EQ(nlr_parser.get_var("a", found), 3.0);
    EXPECT_EQ(nlr_parser.get_var("x", found), 2.0);
}

// Switched to accurate derivatives, mrqmin's curvature and gradient are those of the central
// differences of nlr_jacobian: on a(1 - exp(-b x)), alpha has the correlation of J'J with J
// written out, to the ten digits such differences keep, and chi-square is the sum of squares over
// sig^2; the step that follows still lowers chi-square.
TEST(MrqminTest, AccurateDerivativesGiveTheCurvatureOfTheTrueJacobian)
{
    const testing::NistNonlinear misra = testing::load_misra1a();
    testing::set_misra1a_model();
    MrqFit fit({240.0, 5.5e-4});
    fit.step(misra.data);
    Vec sig(misra.data.ndata);
    sig.fill(0.1);
    mrqmin_accurate_derivatives(true);
    double chisq = 0.0;
    mrqmin_refresh(misra.data.x, misra.data.y, sig, misra.data.ndata, fit.a, fit.ia, 2, fit.alpha, chisq);
    const double b1 = fit.a(1);
    const double b2 = fit.a(2);
    double jj[2][2] = {{0, 0}, {0, 0}};
    double sse = 0.0;
    for (int i = 1; i <= misra.data.ndata; ++i) {
        const double x = misra.data.x(i, 1);
        const double j[2] = {1 - std::exp(-b2 * x), b1 * x * std::exp(-b2 * x)};
        const double r = misra.data.y(i) - b1 * j[0];
        sse += r * r;
        for (int k = 0; k < 2; ++k)
            for (int l = 0; l < 2; ++l)
                jj[k][l] += j[k] * j[l];
    }
    // alpha comes in units of each parameter's column (powers of two): its correlation is J'J's.
    const double correlation = fit.alpha(1, 2) / std::sqrt(fit.alpha(1, 1) * fit.alpha(2, 2));
    EXPECT_NEAR(correlation / (jj[0][1] / std::sqrt(jj[0][0] * jj[1][1])), 1.0, 1e-9);
    EXPECT_NEAR(chisq / (100 * sse), 1.0, 1e-12);
    fit.chisq = chisq;
    const double before = fit.chisq;
    fit.step(misra.data);
    mrqmin_accurate_derivatives(false);
    EXPECT_LE(fit.chisq, before);
}

// The model's names are set through slots resolved once; a change of the table's layout (here
// emptied and refilled in another order) must send the next evaluation back to the names.
TEST(MrqminTest, ModelValueFollowsTheTableWhenItsLayoutChanges)
{
    set_nlr_model("a - 2 * b + 0 * x", {"a", "b"}, {"x"});
    const Mat x{{0.0}};
    nlr_begin_fit();
    EXPECT_EQ(nlr_model_value(x, 1, Vec{5.0, 1.0}), 3.0);
    EXPECT_EQ(nlr_model_value(x, 1, Vec{6.0, 1.0}), 4.0);
    nlr_parser.remove_all_vars();
    nlr_parser.Add_new_var("x", 0.0);
    nlr_parser.Add_new_var("b", 0.0);
    nlr_parser.Add_new_var("a", 0.0);
    EXPECT_EQ(nlr_model_value(x, 1, Vec{7.0, 2.0}), 3.0);
    EXPECT_EQ(nlr_model_value(x, 1, Vec{9.0, 1.0}), 7.0);
    bool found = false;
    EXPECT_EQ(nlr_parser.get_var("a", found), 9.0);
    EXPECT_EQ(nlr_parser.count_variables(), 3);

    // Names with blanks around them are set under the trimmed name, every time.
    set_nlr_model("a - 2 * b + 0 * x", {" a ", "b"}, {"x"});
    nlr_begin_fit();
    EXPECT_EQ(nlr_model_value(x, 1, Vec{5.0, 1.0}), 3.0);
    EXPECT_EQ(nlr_model_value(x, 1, Vec{8.0, 1.0}), 6.0);
    EXPECT_FALSE(eval_error_reported);
}

// Within a fit the model runs compiled: every value and every failure must be the tree walk's, and
// the next fit's model (a new tree) must be the one that runs.
TEST(MrqminTest, ModelValuesAreThoseOfTheTreeToTheBit)
{
    const Mat x{{0.3}, {-1.7}, {2.5}, {0.0}};
    set_nlr_model("a * exp(-b * t) + sqrt(abs(t)) / (1 + a * a) - b * t ^ 3", {"a", "b"}, {"t"});
    nlr_begin_fit();
    for (const Vec& a : {Vec{1.5, 0.25}, Vec{-2.0, 3.0}, Vec{0.0, -0.5}}) {
        for (int i = 1; i <= 4; ++i) {
            const double value = nlr_model_value(x, i, a);
            clsParse walk;
            walk.modify_add_var_value("a", a(1));
            walk.modify_add_var_value("b", a(2));
            walk.modify_add_var_value("t", x(i, 1));
            ParseTree tree = nlr_model_tree;
            std::string message;
            EXPECT_EQ(value, evaluate_tree(tree, 1, walk, message)) << "point " << i;
        }
    }
    EXPECT_FALSE(eval_error_reported);

    // A failure at a point: recorded with the walk's message, and 0 from then on.
    set_nlr_model("ln(t) * a + b", {"a", "b"}, {"t"});
    nlr_begin_fit();
    EXPECT_EQ(nlr_model_value(x, 1, Vec{1.0, 1.0}), std::log(0.3) + 1.0);
    EXPECT_EQ(nlr_model_value(x, 2, Vec{1.0, 1.0}), 0.0);
    EXPECT_TRUE(eval_error_reported);
    EXPECT_EQ(eval_error_message, "Error: ln() of negative number not allowed.\rln(t)");
    EXPECT_EQ(nlr_model_value(x, 3, Vec{1.0, 1.0}), 0.0);
}

}  // namespace
}  // namespace kes
