#include "app/ToldFailure.h"

#include "app/frmInitials.h"
#include "expr/RuntimeError.h"

namespace kes {

std::optional<QString> told_failure_message(const std::exception& failure)
{
    const auto* error = dynamic_cast<const RuntimeError*>(&failure);
    if (!error || error->number() != RuntimeError::kUserError) return std::nullopt;
    // nrerror raises its message as the description too; an 8888 raised elsewhere carries its text
    // only there, while nr_error_message may still hold an older run's.
    return QString::fromStdString(error->description());
}

QString told_failure_text(const QString& what, const QString& message, const QString& advice)
{
    QString text = what + QStringLiteral(" stopped: ") + message;
    if (!advice.isEmpty()) text += u'\r' + advice;
    return text;
}

bool is_circular_definition(const QString& message)
{
    return message.startsWith(QLatin1String("Circular definition of explicit variables not allowed."));
}

QString circular_definition_advice()
{
    return QStringLiteral("Define each explicit variable without using itself, directly or through the other "
                          "explicit equations.");
}

QString larger_limit_advice(const QString& setting_key)
{
    return QStringLiteral("a larger iteration limit (") + setup_place(setting_key) + u')';
}

bool is_overflow(const std::exception& failure)
{
    const auto* error = dynamic_cast<const RuntimeError*>(&failure);
    return error && error->number() == RuntimeError::kOverflow;
}

QString overflow_failure_text(const QString& meaning)
{
    return QStringLiteral("Error %1: ").arg(RuntimeError::kOverflow) +
           QLatin1String(RuntimeError::arithmetic_description(RuntimeError::kOverflow)) + u'\r' + meaning;
}

}  // namespace kes
