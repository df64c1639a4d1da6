// The textbook equations and systems of tests/fixtures/ordinary, solved by every method the window
// offers: their answers come from an independent source, so a change to a solver, a check or the
// range search that turns one of them from right to told or false shows here.

#include "tests/nle/nle_test_support.h"

#include "app/basMain_Kes.h"
#include "expr/RuntimeError.h"
#include "expr/clsParse.h"
#include "nle/NleSolve.h"
#include "numerics/NR_Hooks.h"
#include "numerics/NR_NLE.h"
#include "numerics/NR_Public.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>
#include <sstream>

namespace {

const char* const kMethodNames[] = {"fastnewt", "safenewt", "safebroydn", "constrained"};

// "equation | guess | lower | upper | roots in the range, comma-separated | tolerance"
struct OrdinaryEquation {
    QString equation;
    QString guess, lower, upper;
    std::vector<double> roots;
    double tolerance = 0;
};

// "problem NAME", "root X1 X2 ..." per known root, "row f(NAME) = EXPR" with its "guess", "end".
struct OrdinarySystem {
    QString name;
    std::vector<std::vector<double>> roots;
    std::vector<kes::NleRow> rows;
};

QStringList fixture_lines(const char* file)
{
    QFile in(QStringLiteral(KES_FIXTURES_DIR "/ordinary/") + QLatin1String(file));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList lines;
    QTextStream stream(&in);
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#')) lines << line;
    }
    return lines;
}

std::vector<OrdinaryEquation> ordinary_equations()
{
    std::vector<OrdinaryEquation> equations;
    for (const QString& line : fixture_lines("equations.txt")) {
        const QStringList fields = line.split(u'|');
        if (fields.size() != 6) continue;
        OrdinaryEquation e{fields[0].trimmed(), fields[1].trimmed(), fields[2].trimmed(), fields[3].trimmed(), {},
                           fields[5].trimmed().toDouble()};
        for (const QString& root : fields[4].split(u',')) e.roots.push_back(root.trimmed().toDouble());
        equations.push_back(e);
    }
    return equations;
}

std::vector<OrdinarySystem> ordinary_systems()
{
    std::vector<OrdinarySystem> systems;
    OrdinarySystem current;
    for (const QString& line : fixture_lines("systems.txt")) {
        const QString word = line.section(u' ', 0, 0);
        const QString rest = line.section(u' ', 1).trimmed();
        if (word == QLatin1String("problem")) {
            current = {rest, {}, {}};
        } else if (word == QLatin1String("root")) {
            std::vector<double> root;
            for (const QString& value : rest.split(u' ', Qt::SkipEmptyParts)) root.push_back(value.toDouble());
            current.roots.push_back(root);
        } else if (word == QLatin1String("row")) {
            current.rows.push_back({rest, {}, {}});
        } else if (word == QLatin1String("guess") && !current.rows.empty()) {
            current.rows.back().guess = rest;
        } else if (word == QLatin1String("end")) {
            systems.push_back(current);
        }
    }
    return systems;
}

// Within the file's tolerance of the root, relative to the root's size where it exceeds 1.
bool near_root(double value, double root, double tolerance)
{
    return std::fabs(value - root) <= tolerance * std::max(std::fabs(root), 1.0);
}

enum class Outcome { right, told, wrong };

// Outcomes counted per method, printed as one line each.
struct Tally {
    int counts[4][3] = {};

    void add(int method, Outcome outcome) { ++counts[method][static_cast<int>(outcome)]; }
    void print(const char* what, int methods) const
    {
        for (int method = 0; method < methods; ++method)
            std::cout << what << " by " << kMethodNames[method] << ": " << counts[method][0] << " right, "
                      << counts[method][1] << " told, " << counts[method][2] << " false\n";
    }
};

class NleOrdinaryProblems : public NleSolvingTest {};

