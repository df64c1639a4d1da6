#pragma once

#include <QString>

#include <functional>

namespace kes {

// What every problem window does the same way with its problem's title, file and saved state.

// The main window's file and title panels for a problem: the title, or "No Title " when there is
// none; the file's name and a blank, or "No File  " when it has no file.
void show_problem_in_status_bar(const QString& title, const QString& path);

// The unsaved-changes question before a command that would drop the problem: question with Yes,
// No and Cancel ("Kestrane Guide", question icon), asked only when the problem is not saved.
// True when the command may go on: nothing to lose, No, or Yes and save() saved the problem. A
// cancelled or failed save keeps the work, and the command stops, as Cancel does.
bool ask_before_dropping(bool saved, const QString& question, const std::function<bool()>& save);

}  // namespace kes
