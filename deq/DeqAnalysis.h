#pragma once

#include <QString>
#include <QStringList>

#include "deq/DeqRun.h"

#include <optional>

namespace kes {

// What the variable analysis of a differential equations problem reads: the equation column of
// the grid's rows 1, 2, ... and the three boxes of the independent variable, as typed.
struct DeqProblemText {
    QStringList rows;
    QString indep_var;
    QString initial_value;
    QString final_value;
    QStringList values;  // the initial-value column of the rows; missing ones count as empty
};

// One analysis, rebuilt from scratch at every change. Only the rows up to the first empty one
// take part; a row beginning "d(" is a differential row, any other non-empty row explicit.
struct DeqAnalysis {
    int differential_count = 0;
    int explicit_count = 0;
    QStringList differential_names;  // in row order, repeats included
    QStringList explicit_names;
    QStringList undefined_names;         // used, defined by no row and not the independent variable
    QStringList multiply_defined_names;  // each once, in the order of first definition
    int distinct_differential = 0;  // valid, distinct differential names
    int distinct_explicit = 0;      // valid explicit names new to the variable table
    int total = 0;                  // valid distinct names, the independent variable included
    bool interval_good = false;
    bool solvable = false;          // the green light
    QString panel3;                 // the one message of the status bar's third panel
    // Without the green light: the first row that its editor would refuse, in the editor's words;
    // Solve shows it, since the light alone does not say why.
    QString row_fault;
    // The first differential row's initial value that Solve cannot read, naming its equation and
    // the value; empty when every one reads.
    QString value_fault;
    QString value_fault_panel;  // the same on the status bar's one line
    // Without the green light: why Solve cannot run (for an empty problem, that no equation is
    // there), as a whole
    // sentence (row_fault when there is one, else the undefined or twice defined variables, the
    // independent variable's and interval's fields, or the count of variables), so that Solve
    // (F5) can say it: the status bar's panel may be too narrow to show it whole, and says
    // nothing of some of these.
    QString refusal;
    // The run says it too: the undefined variables (its syntax check) and the fields' check,
    // which come after the run is counted.
    bool run_says_it = false;
    // The interval box the refusal is about (a final value not above the initial one), where
    // Solve puts the focus to correct it; none for a refusal of the rows.
    DeqField refused_field = DeqField::none;
};

DeqAnalysis analyse_deq_problem(const DeqProblemText& problem);

// The number a differential row's initial-value cell gives Solve: 0 for an empty cell or "n.a."
// (the mark of an explicit row, which a row changed into a differential one keeps), otherwise
// the number the whole text is, within the range of numbers. None for any other text.
std::optional<double> deq_initial_value(const QString& cell);

// The analysis written out as a rich-text body (no header, no closing) for the message window.
// User text in it is escaped.
QString deq_variable_listing(const DeqProblemText& problem, const DeqAnalysis& analysis);

}  // namespace kes
