#pragma once

#include <QString>

namespace kes {

// The file dialogs of the problem windows: problem files take the extension "kes", and Save As
// also offers the older 4.x layout.

// The Open dialog ("Kestrane (*.kes)", "Text (*.txt)", "All file (*.*)") proposing
// proposed_name; the chosen path, or the empty text when the user cancels.
QString choose_problem_file_to_open(const QString& proposed_name);

struct ProblemFileChoice {
    QString path;               // empty when the user cancelled
    bool older_layout = false;  // "Kestrane 4.x (*.kes)" was the chosen filter
};

// The Save As dialog, with the question before a file is replaced, proposing proposed_name.
ProblemFileChoice choose_problem_file_to_save(const QString& proposed_name);

}  // namespace kes
