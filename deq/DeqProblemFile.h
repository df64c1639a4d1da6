#pragma once

#include <QString>
#include <QStringList>

#include "platform/TextFile.h"

#include <optional>
#include <vector>

namespace kes {

// The differential equations problem file. Current layout, one item a line:
//   title, kProblemVersionMark (app/ProblemFiles.h), method digit
//   "d(" y ")/d(" t ") = " expression " #" comment      each differential equation
//   v " = " expression " #" comment                     each explicit equation
//   t "(0)=" initial value of t
//   y "(0)=" initial value of y                         each differential equation, same order
//   t "(f)=" final value of t
// The older 4.x layout has the title alone on line 1 and no " #" comment parts.

inline constexpr int kMaxDeqEquationsOfAKind = 200;

// A grid row as the writer takes it: equation, initial value ("n.a." for explicit rows), comment.
struct DeqGridRow {
    QString equation;
    QString initial_value;
    QString comment;
};

struct DeqProblemContent {
    QString title;  // written as "No Title " when empty
    int method = 0;
    std::vector<DeqGridRow> rows;
    QString indep_var;
    QString initial_value;
    QString final_value;
};

enum class DeqFileLayout { Current, Older4x };

// The file's lines (without line ends). Every row is looked at, also rows after an empty one:
// a row beginning "d(" is a differential equation, any other non-empty row explicit, each
// written once. Line breaks inside a text become blanks, so no text can split a line.
QStringList deq_problem_file_lines(const DeqProblemContent& problem, DeqFileLayout layout);

// One equation as read back.
struct DeqFileEquation {
    QString name;
    QString expression;
    QString comment;
    QString initial_value;  // differential equations only; empty when the file gives none
};

struct DeqFileProblem {
    QString title;
    std::optional<int> method;  // none when the title line has no marker or names no method
    std::vector<DeqFileEquation> differential;
    std::vector<DeqFileEquation> explicit_equations;
    // Absent when the file ends before the line that gives them.
    std::optional<QString> indep_var;
    std::optional<QString> initial_value;
    std::optional<QString> final_value;
    // Not empty when the file ends before the final value: what it holds of the lines that give
    // the interval and the initial values, as "it holds 2 of the 4 lines ..."; or when it stops
    // inside the final value (last_line_value_cut).
    QString ends_early;
};

// Reads a file's lines; the values after "=" are read without the blanks and tabs around them.
// A file that ends early gives what it had up to there, and says so in
// ends_early; so does one whose last line breaks off before its "=" (every line a save writes
// holds one), which is not read. False, with
// a description of the fault, for fewer than two lines, a differential line without ")", an
// explicit line without "=", more than 200 differential or explicit equations, more than 200
// initial values, or a line longer than kMaxRowLineLength. Whether the file is of this kind (second line beginning "d(") is the caller's
// question.
bool read_deq_problem(const TextFileLines& lines, DeqFileProblem& problem, QString& fault);

}  // namespace kes
