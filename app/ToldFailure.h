#pragma once

#include <QString>

#include <exception>
#include <optional>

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
// That failure's text as the evaluation box shows the evaluator's own overflow ("Error 6:
// Overflow"), with what it means for the computation on a line of its own.
QString overflow_failure_text(const QString& meaning);

}  // namespace kes