// Every root in the range listed, once, and nothing else; or nothing listed, as the window then
// says.
TEST_F(NleOrdinaryProblems, EveryEquationByEveryMethodOverItsRange)
{
    const std::vector<OrdinaryEquation> equations = ordinary_equations();
    ASSERT_EQ(equations.size(), 52u);
    Tally tally;
    for (const OrdinaryEquation& e : equations) {
        for (int method = 0; method <= 2; ++method) {
            SCOPED_TRACE(e.equation.toStdString() + " by " + kMethodNames[method]);
            kes::NleSolveInput input;
            input.rows = {{QStringLiteral("f(x) = ") + e.equation, e.guess, {}}};
            input.method = method;
            input.method_text = QLatin1String(kMethodNames[method]);
            input.lower_text = e.lower;
            input.upper_text = e.upper;
            kes::nr_error_message.clear();
            const kes::NleSearchResult result = kes::nle_search(input, parser);
            ASSERT_TRUE(result.completed);
            std::vector<int> times_listed(e.roots.size());
            std::ostringstream listed;
            bool false_root = false;
            for (const kes::NleSearchResult::Root& root : result.roots) {
                listed << ' ' << root.value;
                bool matched = false;
                for (std::size_t k = 0; k < e.roots.size(); ++k) {
                    if (!near_root(root.value, e.roots[k], e.tolerance)) continue;
                    ++times_listed[k];
                    matched = true;
                }
                false_root = false_root || !matched;
            }
            const bool all_once = std::all_of(times_listed.begin(), times_listed.end(), [](int n) { return n == 1; });
            const Outcome outcome = result.roots.empty() ? Outcome::told
                                    : (all_once && !false_root) ? Outcome::right
                                                                : Outcome::wrong;
            tally.add(method, outcome);
            EXPECT_EQ(outcome, Outcome::right) << "listed:" << listed.str();
        }
    }
    tally.print("ordinary equations", 3);
}

// Where a system's run starts: from the guesses its file gives, or from every unknown at 0 (a new
// unknown's guess) or at 1.
enum class Start { own, zeros, ones };

// A system solved from a start: at one of its roots, or, where its method cannot reach one from
// there, told that it did not converge; never at a point that is no root shown as a solution.
// Runs listed as told are allowed to be (a method that gets better does not break the test); every
// other run must be right. From its own guesses Broyden's first Jacobian is singular at
// Sphere_plane_cyl's guess. From guesses of 0 or 1 the runs listed are told (a Jacobian singular at
// such a guess, a start on or beside a pole, or a path that leaves for a region without a root); a
// new unknown's guess of 0 must solve everything else.
void solve_ordinary_systems(kes::clsParse& parser, Start start, const std::set<std::string>& may_be_told,
                            const char* what)
{
    const std::vector<OrdinarySystem> systems = ordinary_systems();
    ASSERT_EQ(systems.size(), 24u);
    Tally tally;
    std::ostringstream told_runs;
    for (const OrdinarySystem& s : systems) {
        for (int method = 0; method <= 3; ++method) {
            const std::string run = s.name.toStdString() + '/' + kMethodNames[method];
            SCOPED_TRACE(run + " from " + what);
            kes::NleSolveInput input;
            input.rows = s.rows;
            if (start != Start::own)
                for (kes::NleRow& row : input.rows) row.guess = start == Start::zeros ? QStringLiteral("0") : QStringLiteral("1");
            input.method = method;
            input.method_text = QLatin1String(kMethodNames[method]);
            kes::nr_error_message.clear();
            kes::NleSystemResult result;
            try {
                result = kes::nle_system_solve(input, parser);
            } catch (const kes::RuntimeError&) {
                tally.add(method, Outcome::told);  // the method's own numerical error, told in its box
                told_runs << ' ' << run;
                EXPECT_TRUE(may_be_told.count(run)) << "told: " << kes::nr_error_message;
                continue;
            }
            if (!result.completed) {
                // The equations cannot be evaluated where the run went (at a start on a pole, say),
                // as its box has told.
                tally.add(method, Outcome::told);
                told_runs << ' ' << run;
                EXPECT_TRUE(may_be_told.count(run)) << "told: the equations could not be evaluated";
                continue;
            }
            std::ostringstream reached;
            bool at_a_root = false;
            for (const std::vector<double>& root : s.roots) {
                bool all = root.size() == result.implicit_rows.size();
                for (std::size_t k = 0; all && k < root.size(); ++k)
                    all = std::fabs(result.implicit_rows[k].value - root[k]) <= 1e-6 * std::fabs(root[k]) + 1e-10;
                at_a_root = at_a_root || all;
            }
            for (const kes::ImplicitValues& row : result.implicit_rows) reached << ' ' << row.value;
            const Outcome outcome = !result.converged ? Outcome::told : at_a_root ? Outcome::right : Outcome::wrong;
            tally.add(method, outcome);
            if (outcome == Outcome::told) told_runs << ' ' << run;
            if (!may_be_told.count(run)) {
                EXPECT_EQ(outcome, Outcome::right) << "reached:" << reached.str();
            }
            EXPECT_NE(outcome, Outcome::wrong) << "reached:" << reached.str();
        }
    }
    const std::string label = std::string("ordinary systems from ") + what;
    tally.print(label.c_str(), 4);
    std::cout << label << ", told:" << told_runs.str() << '\n';
}

