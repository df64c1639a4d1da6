#include "app/ProblemFileDialogs.h"

#include "platform/Dialogs.h"

namespace kes {

namespace {

constexpr int kOlderLayoutFilter = 2;

}  // namespace

QString choose_problem_file_to_open(const QString& proposed_name)
{
    FileDialogRequest request;
    request.filter = QStringLiteral("Kestrane (*.kes)|*.kes|Text (*.txt)|*.txt|All file (*.*)|*.*");
    request.default_ext = QStringLiteral("kes");
    request.file_name = proposed_name;
    const FileDialogResult chosen = dialogs().open_file(request);
    return chosen.cancelled ? QString() : chosen.path;
}

ProblemFileChoice choose_problem_file_to_save(const QString& proposed_name)
{
    FileDialogRequest request;
    request.filter =
        QStringLiteral("Kestrane (*.kes)|*.kes|Kestrane 4.x (*.kes)|*.kes|Text (*.txt)|*.txt|All file (*.*)|*.*");
    request.default_ext = QStringLiteral("kes");
    request.file_name = proposed_name;
    request.overwrite_prompt = true;
    const FileDialogResult chosen = dialogs().save_file(request);
    if (chosen.cancelled) return {};
    return {chosen.path, chosen.filter_index == kOlderLayoutFilter};
}

}  // namespace kes
