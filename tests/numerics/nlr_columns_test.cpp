#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "expr/RandomSequence.h"
#include "expr/RuntimeError.h"
#include "numerics/NR_NLFIT.h"
#include "numerics/NR_REG.h"
#include "tests/numerics/NlrTestSupport.h"

namespace kes {
namespace {

using testing::set_nlr_model;

// Everything a pass over the data leaves that anyone can see, to the bit.
struct Outcome {
    std::vector<std::uint64_t> numbers;
    bool reported = false;
    std::string message;
    int error = 0;  // the run-time error that ended the run, 0 for none
    std::string error_text;
    long long evaluations = 0;
    std::vector<std::uint64_t> table;  // nlr_parser's values afterwards
    std::uint64_t next_rand = 0;

    void add(double value) { numbers.push_back(std::bit_cast<std::uint64_t>(value)); }
    void add(const Vec& v)
    {
        for (int i = v.lo(); i <= v.hi(); ++i)
            add(v(i));
    }
    void add(const Mat& m)
    {
        for (int i = 1; i <= m.rows(); ++i)
            for (int j = 1; j <= m.cols(); ++j)
                add(m(i, j));
    }
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    return out << o.numbers.size() << " numbers, reported " << o.reported << " \"" << o.message << "\", error "
               << o.error << " \"" << o.error_text << "\", " << o.evaluations << " evaluations";
}

struct Case {
    std::string model;
    std::vector<std::string> params;
    std::vector<std::string> indeps;
    std::vector<double> start;
    std::function<double(int i, int k)> x;  // independent variable k at point i
};

constexpr int kPoints = 1500;  // several chunks and blocks of the column passes

// The data: the independent variables as the case gives them, y a smooth function of the first.
struct Data {
    Mat x;
    Vec y;
};

Data data_of(const Case& c)
{
    const int m = static_cast<int>(c.indeps.size());
    Data d{Mat(kPoints, m), Vec(kPoints)};
    for (int i = 1; i <= kPoints; ++i) {
        for (int k = 1; k <= m; ++k)
            d.x(i, k) = c.x(i, k);
        d.y(i) = 2.0 + std::sin(0.01 * i) + 0.5 * d.x(i, 1);
    }
    return d;
}

// Runs one fitter step by step, catching the run-time error that ends it, and records it all.
Outcome observe(const std::function<void(Outcome&)>& run)
{
    eval_error_reported = false;
    eval_error_message.clear();
    reseed_rand(7);
    nlr_begin_fit();
    Outcome out;
    const long long before = nlr_model_evaluations;
    try {
        run(out);
    } catch (const RuntimeError& error) {
        out.error = error.number();
        out.error_text = error.description();
    }
    out.reported = eval_error_reported;
    out.message = eval_error_message;
    // A pass that ends in an error need not have counted the evaluations after it.
    out.evaluations = out.error == 0 ? nlr_model_evaluations - before : 0;
    for (int slot = 0; slot < nlr_parser.count_variables() && out.error == 0; ++slot)
        out.table.push_back(std::bit_cast<std::uint64_t>(nlr_parser.slot_value(slot)));
    out.next_rand = std::bit_cast<std::uint64_t>(rand_value(1));
    return out;
}

// mrqmin with its own forward differences, or switched to accurate derivatives after its start
// call (as the regression tab switches it where its stop fails the minimum check).
Outcome run_mrqmin_with(const Case& c, const Data& d, bool accurate)
{
    return observe([&](Outcome& out) {
        const int ma = static_cast<int>(c.start.size());
        Vec a(ma);
        IVec ia(ma);
        for (int j = 1; j <= ma; ++j) {
            a(j) = c.start[static_cast<std::size_t>(j - 1)];
            ia(j) = 1;
        }
        Vec sig(kPoints);
        sig.fill(0.1);
        Mat covar(ma, ma);
        Mat alpha(ma, ma);
        double chisq = 0.0;
        double alamda = -1.0;
        struct Off {
            ~Off() { mrqmin_accurate_derivatives(false); }
        } off;
        for (int step = 0; step < 6; ++step) {
            mrqmin(d.x, d.y, sig, kPoints, a, ia, ma, covar, alpha, chisq, alamda);
            out.add(a);
            out.add(chisq);
            out.add(alamda);
            if (step == 0 && accurate) {
                mrqmin_accurate_derivatives(true);
                mrqmin_refresh(d.x, d.y, sig, kPoints, a, ia, ma, alpha, chisq);
                out.add(alpha);
                out.add(chisq);
            }
        }
        double zero = 0.0;
        mrqmin(d.x, d.y, sig, kPoints, a, ia, ma, covar, alpha, chisq, zero);
        out.add(covar);
        out.add(alpha);
    });
}

Outcome run_mrqmin(const Case& c, const Data& d)
{
    return run_mrqmin_with(c, d, false);
}

Outcome run_mrqmin_accurate(const Case& c, const Data& d)
{
    return run_mrqmin_with(c, d, true);
}

Outcome run_lm_fit(const Case& c, const Data& d)
{
    return observe([&](Outcome& out) {
        const int ma = static_cast<int>(c.start.size());
        Vec a(ma), hi(ma), lo(ma), pout(ma), perr(ma);
        for (int j = 1; j <= ma; ++j) {
            a(j) = c.start[static_cast<std::size_t>(j - 1)];
            hi(j) = a(j) + 1 + 100 * std::fabs(a(j));
            lo(j) = a(j) - 1 - 100 * std::fabs(a(j));
        }
        int iter = 0;
        int maxiter = 40;
        const LmEnd end = lm_fit(ma, kPoints, d.x, d.y, a, hi, lo, pout, perr, iter, maxiter);
        out.add(pout);
        out.add(perr);
        out.add(iter);
        out.add(static_cast<int>(end));
    });
}

Outcome run_jacobian(const Case& c, const Data& d)
{
    return observe([&](Outcome& out) {
        Vec a(static_cast<int>(c.start.size()));
        for (int j = 1; j <= a.hi(); ++j)
            a(j) = c.start[static_cast<std::size_t>(j - 1)];
        Vec f;
        Mat jacobian;
        nlr_model_jacobian(d.x, kPoints, a, f, jacobian);
        out.add(f);
        out.add(jacobian);
    });
}

// The fitters' passes over the data run in columns; each must leave exactly what it left when
// every point was evaluated in turn: the fits step for step, their failures (the first point
// where the model fails, its message, the zeros after it), the errors that end them, the
// evaluations counted, the table and the draws from rand. The models fail part-way through
// the data in every way the language can, or draw from rand, or give derivatives too large.
TEST(NlrColumnsTest, FitsGiveWhatTheyGaveEvaluatingPointByPoint)
{
    const auto step = [](double first, double by) { return [=](int i, int) { return first + by * i; }; };
    const std::vector<Case> cases = {
        {"a * exp(-b * t) + c", {"a", "b", "c"}, {"t"}, {2, 1, 0}, step(0, 0.003)},
        {"a * ln(b * t) + c", {"a", "b", "c"}, {"t"}, {1, 1, 0}, step(3, -0.004)},  // ln of 0 at point 750
        {"a / (t - b)", {"a", "b"}, {"t"}, {1, 300.25}, step(0, 0.25)},            // t = b at point 1201
        {"if t > b then sqrt(t - b) * a else a * t", {"a", "b"}, {"t"}, {1, 5}, step(0, 0.01)},
        {"a * t + b + rand(1) * 0", {"a", "b"}, {"t"}, {1, 1}, step(0, 0.01)},
        {"b * exp(a * t)", {"a", "b"}, {"t"}, {0.95, 1}, step(0, 0.5)},            // overflows near the end
        {"a * t ^ b", {"a", "b"}, {"t"}, {1, 0.5}, step(2, -0.002)},               // t < 0 from point 1001
        {"a * t + b * u", {"a", "b"}, {"t", "u"}, {1, 1}, [](int i, int k) { return k == 1 ? 0.01 * i : std::cos(i); }},
        {"a * t", {"a", "t"}, {"t"}, {2, 3}, step(0, 0.01)},                       // a name both: the point's wins
        {"a * 1e300 * t", {"a"}, {"t"}, {1}, step(0, 1)},                          // differences beyond doubles
        {"a * w + b", {"a", "b"}, {"t"}, {1, 1}, step(0, 0.01)},                   // w is no variable
    };
    int failing = 0;
    int ended_by_error = 0;
    for (const Case& c : cases) {
        const Data d = data_of(c);
        for (const auto& run : {run_mrqmin, run_mrqmin_accurate, run_lm_fit, run_jacobian}) {
            set_nlr_model(c.model, c.params, c.indeps);
            nlr_evaluate_by_points(true);
            const Outcome by_points = run(c, d);
            nlr_evaluate_by_points(false);
            set_nlr_model(c.model, c.params, c.indeps);
            const Outcome in_columns = run(c, d);
            EXPECT_EQ(in_columns, by_points) << c.model;
            EXPECT_EQ(in_columns.numbers, by_points.numbers) << c.model;
            failing += by_points.reported;
            ended_by_error += by_points.error != 0;
        }
    }
    // The comparison proves something only where failures come.
    EXPECT_GE(failing, 12);
    EXPECT_GE(ended_by_error, 2);
}

// Which parameters the model is affine in, read from its tree: their Jacobian columns take one
// evaluation a point (a forward difference is exact there but for rounding) instead of two.
TEST(NlrPassesTest, ParametersTheModelIsAffineIn)
{
    const struct {
        const char* model;
        std::vector<std::string> params;
        std::vector<bool> linear;
    } cases[] = {
        {"a * exp(-b * t) + c", {"a", "b", "c"}, {true, false, true}},
        {"(b1/b2) * exp(-0.5*((t - b3)/b2)^2)", {"b1", "b2", "b3"}, {true, false, false}},
        {"-a + t / c - b * t * d", {"a", "c", "b", "d"}, {true, false, true, true}},  // each alone
        {"if t > b then a * t else c - 2", {"a", "b", "c"}, {true, false, true}},
        {"a ^ 2 * t + sin(c) + a * 0", {"a", "c"}, {false, false}},
        {"a * t", {"a", "t"}, {true, false}},  // t is the point's, whatever the parameter
        {"a * t + rand(1) * 0", {"a"}, {true}},
    };
    for (const auto& c : cases) {
        set_nlr_model(c.model, c.params, {"t"});
        nlr_begin_fit();
        for (int j = 1; j <= static_cast<int>(c.params.size()); ++j)
            EXPECT_EQ(nlr_model_linear_in(j), c.linear[static_cast<std::size_t>(j - 1)]) << c.model << ": " << c.params[j - 1];
    }
}

// The Jacobian with its forward differences where the model is affine and the constant where it
// only adds the parameter: the derivatives written out, to the ten digits the steps leave. The
// last one is kept in the fit's workspace and given again at the same point without a pass over
// the data, but not at other parameters, not to another workspace, and not where an evaluation
// failure turned its values to zeros. A central Jacobian at the point of a forward one takes its
// values and the columns both kinds share from it.
TEST(NlrPassesTest, TheJacobianIsAccurateAndKeptForItsPoint)
{
    Mat x(500, 1);
    for (int i = 1; i <= 500; ++i)
        x(i, 1) = 0.01 * i;
    const Vec a{4.0, 0.7, 1.0};
    set_nlr_model("a * exp(-b * t) + c", {"a", "b", "c"}, {"t"});
    nlr_begin_fit();
    NlrWorkspace work;
    for (const bool central : {false, true}) {
        const NlrJacobian& j = nlr_jacobian(work, x, 500, a, central);
        // Rounding leaves each central difference about 1e-10 of the model's size, each forward
        // one about 1e-8.
        const double digits = central ? 1e-9 : 1e-7;
        for (int i = 1; i <= 500; i += 37) {
            const double e = std::exp(-0.7 * x(i, 1));
            const double size = 4 * e + 1;
            EXPECT_NEAR(j.f(i), size, 1e-14);
            EXPECT_NEAR(j.jacobian(i, 1), e, digits * size);
            EXPECT_NEAR(j.jacobian(i, 2), -4 * x(i, 1) * e, digits * size);
            EXPECT_EQ(j.jacobian(i, 3), 1.0);
        }
    }
    const auto evaluations_of = [](const std::function<void()>& pass) {
        const long long before = nlr_model_evaluations;
        pass();
        return nlr_model_evaluations - before;
    };
    EXPECT_EQ(evaluations_of([&] { nlr_jacobian(work, x, 500, a); }), 0);
    EXPECT_EQ(evaluations_of([&] { nlr_jacobian(work, x, 500, a, false); }), 0);  // the central one serves
    EXPECT_EQ(evaluations_of([&] { nlr_model_values(work, x, 500, Vec{4.0, 0.7, 1.0}); }), 0);
    const Vec moved{4.0, 0.7, 1.5};
    EXPECT_EQ(evaluations_of([&] { nlr_jacobian(work, x, 500, moved, false); }), 500 * 3);  // values, a, b
    EXPECT_EQ(evaluations_of([&] { nlr_jacobian(work, x, 500, moved); }), 500 * 2);         // b both ways
    EXPECT_EQ(evaluations_of([&] { nlr_jacobian(work, x, 500, moved); }), 0);
    NlrWorkspace other;
    EXPECT_EQ(evaluations_of([&] { nlr_jacobian(other, x, 500, moved); }), 500 * 4);

    // ln of t - b fails at the points where t <= b: nothing of that pass is kept.
    set_nlr_model("a * ln(t - b)", {"a", "b"}, {"t"});
    nlr_begin_fit();
    NlrWorkspace failing;
    nlr_jacobian(failing, x, 500, Vec{1.0, 1.0});
    ASSERT_TRUE(eval_error_reported);
    eval_error_reported = false;
    EXPECT_GT(evaluations_of([&] { nlr_jacobian(failing, x, 500, Vec{1.0, 1.0}); }), 0);
    eval_error_reported = false;
    eval_error_message.clear();
}

// Where no value fails, a pass over many points computes every one of them in columns once the
// model's names are resolved: none is left to the evaluation one value after the other (which
// runs the model's tree point by point, many times slower), at any chunk or block boundary.
TEST(NlrPassesTest, APassWithoutFailuresComputesEveryPointInColumns)
{
    constexpr int kMany = 5000;
    Mat x(kMany, 1);
    for (int i = 1; i <= kMany; ++i)
        x(i, 1) = 0.001 * i;
    set_nlr_model("a * exp(-b * t) + c", {"a", "b", "c"}, {"t"});
    nlr_begin_fit();
    const Vec a{4.0, 0.7, 1.0};
    (void)nlr_model_value(x, 1, a);  // resolves the names
    int one_by_one = 0;
    int in_columns = 0;
    nlr_model_points(
        x, 1, kMany, a, {{}, {2, 0.71}}, [&](int, const double*) { ++in_columns; }, [&](int) { ++one_by_one; });
    EXPECT_EQ(one_by_one, 0);
    EXPECT_EQ(in_columns, kMany);
}

}  // namespace
}  // namespace kes
