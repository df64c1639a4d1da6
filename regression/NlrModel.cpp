/*
 * Sorts the names of a model's right-hand side into parameters and independent variables by
 * walking the expression tokenizer's output, and checks the model text before the dialog accepts
 * it and before a run. Name sorting and the syntax check both use the expression parser's
 * routines; model_entry_problem works on the text alone.
 */
#include "regression/NlrModel.h"

#include <string>
#include <vector>

#include "expr/basParse.h"
#include "expr/clsParse.h"

namespace kes {

ModelNames analyse_model(const QString& model, const QStringList& column_names)
{
    ModelNames names;
    TokenList tokens;
    tokenize(model.toStdString(), tokens);
    // The token list is 1-based and runs to token_count after tokenize.
    for (int t = 1; t <= token_count; ++t) {
        const ParseToken& token = tokens[static_cast<std::size_t>(t)];
        // Function names are dropped before the column test, so a column spelled like a built-in
        // function is never an independent variable.
        if (token.token_type != kTokenName || is_function_name(token.text))
            continue;
        const QString name = QString::fromStdString(token.text);
        if (column_names.contains(name)) {
            if (!names.indep_vars.contains(name))
                names.indep_vars << name;
            continue;
        }
        // The t < token_count guard keeps the look-ahead inside the list; a name followed by "("
        // is taken as an unknown function, and contains() keeps only first appearances.
        const bool called = t < token_count && tokens[static_cast<std::size_t>(t + 1)].text == "(";
        if (!called && !names.params.contains(name))
            names.params << name;
    }
    return names;
}

QString names_caption(const QStringList& names)
{
    return names.isEmpty() ? QStringLiteral("unknown") : names.join(QStringLiteral(", "));
}

QString model_entry_problem(const QString& dep_var, const QString& model)
{
    // A case-sensitive substring test: dependent "y" rejects a model containing "ya".
    if (model.contains(dep_var))
        return QStringLiteral("Dependent variable can not be part of the model text (") + dep_var.trimmed() +
               QStringLiteral(").");
    if (model.trimmed().isEmpty())
        return QStringLiteral("No regression model was entered.");
    return {};
}

void check_nlr_model_syntax(const QString& model_line, const clsParse& parser, QString& error_message, bool& ok)
{
    // Only the first "=" splits, so "y = a = b" checks " a = b".
    const qsizetype equals = model_line.indexOf(u'=');
    const QString right_hand_side = equals < 0 ? model_line : model_line.mid(equals + 1);
    int var_count = 0;
    std::vector<std::string> var_names;
    std::string message;
    // var_count and var_names receive the checker's output but are not used here.
    ok = true;
    check_syntax(right_hand_side.toStdString(), var_count, var_names, ok, message, parser, false);
    error_message = QString::fromStdString(message);
}

}  // namespace kes
