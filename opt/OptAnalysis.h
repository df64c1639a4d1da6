#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kes {

// One row of the optimization grid: its number (column 0), its text (column 1) and its comment
// (column 2). The text is a decision variable's initial guess, name "(0) = " value, or an
// explicit equation, name " = " expression.
struct OptGridRow {
    QString number;
    QString text;
    QString comment;
};

// The rows that make up the problem: every row whose text is not empty, in grid order. A row
// emptied in the middle ends nothing: the rows below it are still shown, so they still count.
std::vector<OptGridRow> opt_problem_rows(const std::vector<OptGridRow>& grid_rows);

// A row whose text without blanks, CRs, LFs and tabs contains "(0)=" initialises a decision
// variable; every other row is an explicit equation.
bool is_initialisation_row(const QString& text);

// The variable a row defines, as the analysis and Solve read it: for an initialisation the
// blank-free text before "(0)="; for an explicit equation the text before its first "=" without
// blanks at its ends. None for an explicit row without "=", which only a file or a paste can
// bring and which defines nothing.
std::optional<QString> opt_row_variable(const QString& text);

// One variable analysis of the problem, rebuilt from scratch after every change.
struct OptAnalysis {
    // False when an explicit right-hand side or the target failed its syntax check, or an
    // initial value is not a number; failure then holds the text to show and nothing else is
    // filled in.
    bool checked = false;
    QString failure;

    // Names in order of first appearance, each once.
    QStringList initialised;   // decision variables, by their rows
    QStringList explicit_names;  // explicit variables, by their rows
    QStringList target_names;  // what the target uses
    QStringList all_names;     // what the right-hand sides use and define, then the three above
    QStringList undefined;     // all_names that no row defines
    // What to write to make the problem one to minimise when every name is defined but no row
    // gives an initial value: the first explicit row with a number on its right, rewritten as
    // an initial value ("x(0) = -1.2"), or empty when there is none.
    QString initial_value_suggestion;
    bool complete = false;     // the green light: the problem can be solved
};

// The problem rows into the library's optimization tables: each initialisation row a decision
// variable with its initial value, each other row an explicit equation. Returns the initial
// values in table order, which the minimisers overwrite in the tables. An initial value that is
// not a number raises RuntimeError 13, an explicit row without "=" RuntimeError 5.
std::vector<double> fill_opt_tables(const std::vector<OptGridRow>& rows);

// What the window says of a problem without a decision variable, in its status bar and when
// asked to solve it: "No initial value: write it as x(0) = -1.2", or a general hint when no row
// can be rewritten so.
QString opt_missing_initial_value(const OptAnalysis& analysis);

// The analysis of the problem rows and the target as typed. The target is read as Solve
// compiles it: blanks at its ends aside, its inner blanks kept.
OptAnalysis analyse_opt_problem(const std::vector<OptGridRow>& rows, const QString& target);

// The window's status-bar panels 1 to 3 after an analysis that ran to its end. A problem whose
// names are all defined but that has no decision variable is not complete; panel 3 then says
// what is missing.
QString opt_status_panel(const OptAnalysis& analysis, int panel);

// The text "Show list of variables" shows, lines ended by CR LF.
QString opt_variables_summary(const OptAnalysis& analysis);

// The check of a text typed into column 1 of grid row edit_row before it is written. grid_rows
// are rows 1, 2, ... of the grid; the text's runs of blanks are already single. None when the
// text may be written; otherwise the message of the critical box that refuses it.
std::optional<QString> refuse_opt_equation(const QString& text, const std::vector<OptGridRow>& grid_rows,
                                           int edit_row);

// An initial value as check and Solve read it: the value without blanks when that is numeric
// text; none otherwise.
std::optional<double> opt_initial_value(const QString& value);

}  // namespace kes
