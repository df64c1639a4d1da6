#include "app/ProblemWindow.h"

#include "app/ComputationGuard.h"
#include "app/ProblemFiles.h"
#include "app/basGeneral_Lib.h"
#include "app/frmMDIKestrane.h"
#include "platform/Dialogs.h"
#include "platform/Grid.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>

namespace kes {

namespace {

constexpr int kScrollBarAllowance = 260;  // twips
constexpr int kCellPadding = 10;           // pixels around a cell's text

}  // namespace

ProblemWindow::ProblemWindow(QWidget* parent) : QMainWindow(parent) {}

QSize ProblemWindow::working_size() const
{
    const Grid* grid = findChild<Grid*>();
    if (!grid) return minimumSizeHint();
    return grid_working_size(*this, *grid, working_grid_columns());
}

bool ProblemWindow::may_drop_unsaved(const QString& question)
{
    return may_drop_unsaved_work(*this, {QStringLiteral("Problem"), document_title(), document_path()}, problem_saved_,
                                 question, [this] { return save_problem(); });
}

void ProblemWindow::closing_item_Click(int index)
{
    frmMDIKestrane* main_window = frmMDIKestrane::instance();
    if (index == kCloseItem) close();
    if (index == kCloseAllItem && main_window) main_window->close_all();
    if (index == kExitItem && main_window) main_window->close();
}

bool ProblemWindow::ask_before_closing() { return !computing_in(this) && Form_QueryUnload(); }

void ProblemWindow::closeEvent(QCloseEvent* event)
{
    if (!may_close()) {
        event->ignore();
        return;
    }
    event->accept();
    Form_Unload();
}

std::optional<QString> ask_problem_title(const QString& title)
{
    frmMDIKestrane* main_window = frmMDIKestrane::instance();
    const QString shown =
        main_window ? main_window->status_panel(2) : (title.isEmpty() ? QStringLiteral("No Title ") : title);
    const QString answer = dialogs().input_box(QStringLiteral("Enter problem title."), QStringLiteral("Kestrane"), shown);
    if (answer.isEmpty()) return std::nullopt;
    if (main_window) main_window->set_status_panel(2, answer);
    return answer;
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

int col_width_for_header(const Grid& grid, const QString& header, int layout_width)
{
    const int header_pixels = grid.fontMetrics().horizontalAdvance(header) + kCellPadding;
    return std::max(layout_width, pixels_to_twips(header_pixels, grid.logicalDpiX()));
}

int col_width_for_texts(const Grid& grid, int col, int layout_width)
{
    int widest = 0;
    for (int row = 0; row < grid.Rows(); ++row)
        widest = std::max(widest, grid.fontMetrics().horizontalAdvance(grid.TextMatrix(row, col)));
    return std::max(layout_width, pixels_to_twips(widest + kCellPadding, grid.logicalDpiX()));
}

QSize problem_grid_room(const Grid& grid, int text_col)
{
    constexpr int kShownRows = 10;
    const double dpi = grid.logicalDpiX();
    const int frames = 2 * grid.style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    int width = twips_to_pixels(kScrollBarAllowance, dpi) + frames;
    for (int col = 0; col < grid.Cols(); ++col)
        width += col == text_col ? twips_to_pixels(col_width_for_header(grid, grid.TextMatrix(0, col), 0), dpi)
                                 : twips_to_pixels(grid.ColWidth(col), dpi);
    int height = frames;
    for (int row = 0; row <= std::min(kShownRows, grid.Rows() - 1); ++row)
        height += twips_to_pixels(grid.RowHeight(row), grid.logicalDpiY());
    return {width, height};
}

int width_for_entries(const QComboBox& list, int layout_width)
{
    return std::max(layout_width, list.sizeHint().width());
}

}  // namespace kes
