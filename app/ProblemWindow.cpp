#include "app/ProblemWindow.h"

#include "app/basGeneral_Lib.h"
#include "app/frmMDIKestrane.h"
#include "numerics/NR_Hooks.h"
#include "platform/Dialogs.h"
#include "platform/Grid.h"
#include "platform/MsgBox.h"
#include "platform/Twips.h"

#include <QStatusBar>

namespace kes {

namespace {

constexpr int kScrollBarAllowance = 260;  // twips

void set_main_panel(int panel, const QString& text)
{
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) main_window->set_status_panel(panel, text);
}

QString shown_title(const QString& title) { return title.isEmpty() ? QStringLiteral("No Title ") : title; }

}  // namespace

void show_problem_in_status_panels(const QString& title, const QString& path)
{
    set_main_panel(2, shown_title(title));
    set_main_panel(1, path.isEmpty() ? QStringLiteral("No File  ") : file_title(path));
}

bool may_drop_problem(bool saved, const QString& question, const std::function<bool()>& save)
{
    if (saved) return true;
    const MsgResult answer = msg_box(question, MsgIcon::Question, QLatin1String(kGuideTitle), MsgButtons::YesNoCancel);
    if (answer == MsgResult::Cancel) return false;
    return answer == MsgResult::No || save();
}

std::optional<QString> ask_problem_title(const QString& title)
{
    const frmMDIKestrane* main_window = frmMDIKestrane::instance();
    const QString shown = main_window ? main_window->status_panel(2) : shown_title(title);
    const QString answer = dialogs().input_box(QStringLiteral("Enter problem title."), QStringLiteral("Kestrane"), shown);
    if (answer.isEmpty()) return std::nullopt;
    set_main_panel(2, answer);
    return answer;
}

QString problem_file_to_open(bool use_given_name, const QString& path, const QString& current_path)
{
    if (use_given_name) return path;
    FileDialogRequest request;
    request.filter = kProblemFileFilter;
    request.default_ext = QStringLiteral("kes");
    request.file_name = current_path;
    const FileDialogResult chosen = dialogs().open_file(request);
    return chosen.cancelled ? QString() : chosen.path;
}

void lay_out_problem_grid(const QWidget& panel, const QStatusBar& status_bar, Grid& grid, int grid_top, int text_col,
                          QWidget& background)
{
    const int inner_width = pixels_to_twips(panel.width());
    const int bar_height = pixels_to_twips(status_bar.isVisible() ? status_bar.height() : 0);
    const int inner_height = pixels_to_twips(panel.height()) + bar_height;
    const int grid_height = positive_or(positive_or(inner_height - grid_top, 30) - bar_height, 0);
    grid.resize(twips_to_pixels(inner_width), twips_to_pixels(grid_height));
    int rest = inner_width - kScrollBarAllowance;
    for (int col = 0; col < grid.Cols(); ++col)
        if (col != text_col) rest -= grid.ColWidth(col);
    grid.setColWidth(text_col, positive_or(rest, 5));
    if (background.isVisibleTo(&panel))
        background.setGeometry(0, 0, twips_to_pixels(inner_width),
                               twips_to_pixels(positive_or(inner_height - bar_height - grid_height, 0)));
}

}  // namespace kes
