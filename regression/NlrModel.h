#pragma once

// The nonlinear model's text as the regression page sees it: which of its names are parameters and
// which are table columns, the checks of the model dialog and of a run. No window.

#include <QString>
#include <QStringList>

namespace kes {

class clsParse;

// The names of a model's right-hand side, each in order of first appearance.
struct ModelNames {
    QStringList params;      // names that are neither columns nor functions nor followed by "("
    QStringList indep_vars;  // names of numeric table columns the model uses
};

// Sorts the name tokens of the right-hand side: a built-in function name (exact letter case) is
// never a parameter, with or without "(" after it; a name among column_names is an independent
// variable; any other name is a parameter unless a "(" follows it (an unknown function).
ModelNames analyse_model(const QString& model, const QStringList& column_names);

// The names joined by ", ", or "unknown" when there are none (the summary labels of the page).
QString names_caption(const QStringList& names);

// The model dialog's check of its two fields: the message for the user, or "" when they are
// acceptable. The dependent name must not occur anywhere inside the model text (exact case, also
// inside a longer name), and the model must not be blank.
QString model_entry_problem(const QString& dep_var, const QString& model);

// The syntax check before a run: the text after the first "=" of the model line (all of it when it
// has none), with its variables not required to be defined. ok and error_message as the checker
// gives them.
void check_nlr_model_syntax(const QString& model_line, const clsParse& parser, QString& error_message, bool& ok);

}  // namespace kes
