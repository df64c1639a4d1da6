#include "app/ProblemWindow.h"

#include "app/basGeneral_Lib.h"
#include "app/frmMDIKestrane.h"
#include "numerics/NR_Hooks.h"
#include "platform/MsgBox.h"

namespace kes {

void show_problem_in_status_bar(const QString& title, const QString& path)
{
    frmMDIKestrane* main_window = frmMDIKestrane::instance();
    if (!main_window) return;
    main_window->set_status_panel(2, title.isEmpty() ? QStringLiteral("No Title ") : title);
    main_window->set_status_panel(1, path.isEmpty() ? QStringLiteral("No File  ") : file_title(path));
}

bool ask_before_dropping(bool saved, const QString& question, const std::function<bool()>& save)
{
    if (saved) return true;
    switch (msg_box(question, MsgIcon::Question, QLatin1String(kGuideTitle), MsgButtons::YesNoCancel)) {
    case MsgResult::Yes: return save();
    case MsgResult::No: return true;
    default: return false;
    }
}

}  // namespace kes
