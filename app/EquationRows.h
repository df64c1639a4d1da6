#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace kes {

// The rows of the problem grids, split and built in one place, so that the variable analysis,
// the editors, the renames, the file writers and Solve all read a row the same way:
//   implicit      "f(" name ") = " expression
//   differential  "d(" name ")/d(" independent ") = " expression
//   explicit      name " = " expression

enum class EquationRowKind { Empty, Implicit, Differential, Explicit };

// "f(" first: implicit; "d(" first: differential (exact case); any other text that is not
// empty: explicit.
EquationRowKind equation_row_kind(const QString& row);

// The variable the row defines, blanks trimmed: for an implicit or differential row the text
// between its first "(" and its first ")" after it; for an explicit row the text before its
// first "=" (all of it when there is none). Empty for a row without ")" (only a hand-made file
// can bring one) and for an empty row.
QString defined_variable(const QString& row);

// The text before the row's first "=" (all of it when there is none), blanks trimmed, whatever
// the row's kind: "d(y)/d(t)" for a differential row.
QString left_hand_side(const QString& row);

// The text after the row's first "=", blanks trimmed; empty when there is no "=".
QString right_hand_side(const QString& row);

// The same three as views into the row, for callers that convert them straight on.
QStringView defined_variable_view(QStringView row);
QStringView left_hand_side_view(QStringView row);
QStringView right_hand_side_view(QStringView row);

// The independent variable of a differential row: the text between the "(" that follows the
// defined variable's ")" and the next ")", blanks trimmed; empty when the row has no such part.
QString independent_variable(const QString& row);

// The editors' refusal of a name that is no valid variable name.
QString variable_format_message(const QString& name);

// The syntax checker's refusal of an expression read without a variable table ("Syntax Error: "
// and the reason), or the parser's refusal of one longer than a parse tree holds; empty for an
// expression that reads well.
QString syntax_fault(const QString& expression);
// The syntax checker's refusal alone, whatever the expression's length: what tells a text for an
// expression from other text.
QString grammar_fault(const QString& expression);

// Why the row cannot be solved as written, in the words its editor would refuse it with: the
// syntax error of its expression (for an implicit row, implicit_value_fault), else the name it
// defines that is no variable name. Empty for a row that reads well.
QString equation_row_fault(const QString& row);

// ---- Values solved for 0 or minimised
//
// The value of an implicit equation is what the solver drives to 0, a target what a minimiser
// makes least. A comparison at the top of such a value (x^2 == 4, x < 3, p and q) is 1 where it
// holds and 0 elsewhere, so every point where it fails would pass for a root, and it has no
// minimum to find; "=" there stands for an equation, which the row itself already states. Inside
// the value a comparison is as valid as anywhere: (x > 1) * (x - 1)^2.

// Why the value of the implicit equation f(name) = expression cannot be solved as written, with
// the form to write: "=" at its top (f(x) = x^2 = 4: "write f(x) = x^2 - 4"), a syntax error (in
// syntax_fault's words), or a comparison at its top. Empty for a value that reads well.
QString implicit_value_fault(const QString& name, const QString& expression);

// The same on one status-bar line, naming the equation by its number: "Equation 1 is a
// comparison; write f(x) = x^2 - 4", or "Equation 1 holds '=' in its value; write ...". Empty
// unless the value is a comparison or holds "=" at its top.
QString implicit_value_panel(const QString& equation_number, const QString& name, const QString& expression);

// Why the value of the differential equation d(name)/d(independent) = expression cannot be
// solved as written, with the form to write: "=" at its top, where the whole equation was typed
// into the value (dy/dt = 2*y: "write d(y)/d(t) = 2*y"), or a rate compared with its value
// (dy/dt == 2*y, the form the syntax checker's "==" advice leads to); else a syntax error in
// syntax_fault's words. Another comparison is a valid value: a rate that switches. Empty for a
// value that reads well.
QString differential_value_fault(const QString& name, const QString& independent, const QString& expression);

