#pragma once

#include <QString>
#include <QStringList>

#include "expr/clsParse.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace kes {

// A numerical method that cannot go on for a reason meant for the user (it ran out of
// iterations, met a singular matrix, found explicit equations that define one another) raises the
// numerical error 8888 through nrerror, with its message in nr_error_message. That is the
// method's told failure, not a fault of the program: the window's box says what stopped, gives the
// method's own message and what to try. Every window that runs a method builds its box with these.

// The method's own message when the failure is the numerical error (its description, which for
// nrerror is the message it stored in nr_error_message). Nothing for any other failure.
std::optional<QString> told_failure_message(const std::exception& failure);

// The box's text: "<what> stopped: <message>", then what to try on a line of its own when there is
// advice. `what` names the computation as the user chose it ("The safenewt method").
QString told_failure_text(const QString& what, const QString& message, const QString& advice = {});

// True for the ordering step's refusal of explicit equations that define one another, which ends
// a solve before any method runs.
bool is_circular_definition(const QString& message);
// What to do about it.
QString circular_definition_advice();

// "a larger iteration limit (" the place of the setting in the settings window ")".
QString larger_limit_advice(const QString& setting_key);

// True for an overflow (6) of checked arithmetic: in a method's own arithmetic it comes from the
// values of the user's equations, and is told as their evaluation failure.
bool is_overflow(const std::exception& failure);

// One equation of a problem, for telling where its evaluation failed: its row as the user reads
// it, the variable it gives a value to in the evaluation table (empty for none) and the
// expression evaluated.
struct EvaluatedEquation {
    QString row;
    std::string defined;
    std::string expression;
};

// An evaluation of the user's equations that went beyond the range of numbers (the evaluator's
// "Error 6: Overflow", or an overflow in a method's arithmetic), told where it happened, from the
// values `table` held then: the first of `equations`, taken in evaluation order with each value
// stored as it comes, that cannot be evaluated there, with the values of the variables it uses
// (after those of `first_names`); when every one can (a method's arithmetic on their values ran
// over), the values of `first_names` and of the variables the equations define, and the equation
// of the largest value with that value. Then what it means for the computation, on a line of its
// own.
QString overflow_failure_text(const QString& meaning, const clsParse& table,
                              const std::vector<EvaluatedEquation>& equations, const QStringList& first_names = {});

// table with the values its variables had when the evaluator recorded its failure (the run's
// evaluations go on after it, and move the values on).
clsParse table_at_evaluation_failure(const clsParse& table);

}  // namespace kes