TEST_F(NleOrdinaryProblems, EverySystemByEveryMethodFromItsGuesses)
{
    solve_ordinary_systems(parser, Start::own, {"Sphere_plane_cyl/safebroydn"}, "their guesses");
}

TEST_F(NleOrdinaryProblems, EverySystemByEveryMethodFromGuessesOfZero)
{
    const std::set<std::string> told_from_zeros = {
        "Circle_parabola/constrained", "Two_circles/constrained", "Product_sum/safebroydn",
        "Product_sum/constrained", "Two_link_arm/fastnewt", "Sym3_123/safebroydn", "Diode_circuit/fastnewt",
        "Diode_circuit/constrained", "MM_two_points/safebroydn", "Equilibrium_two_rxn/fastnewt",
        "Equilibrium_two_rxn/safenewt", "Ammonia_equil/fastnewt",
        "Ammonia_equil/safenewt", "Ammonia_equil/safebroydn", "Ammonia_equil/constrained",
        "Circle_parabola_3/constrained", "Two_cables_knot/safebroydn", "Ellipse_hyperbola/safebroydn",
        "Sphere_plane_cyl/fastnewt", "Sphere_plane_cyl/safenewt",
        "Sphere_plane_cyl/safebroydn", "Robot_2link_reach/fastnewt", "Steady_state_CSTR/fastnewt",
        "Steady_state_CSTR/safenewt", "Steady_state_CSTR/safebroydn", "Steady_state_CSTR/constrained"};
    solve_ordinary_systems(parser, Start::zeros, told_from_zeros, "guesses of 0");
}

TEST_F(NleOrdinaryProblems, EverySystemByEveryMethodFromGuessesOfOne)
{
    const std::set<std::string> told_from_ones = {
        "Product_sum/safebroydn", "Product_sum/constrained", "MM_two_points/fastnewt",
        "MM_two_points/safebroydn", "MM_two_points/constrained", "Equilibrium_two_rxn/fastnewt",
        "Equilibrium_two_rxn/safenewt", "Equilibrium_two_rxn/safebroydn", "Equilibrium_two_rxn/constrained",
        "Ammonia_equil/fastnewt", "Ammonia_equil/safenewt", "Ammonia_equil/safebroydn",
        "Ammonia_equil/constrained", "Sphere_plane_cyl/safebroydn"};
    solve_ordinary_systems(parser, Start::ones, told_from_ones, "guesses of 1");
}

}  // namespace