// Why the value of the explicit equation name = expression cannot be solved as written: the whole
// equation typed into the value (name = 2, or name == 2, in the value of name), answered with the
// row to write; else a syntax error in syntax_fault's words, whose "==" advice fits a value that
// compares two others (a = b == 3 is 1 or 0).
QString explicit_value_fault(const QString& name, const QString& expression);

// The same for a target to minimise, whose form to write is the quantity itself, or the square
// of a difference where an equality was written. A syntax error is left to the caller's check.
QString target_value_fault(const QString& expression);

// Solve's (F5) refusal of a problem whose variables do not add up, in every problem window's
// words: the variables used but not defined ("The variable x is used but not defined.", "The
// variables x, y are ..."), those defined more than once, and a count that is short without
// either.
QString undefined_variables_refusal(const QStringList& names);
QString variables_defined_twice_refusal(const QStringList& names);
QString variable_count_refusal();

// ---- Start values: the initial guesses and initial values that Solve starts from

// The number a start value's text is, as the variable analyses check it and Solve reads it: the
// whole text one number (blanks around it allowed) within the range of numbers; a number too
// small to represent is 0. None for a word, a number with more after it, or a number beyond the
// range of numbers: Solve cannot start from such a text, and must not start from 0 instead.
std::optional<double> start_value_number(const QString& text);

// Why a text is no number Solve can read: "<abc> is not a valid number." or "<1e999> is beyond
// the range of numbers." (the text without blanks at its ends); a slip that explains the text (a
// decimal comma) follows after a blank, as number_slip_sentence words it.
QString number_fault(const QString& text);

// The refusal of a field that must hold a number (a search bound, an end of an interval, a value
// typed into a box): the sentence, then, when the field holds text that is no number Solve can
// read, number_fault of that text on a line of its own. A refusal for another reason (a number
// outside its limits, an empty field) is the sentence alone.
QString field_number_refusal(const QString& sentence, const QString& text);

// The refusal of a window's box that must hold a number, for every such box alike: the box's
// name (box_name, "Lower boundary guess for NLE") and " is empty." when it holds nothing but
// blanks, else field_number_refusal(sentence, text). The window then puts the focus in the box,
// its text selected (refuse_box_text).
QString box_number_refusal(const QString& box_name, const QString& sentence, const QString& text);

// The refusal of the start value of the variable name, in every problem window's words:
// "Initialization value for <x> must be a valid number.\r" and number_fault of the value, or
// "Initialization value for <x> is empty." for a value of blanks only.
QString initial_value_refusal(const QString& name, const QString& value_text);

// The same as the variable analyses and Solve (F5) say it, naming the equation by its number:
// "Error in Equation 2.\r" and initial_value_refusal.
QString equation_initial_value_refusal(const QString& equation_number, const QString& name,
                                       const QString& value_text);

// The same on one status-bar line, where it must be short: "Equation 2: the initial value <abc>
// is not a valid number." (what: "initial value", "initial guess").
QString equation_initial_value_panel(const QString& equation_number, const QString& what, const QString& value_text);

// The row each value line of a problem file (an initial guess or value, "name(0)=value") gives
// its value to: the row whose variable the line names, unless an earlier line naming it took it;
// else the row in the line's own place, or the first row still without a value when that one
// has its value. Named rows are given first, so a line never takes by place a row that a later
// line names. row_names are the rows' variables, line_names the names the lines give
// (empty where a line gives none); -1 for a line left over when every row has its value.
std::vector<int> rows_of_value_lines(const QStringList& row_names, const QStringList& line_names);

QString implicit_equation_row(const QString& name, const QString& expression);
QString differential_equation_row(const QString& name, const QString& independent, const QString& expression);
QString explicit_equation_row(const QString& name, const QString& expression);

}  // namespace kes
