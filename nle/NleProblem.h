#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/TextFile.h"

#include <optional>
#include <vector>

namespace kes {

// A nonlinear problem as the problem grid holds it, and everything that reads or writes one
// without the window: the rows' names, the guesses' constraint suffixes, the problem file and
// the plain-text listing.

// One grid row: the equation ("f(" name ") = " expression, or name " = " expression), the
// initial guess ("n.a." for an explicit equation; a guess may end in a constraint suffix) and
// the comment.
struct NleRow {
    QString equation;
    QString guess;
    QString comment;
};

inline constexpr char kNotApplicable[] = "n.a.";

// ---- Rows

// An implicit equation begins with "f(" (exact case); every other row that is not empty is an
// explicit one.
bool is_implicit_row(const QString& equation);

// The variable the row defines, blanks trimmed: for an implicit row the text between "f(" and
// its first ")" (empty when there is none), for an explicit row the text before its first "="
// (all of it when there is none).
QString nle_defined_name(const QString& equation);

// The name of an implicit row as it stands between "f(" and its first ")", blanks kept. A row
// without ")" (only a hand-made file holds one) gives its text up to its first "=".
QString implicit_name_text(const QString& equation);

// ---- Numbers in guesses and bounds

// The number a guess or bound text begins with: blanks skipped, a constraint suffix or any
// other rest ignored; 0 when the text begins with no number or with one beyond a double.
double lenient_number(const QString& text);

// ---- Constraint suffixes (only the constrained solver reads them)

enum class Constraint { AnyValue = 0, Positive = 1, AlwaysPositive = 2 };

// "" for any value, " p" for positive, " ap" for always positive.
QString constraint_suffix(Constraint constraint);

// The constraint a guess cell's suffix asks for: a cell ending in " p" is positive, else one
// holding "ap" always positive, else any value.
Constraint constraint_of(const QString& guess);

// The guess without its suffix, blanks trimmed: the text before the first "ap", or else before
// the first "p"; a text holding neither ("n.a." among them) is returned as it is.
QString without_constraint_suffix(const QString& guess);

// ---- The problem file

enum class NleFileLayout {
    Current,  // title, marker and method; equations with " #" and their comments
    Older,    // the 4.x layout: the title alone; equations without comments
};

// What a problem file is written from.
struct NleProblemFile {
    QString title;  // written as it is
    int method = 1;
    std::vector<NleRow> rows;  // the grid's rows in order; empty rows are skipped
    QString lower_text;        // the bound boxes' texts, written as the numbers they are (an empty one as 0)
    QString upper_text;
};

// Why the problem cannot be written as it stands, in a sentence for the save's failure box: a
// search bound that holds text that is no number would be written as some other number. None
// when it can be written.
std::optional<QString> nle_problem_not_writable(const NleProblemFile& problem);

// The file's bytes: the implicit rows, then the explicit ones, then one range line for a single
// implicit equation or one guess line per implicit row; every line ends in CR LF, and a line
// break inside a text is written as a blank.
QByteArray nle_file_bytes(const NleProblemFile& problem, NleFileLayout layout);

// Whether a file whose second line this is holds a nonlinear problem: the line begins with
// "f(" and holds "=", or its text before its first "=" is a variable name.
bool is_nle_problem_line(const QString& second_line);

// What reading a problem file found. rows holds the equation rows in file order, each implicit
// row with the guess its guess line gave ("" without one), each explicit row with "n.a.".
struct NleFileContent {
    QString title;
    std::optional<int> method;  // 0 to 3 when the first line names one
    std::vector<NleRow> rows;
    bool has_range = false;  // a range line gave the bounds below
    double lower = 0;
    double upper = 0;
    QString lower_text;  // what the bound boxes show
    QString upper_text;
    // Not empty when the file ends before the guesses (or the search range) of its implicit
    // rows, its last line breaks off before its "=" (every line a save writes below the title
    // holds one), or the file stops inside its last value (last_line_value_cut): what it gives of
    // them, as "it gives the initial guesses of 1 of its 2 nonlinear equations".
    QString ends_early;
    // Not empty when the file is refused: a line longer than a row of a problem may be.
    QString fault;
};

// Reads the lines of a problem file (the first line the title). Lines that are empty or hold
// only blanks are skipped; a line is split into equation and comment at its first "#"; a guess
// is read without the blanks and tabs around it. Only the lines up to the last guess (or the
// range line) are taken.
NleFileContent read_nle_file(const TextFileLines& lines);

// ---- The listing put on the clipboard

// The problem as plain text: heading, title, file, each listed row with its numeric guess and
// its comment, then the numeric bounds; lines joined by CR LF, none after the last. rows are
// the grid's rows from row 1; the listing stops before the first whose guess is blank.
QString nle_problem_listing(const QString& title, const QString& path, const std::vector<NleRow>& rows,
                            const QString& lower_text, const QString& upper_text);

}  // namespace kes
