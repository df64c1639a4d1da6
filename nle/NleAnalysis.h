#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kes {

// The variable analysis of a nonlinear problem: which variables its implicit equations define
// (the name inside "f(" ... ")"), which its explicit equations define (the name left of "="),
// which names its expressions use, which of those are defined nowhere and which are defined
// more than once. Names compare in exact letter case. It runs after every change, so it stays
// linear in the number of rows.

struct NleVariables {
    int implicit_count = 0;      // rows beginning with "f("
    int explicit_count = 0;      // the other rows that are not empty
    QStringList implicit_names;  // one per implicit row, in row order, also a refused one
    QStringList explicit_names;  // one per explicit row
    int distinct_implicit = 0;   // valid distinct names after the implicit rows
    int distinct_defined = 0;    // ... after the explicit rows too
    QStringList all_names;       // every valid distinct name: defined ones first, then used ones
    QStringList undefined;       // used names that no row defines, in order of first use
};

// Analyses the equation texts of grid rows 1, 2, ...: the rows are counted over all of them,
// and the first implicit_count + explicit_count rows are read.
NleVariables collect_nle_variables(const QStringList& equations);

// The names that more than one row defines (implicit names first, then explicit), each once,
// in the order they were first defined.
QStringList names_defined_twice(const NleVariables& variables);

// What the window shows of an analysis: its traffic light, its three status panels and the
// bound values, for the rows' equations and the texts of the two bound boxes.
struct NleAnalysis {
    NleVariables variables;
    bool solvable = false;  // the green light: the Solve command is offered
    // Without the green light: the first row that its editor would refuse, in the editor's words;
    // Solve shows it, since the light alone does not say why.
    QString row_fault;
    // Without the green light, for a problem that is not empty: why Solve cannot run, as a whole
    // sentence (row_fault when there is one, else the undefined or twice defined variables, the
    // search bounds, or the count of variables), so that Solve (F5) can say it: the status bar's
    // panel may be too narrow to show it whole.
    QString refusal;
    bool bounds_refused = false;  // refusal is the search range's own check, which the range search makes
    bool single = false;    // exactly one implicit equation: the range controls show
    QString panel1;
    QString panel2;
    QString panel3;
    // The bound values, only worked out for a single implicit equation.
    double lower = 0;
    double upper = 0;
};

// guesses are the guess cells of the same grid rows (missing ones count as empty).
NleAnalysis analyse_nle_problem(const QStringList& equations, const QString& lower_text, const QString& upper_text,
                                const QStringList& guesses = {});

// The number Solve starts an implicit equation from, read from its guess cell: an empty cell is
// 0; otherwise the text before a constraint suffix at its end ("p" or "ap", blanks before it
// allowed) must be a number within the range of numbers. None for any other text.
std::optional<double> nle_guess_value(const QString& guess);

// Why the search range of a single implicit equation cannot be searched, as the analysis and the
// range search say it: a bound that is no number (naming a bound that holds text), equal bounds,
// or bounds so far apart that the width of the range is beyond the range of numbers. Empty when
// the range can be searched; a lower bound above the upper one can. An empty bound is called
// empty. refused_box, when given, tells the box to correct: the bound refused, or the upper one
// for a range refused as a whole.
enum class NleBoundBox { lower, upper };
QString nle_bounds_refusal(const QString& lower_text, const QString& upper_text, NleBoundBox* refused_box = nullptr);

// The variable list as a rich-text body: the implicit, explicit and undefined names under
// their headings, then the warnings that apply.
QString nle_variable_list(const NleVariables& variables, const QString& lower_text, const QString& upper_text);

}  // namespace kes
