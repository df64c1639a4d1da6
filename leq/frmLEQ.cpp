/*
 * An MDI child window in which the user edits a system of n linear equations in a grid, solves it,
 * and opens or saves it as a problem file. The grid has a header row of unknowns' names, a fixed
 * column of row numbers, n coefficient columns and a last "beta" column for the constants, and
 * cmbNumEq resizes it through init_grids. The handlers share problem_path_, problem_title_ and
 * problem_saved_: edits set problem_saved_ false, while opening, saving, clearing and loading the
 * sample set it true. They also share var_names_, which redim_var_names rebuilds from the header
 * row. Solve first refuses empty and non-numeric cells, then factors the matrix with scaled_lu and
 * shows a report built by leq_report_body. Opening reads and checks the whole file with
 * read_leq_file before the grid changes.
 */
#include "leq/frmLEQ.h"

#include "app/BoxRefusal.h"
#include "app/ChildActivation.h"
#include "app/ChildShortcuts.h"
#include "app/ComputationGuard.h"
#include "app/NumberCellKeys.h"
#include "app/ProblemFiles.h"
#include "app/SolutionCounters.h"
#include "app/WindowKinds.h"
#include "app/basGeneral_Lib.h"
#include "app/basGridHelpers.h"
#include "app/basMain_Kes.h"
#include "app/basReport.h"
#include "app/basSettings.h"
#include "app/frmAbout.h"
#include "app/frmMDIKestrane.h"
#include "app/frmSolution.h"
#include "expr/RandomSequence.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "numerics/NR_Hooks.h"
#include "numerics/NR_Matrix.h"
#include "platform/BusyCursor.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Grid.h"
#include "platform/Help.h"
#include "platform/MsgBox.h"
#include "platform/TextPrinter.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace kes {

namespace {

// The number of equations the window opens with.
constexpr int kDefaultEquations = 5;
// All widths are in twips. kCellWidth is the least width col_width_for_texts gives a value column.
constexpr int kRowNumberWidth = 360;  // twips
constexpr int kCellWidth = 900;
constexpr int kLeastGridHeight = 10;

// File menu indexes.
constexpr int kOpen = 0, kSave = 1, kSaveAs = 2, kPrint = 4, kPrintSeparator = 5, kFirstRecent = 9;
// Edit menu indexes (mnuEditItem).
constexpr int kEnterTitle = 5, kFillZeros = 6, kVariableName = 7;
// Program menu indexes.
constexpr int kSolve = 1, kClear = 2;
// Help menu indexes.
constexpr int kContents = 0, kSampleProblem = 1, kAbout = 2;

// A RuntimeError gives its own description, and any other exception its what() read as UTF-8.
QString failure_text(const std::exception& failure)
{
    if (const auto* error = dynamic_cast<const RuntimeError*>(&failure))
        return QString::fromStdString(error->description());
    return QString::fromUtf8(failure.what());
}

// A number drawn in single precision as general text of at most seven significant digits.
QString single_precision_text(float value)
{
    // Widening a float to double shows digits the float never held (0.1f becomes
    // 0.100000001490116...). Going through seven significant digits first keeps only the float's
    // own digits, so 0.1f gives 0.1.
    return number_text(QString::number(static_cast<double>(value), 'g', 7).toDouble());
}

// The background band over the grid: a light wash with faint squares, like squared paper.
QPixmap background_picture()
{
    // A small fixed image; Image1 scales its contents, so Form_Resize can stretch it over the
    // band.
    QImage image(480, 96, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient wash(0, 0, image.width(), image.height());
    wash.setColorAt(0, QColor(232, 240, 252));
    wash.setColorAt(1, QColor(210, 224, 246));
    painter.fillRect(image.rect(), wash);
    painter.setPen(QColor(190, 208, 238));
    // A faint line every 16 pixels across and down makes the squares.
    for (int x = 0; x < image.width(); x += 16) painter.drawLine(x, 0, x, image.height());
    for (int y = 0; y < image.height(); y += 16) painter.drawLine(0, y, image.width(), y);
    return QPixmap::fromImage(image);
}

}  // namespace

frmLEQ::frmLEQ(QWidget* parent)
    : ProblemWindow(parent),
      cmbNumEq(new QComboBox),
      Label1{new QLabel(QStringLiteral("Number of linear equations")),
             new QLabel(QStringLiteral("Matrix of Coefficients and beta vector of constants"))},
      cmdRun(new QToolButton),
      grdMatrix(new Grid),
      Image1(new QLabel),
      mnuFile(menuBar()->addMenu(QStringLiteral("&File"))),
      mnuEdit(menuBar()->addMenu(QStringLiteral("&Edit"))),
      mnuSolution(menuBar()->addMenu(QStringLiteral("&Program"))),
      mnuWindow(menuBar()->addMenu(QStringLiteral("&Window"))),
      mnuHelp(menuBar()->addMenu(QStringLiteral("&Help"))),
      recent_files_(QStringLiteral("\\files_leq"), file_items_, kFirstRecent, RecentFilesMenu::OnceFull::Freeze)
{
    setAttribute(Qt::WA_DeleteOnClose);
    menuBar()->setNativeMenuBar(false);  // the menus belong to this window, not the desktop's bar
    build_controls();
    build_menus();
    // Form_Load runs last because it fills cmbNumEq and lays out the grid, so every control and
    // menu must already exist.
    give_own_shortcuts_priority(this);
    on_window_activation(this, [this] { Form_Activate(); });
    Form_Load();
}

QSize frmLEQ::sizeHint() const { return {twips_to_pixels(9000), twips_to_pixels(6600)}; }

void frmLEQ::build_controls()
{
    auto* client = new QWidget;
    setCentralWidget(client);
    // The filter lets the central widget's resizes reach Form_Resize through eventFilter.
    client->installEventFilter(this);

    Image1->setParent(client);
    Image1->setPixmap(background_picture());
    Image1->setScaledContents(true);

    // The band above the grid: the number of equations and the Solve button, then the grid's
    // caption. The grid and the picture are placed by Form_Resize.
    auto* band = new QWidget(client);
    // Form_Resize finds the band by this name.
    band->setObjectName(QStringLiteral("band"));
    auto* rows = new QVBoxLayout(band);
    rows->setContentsMargins(twips_to_pixels(120), twips_to_pixels(90), twips_to_pixels(120), twips_to_pixels(60));
    rows->setSpacing(twips_to_pixels(90));
    auto* first = new QHBoxLayout;
    first->addWidget(Label1[0]);
    first->addWidget(cmbNumEq);
    first->addSpacing(twips_to_pixels(240));
    first->addWidget(cmdRun);
    first->addStretch(1);
    rows->addLayout(first);
    rows->addWidget(Label1[1]);

    // The number of equations can come only from the list.
    cmbNumEq->setEditable(false);
    cmbNumEq->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cmdRun->setIcon(frmMDIKestrane::imlToolbar(QStringLiteral("leq")));
    cmdRun->setIconSize(QSize(twips_to_pixels(360), twips_to_pixels(360)));
    cmdRun->setToolTip(QStringLiteral("Solve it ..."));
    cmdRun->setAutoRaise(true);
    connect(cmdRun, &QToolButton::clicked, this, &frmLEQ::cmdRun_Click);

    grdMatrix->setParent(client);
    grdMatrix->setFixedRows(1);
    grdMatrix->setFixedCols(1);
    connect(grdMatrix, &Grid::KeyPress, this, &frmLEQ::grdMatrix_KeyPress);
    connect(grdMatrix, &Grid::KeyDown, this, &frmLEQ::grdMatrix_KeyDown);
    connect(grdMatrix, &Grid::MouseUp, this, &frmLEQ::grdMatrix_MouseUp);
    // The combo's signal is wired here, and Form_Load blocks it while it refills the list.
    connect(cmbNumEq, &QComboBox::currentIndexChanged, this, &frmLEQ::cmbNumEq_Click);
}

void frmLEQ::build_menus()
{
    // Each item's click passes its own index to the one handler.
    const auto file = [this](int index) { mnuFileItem_Click(index); };
    add_menu_item(this, mnuFile, file_items_, kOpen, QStringLiteral("&Open"), file, QKeySequence(Qt::CTRL | Qt::Key_O));
    add_menu_item(this, mnuFile, file_items_, kSave, QStringLiteral("&Save"), file, QKeySequence(Qt::CTRL | Qt::Key_S));
    add_menu_item(this, mnuFile, file_items_, kSaveAs, QStringLiteral("Save &As..."), file);
    // Index 3 is the separator between Save As and Print.
    add_menu_separator(mnuFile, file_items_, 3);
    // Printing is built but not offered: nothing in the window shows these two items.
    add_menu_item(this, mnuFile, file_items_, kPrint, QStringLiteral("&Print"), file,
                  QKeySequence(Qt::CTRL | Qt::Key_P))
        ->setVisible(false);
    add_menu_separator(mnuFile, file_items_, kPrintSeparator);
    file_items_[kPrintSeparator]->setVisible(false);
    add_menu_item(this, mnuFile, file_items_, kCloseItem, QStringLiteral("&Close"), file);
    add_menu_item(this, mnuFile, file_items_, kCloseAllItem, QStringLiteral("Close All"), file);
    add_menu_separator(mnuFile, file_items_, 8);
    // The recent-file items stay hidden until recent_files_ shows them. Their indexes run from
    // kFirstRecent up, and the separator after them sits at kFirstRecent + kMaxEntries.
    for (int k = 0; k < RecentFilesMenu::kMaxEntries; ++k)
        add_menu_item(this, mnuFile, file_items_, kFirstRecent + k, QString(), file)->setVisible(false);
    add_menu_separator(mnuFile, file_items_, kFirstRecent + RecentFilesMenu::kMaxEntries);
    file_items_[kFirstRecent + RecentFilesMenu::kMaxEntries]->setVisible(false);
    add_menu_item(this, mnuFile, file_items_, kExitItem, QStringLiteral("E&xit"), file);
    connect(mnuFile, &QMenu::aboutToShow, this, &frmLEQ::mnuFile_Click);

    const auto matrix = [this](int index) { mnuEditCoeffMatrixItem_Click(index); };
    // edit_matrix_items_ holds indexes 0 to 3 (Cut, Copy, Paste, Clear).
    // mnuEditCoeffMatrixItem_Click hands these straight to grid_clipboard as its index.
    add_menu_item(this, mnuEdit, edit_matrix_items_, 0, QStringLiteral("Cu&t"), matrix,
                  QKeySequence(Qt::CTRL | Qt::Key_X));
    add_menu_item(this, mnuEdit, edit_matrix_items_, 1, QStringLiteral("&Copy"), matrix,
                  QKeySequence(Qt::CTRL | Qt::Key_C));
    add_menu_item(this, mnuEdit, edit_matrix_items_, 2, QStringLiteral("&Paste"), matrix,
                  QKeySequence(Qt::CTRL | Qt::Key_V));
    add_menu_item(this, mnuEdit, edit_matrix_items_, 3, QStringLiteral("C&lear"), matrix);
    const auto edit = [this](int index) { mnuEditItem_Click(index); };
    // edit_items_ is a separate list, so its indexes start after the clipboard items at 2.
    add_menu_separator(mnuEdit, edit_items_, 2);
    add_menu_item(this, mnuEdit, edit_items_, kEnterTitle, QStringLiteral("Enter Problem Title..."), edit);
    add_menu_item(this, mnuEdit, edit_items_, kFillZeros, QStringLiteral("Fill All Empty Cells With Zeros"), edit);
    add_menu_item(this, mnuEdit, edit_items_, kVariableName, QStringLiteral("&Variable Name..."), edit);
    connect(mnuEdit, &QMenu::aboutToShow, this, &frmLEQ::mnuEdit_Click);

    const auto solution = [this](int index) { mnuSolutionItem_Click(index); };
    add_menu_item(this, mnuSolution, solution_items_, kSolve, QStringLiteral("Solve"), solution,
                  QKeySequence(Qt::Key_F5));
    add_menu_item(this, mnuSolution, solution_items_, kClear, QStringLiteral("Clear"), solution);

    add_window_menu_items(this, mnuWindow, window_items_, [this](int index) { mnuWindowItem_Click(index); });

    const auto help = [this](int index) { mnuHelpItem_Click(index); };
    add_menu_item(this, mnuHelp, help_items_, kContents, QStringLiteral("&Contents"), help, QKeySequence(Qt::Key_F3));
    add_menu_item(this, mnuHelp, help_items_, kSampleProblem, QStringLiteral("&Sample Problem"), help,
                  QKeySequence(Qt::Key_F2));
    add_menu_item(this, mnuHelp, help_items_, kAbout, QStringLiteral("&About..."), help);
}

// Each accessor looks up an action by its index in its menu's list.
QAction* frmLEQ::mnuFileItem(int index) const { return menu_item(file_items_, index); }
QAction* frmLEQ::mnuEditCoeffMatrixItem(int index) const { return menu_item(edit_matrix_items_, index); }
QAction* frmLEQ::mnuEditItem(int index) const { return menu_item(edit_items_, index); }
QAction* frmLEQ::mnuSolutionItem(int index) const { return menu_item(solution_items_, index); }
QAction* frmLEQ::mnuWindowItem(int index) const { return menu_item(window_items_, index); }
QAction* frmLEQ::mnuHelpItem(int index) const { return menu_item(help_items_, index); }

// ---- Loading, activation, closing, layout

void frmLEQ::Form_Load()
{
    setWindowTitle(QStringLiteral("Linear Equations Solver"));
    problem_path_.clear();
    problem_saved_ = true;
    problem_title_.clear();
    init_grids(kDefaultEquations);
    {
        // With signals blocked, refilling the list runs no cmbNumEq_Click. Setting the index to -1
        // makes the next setCurrentIndex a real change that does fire.
        const QSignalBlocker quiet(cmbNumEq);
        cmbNumEq->clear();
        // Each entry is n with a leading blank. cmbNumEq_Click reads it back with leading_number,
        // and an entry's index is n - kMinEquations.
        for (int n = kMinEquations; n <= kMaxEquations; ++n) cmbNumEq->addItem(u' ' + number_text(n));
        cmbNumEq->setCurrentIndex(-1);
    }
    // The grid already has five equations from init_grids, so cmbNumEq_Click sees no change in
    // count and leaves problem_saved_ true.
    cmbNumEq->setCurrentIndex(kDefaultEquations - kMinEquations);  // lays the grid out again
    recent_files_.load();
    // The background band is shown only when the general setting asks for it.
    Image1->setVisible(variant_to_bool(
        setting_value(QStringLiteral("general_show_background_pictures"))));
    Form_Resize();
}

void frmLEQ::Form_Activate() { update_status_panels(); }

bool frmLEQ::Form_QueryUnload()
{
    return may_drop_unsaved(QStringLiteral("LEQ Problem not saved. Do you want to save it before closing ?"));
}

// The path and title are cleared first so the status panels stop showing this problem.
void frmLEQ::Form_Unload()
{
    problem_path_.clear();
    problem_title_.clear();
    update_status_panels();
}

bool frmLEQ::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize) Form_Resize();
    // The event is passed on after the layout, so the widget still handles its own resize.
    return QMainWindow::eventFilter(watched, event);
}

void frmLEQ::Form_Resize()
{
    QWidget* client = centralWidget();
    auto* band = client->findChild<QWidget*>(QStringLiteral("band"));
    const int width = client->width();
    const int height = client->height();
    // The grid starts below the band's preferred height and takes the rest. For example, a client
    // 400 pixels high with an 80-pixel band gives a grid 320 pixels high. The height goes through
    // twips so that positive_or can apply kLeastGridHeight.
    const int grid_top = band->sizeHint().height();
    band->setGeometry(0, 0, width, grid_top);
    grdMatrix->setGeometry(0, grid_top, width,
                           twips_to_pixels(positive_or(pixels_to_twips(height - grid_top), kLeastGridHeight)));
    // The picture covers the part of the client above the grid, behind the band.
    if (!Image1->isHidden())
        Image1->setGeometry(0, 0, width, positive_or(height - grdMatrix->height(), 0));
    // It is lowered even while hidden, so it stays under the band when the setting shows it later.
    Image1->lower();
}

// ---- Grid and names

int frmLEQ::equation_count() const { return grdMatrix->Rows() - 1; }

void frmLEQ::init_grids(int n)
{
    Grid& grid = *grdMatrix;
    // One header row plus n equation rows; the columns are row numbers, n coefficients and beta.
    grid.setRows(n + 1);
    grid.setCols(n + 2);
    grid.setColWidth(0, kRowNumberWidth);
    for (int c = 1; c <= n + 1; ++c) grid.setColAlignment(c, GridAlign::LeftCenter);
    for (int i = 1; i <= n; ++i) {
        grid.setTextMatrix(i, 0, number_text(i));
        const QString header = grid.TextMatrix(0, i);
        // Only an empty or "beta" header is renamed. When the grid grows from 3 to 4, column 4 was
        // "beta" and becomes "x4", while names given to the kept columns survive.
        if (header == QLatin1String("beta") || header.isEmpty()) grid.setTextMatrix(0, i, u'x' + number_text(i));
    }
    // When the grid shrinks, the new last column is headed "beta" whatever name it had before.
    grid.setTextMatrix(0, n + 1, QStringLiteral("beta"));
    grid.setColAlignment(0, GridAlign::CenterCenter);

    // The header row centred and set on the bottom of its cells.
    grid.setRow(0);
    grid.setCol(0);
    grid.setRowSel(0);
    grid.setColSel(n + 1);
    grid.setFillStyle(GridFillStyle::Repeat);
    grid.setCellAlignment(GridAlign::CenterBottom);
    grid.setFillStyle(GridFillStyle::Single);
    grid.setRow(1);
    grid.setCol(1);
    // The names follow the new header row, and the columns are fitted to their texts.
    redim_var_names();
    fit_columns_to_texts();
}

void frmLEQ::redim_var_names()
{
    const int n = equation_count();
    var_names_.clear();
    for (int i = 1; i <= n; ++i) var_names_ << grdMatrix->TextMatrix(0, i);
    // The trailing empty entry makes leq_file_bytes' join end with a comma after the last name, as
    // in "x1,x2,".
    var_names_ << QString();
}

void frmLEQ::clean_grid()
{
    const int n = equation_count();
    for (int c = 1; c <= n + 1; ++c) {
        // Headers go back to x1..xn, the beta header is left as it is, and every value cell, beta
        // included, is emptied.
        if (c <= n) grdMatrix->setTextMatrix(0, c, u'x' + number_text(c));
        for (int r = 1; r <= n; ++r) grdMatrix->setTextMatrix(r, c, QString());
    }
    redim_var_names();
}

QString frmLEQ::shown_title() const
{
    return problem_title_.isEmpty() ? QStringLiteral("No Title ") : problem_title_;
}

void frmLEQ::update_status_panels() { show_problem_panels(problem_title_, problem_path_); }

LeqSystemText frmLEQ::system_text() const
{
    const int n = equation_count();
    LeqSystemText system;
    // After a file is opened, var_names_ holds its names line as read, which can have more entries
    // than the grid has columns.
    system.var_names = var_names_;
    for (int j = 1; j <= n; ++j) system.names << grdMatrix->TextMatrix(0, j);
    for (int i = 1; i <= n; ++i) {
        QStringList row;
        for (int j = 1; j <= n + 1; ++j) row << grdMatrix->TextMatrix(i, j);
        system.rows.push_back(row);
    }
    return system;
}

void frmLEQ::cmbNumEq_Click()
{
    // An empty selection (index -1) reads as less than the minimum and is ignored.
    const int n = static_cast<int>(leading_number(cmbNumEq->currentText()));
    if (n < kMinEquations) return;
    // Another number of equations is another problem for the file (its size and its cells).
    if (n != equation_count()) problem_saved_ = false;
    init_grids(n);
}

void frmLEQ::grdMatrix_KeyPress(int& key_ascii)
{
    const int col = grdMatrix->Col();
    // Only a key that matrix_typing_ accepts marks the problem changed and refits the column it
    // was typed in.
    if (!matrix_typing_.type(key_ascii)) return;
    problem_saved_ = false;
    grdMatrix->setColWidth(col, col_width_for_texts(*grdMatrix, col, kCellWidth));
}

void frmLEQ::grdMatrix_KeyDown(int& key_code, int shift)
{
    // Delete empties the selected cells, as the Edit menu's Clear does.
    if (key_code == 46 && shift == 0) mnuEditCoeffMatrixItem_Click(3);
}

void frmLEQ::grdMatrix_MouseUp(int button, int /*shift*/, int x, int y)
{
    // On release of button 2, the Edit menu pops up where the pointer is.
    if (button == 2) mnuEdit->popup(grdMatrix->mapToGlobal(QPoint(x, y)));
}

// ---- Edit and Window menus

void frmLEQ::mnuEdit_Click()
{
    const int col = grdMatrix->Col();
    // Renaming is offered only when one column is selected and it is not the beta column.
    edit_items_.at(kVariableName)->setEnabled(col != equation_count() + 1 && grdMatrix->ColSel() == col);
}

void frmLEQ::mnuEditCoeffMatrixItem_Click(int index)
{
    // A refused paste, or a cut or clear of empty cells, leaves the problem as it was.
    if (!changes_grid(*grdMatrix, [&] { grid_clipboard(*grdMatrix, index); })) return;
    problem_saved_ = false;
    fit_columns_to_texts();
    // A matrix copied from a text editor as comma separated lines is kept as pasted (Solve names
    // its cells), and told at once why it went into one column.
    constexpr int kPaste = 2;
    // The note about tabs comes only after a paste that actually changed the grid.
    if (index == kPaste)
        if (const QString note = tabs_separate_columns_note(PastedBlock(clipboard().text())); !note.isEmpty())
            guide_message(note, MsgIcon::Exclamation);
}

void frmLEQ::mnuEditItem_Click(int index)
{
    switch (index) {
    case kEnterTitle: enter_problem_title(); break;
    case kFillZeros: fill_empty_cells_with_zeros(); break;
    case kVariableName: rename_variable(); break;
    default: break;
    }
}

void frmLEQ::enter_problem_title()
{
    // The box starts with the shown title, so an untitled problem offers "No Title ". An empty
    // answer leaves the title as it was.
    const QString title =
        dialogs().input_box(QStringLiteral("Enter problem title."), QStringLiteral("Kestrane"), shown_title());
    if (title.isEmpty()) return;
    problem_title_ = title;
    problem_saved_ = false;
    update_status_panels();
}

void frmLEQ::fill_empty_cells_with_zeros()
{
    const int n = equation_count();
    for (int r = 1; r <= n; ++r) {
        for (int c = 1; c <= n + 1; ++c) {
            if (!trim_blanks(grdMatrix->TextMatrix(r, c)).isEmpty()) continue;
            grdMatrix->setTextMatrix(r, c, QStringLiteral("0"));
            // The problem counts as changed only when at least one cell was filled.
            problem_saved_ = false;
        }
    }
}

void frmLEQ::rename_variable()
{
    const int n = equation_count();
    const int c = grdMatrix->Col();
    // Only the coefficient columns 1..n have names; the row-number and beta columns are left
    // alone.
    if (c <= 0 || c >= n + 1) return;
    const std::optional<QString> answer = ask_until_accepted(
        QStringLiteral("Enter variable name."), QStringLiteral("KESTRANE"), grdMatrix->TextMatrix(0, c),
        [&](const QString& name) {
            if (!is_valid_variable_name(name.toStdString())) {
                guide_message(name + QStringLiteral(" is not a valid variable name."), MsgIcon::Exclamation);
                return false;
            }
            for (int d = 1; d <= n; ++d) {
                // A name already used by another column is refused, so no two columns share a
                // name.
                if (d != c && trim_blanks(grdMatrix->TextMatrix(0, d)) == name) {
                    guide_message(name + QStringLiteral(" is already defined for different column."),
                                  MsgIcon::Exclamation);
                    return false;
                }
            }
            return true;
        });
    if (!answer) return;
    const QString& name = *answer;
    // The trimmed name is written only when it differs from the header, so renaming a column to
    // its own name leaves the problem saved.
    if (grdMatrix->TextMatrix(0, c) != trim_blanks(name)) {
        grdMatrix->setTextMatrix(0, c, trim_blanks(name));
        grdMatrix->setColWidth(c, col_width_for_texts(*grdMatrix, c, kCellWidth));
        problem_saved_ = false;
    }
    redim_var_names();
}

void frmLEQ::mnuWindowItem_Click(int index)
{
    // Only items 0 to 3 arrange windows through the main window; higher indexes do nothing here.
    if (index > 3) return;
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) main_window->arrange(index);
}

// ---- Program menu: Solve and Clear

void frmLEQ::cmdRun_Click() { mnuSolutionItem_Click(kSolve); }

void frmLEQ::mnuSolutionItem_Click(int index)
{
    if (index == kSolve) solve();
    if (index == kClear) clear_problem();
}

bool frmLEQ::check_empty_cells(QString& message, int* empty_row, int* empty_col) const
{
    const int n = equation_count();
    // The scan goes column by column, so the empty cell reported is in the leftmost column with a
    // gap, and the topmost in it. The message puts the column first: an empty cell at row 2,
    // column 3 reads "(3,2)".
    for (int c = 1; c <= n + 1; ++c) {
        for (int r = 1; r <= n; ++r) {
            // A cell of blanks holds no more than an empty one: it is not solved with as 0.
            if (!trim_blanks_and_tabs(grdMatrix->TextMatrix(r, c)).isEmpty()) continue;
            message = QStringLiteral("The coefficients matrix contains one or more empty cells (%1,%2)").arg(c).arg(r);
            if (empty_row) *empty_row = r;
            if (empty_col) *empty_col = c;
            return false;
        }
    }
    return true;
}

void frmLEQ::focus_refused_cell(int row, int col)
{
    // The cell to correct becomes the current one, where typing replaces its text.
    grdMatrix->setRow(row);
    grdMatrix->setCol(col);
    grdMatrix->setRowSel(row);
    grdMatrix->setColSel(col);
    // The window is activated only when it is shown but not active, so the grid can take the
    // focus.
    if (isVisible() && !isActiveWindow()) activateWindow();
    grdMatrix->setFocus(Qt::OtherFocusReason);
}

void frmLEQ::solve()
{
    // A solve started while another computation runs is refused.
    if (refuse_while_computing()) return;
    QString message;
    int refused_row = 0;
    int refused_col = 0;
    if (!check_empty_cells(message, &refused_row, &refused_col)) {
        guide_message(QStringLiteral("Error: ") + message);
        focus_refused_cell(refused_row, refused_col);
        return;
    }
    // A cell that is no number (a paste can bring a word) is named, never solved with as 0.
    const LeqSystemText system = system_text();
    // After the empty-cell check, each cell is checked row by row. The first cell that is not a
    // number stops the solve and becomes the current cell.
    for (int i = 1; i <= system.n(); ++i)
        for (int j = 1; j <= system.n() + 1; ++j) {
            const QString& cell = system.rows.at(i - 1).at(j - 1);
            if (const std::optional<QString> fault = leq_cell_fault(i, j, cell)) {
                guide_message(with_number_slip(QStringLiteral("Error: ") + *fault + u'.', cell));
                focus_refused_cell(i, j);
                return;
            }
        }
    const BusyCursor busy;
    // The count rises before solving and names the report, so a solve that throws still uses a
    // number.
    ++leq_solution_count;
    try {
        solve_and_report();
    } catch (const std::exception& failure) {
        guide_message(QStringLiteral("Error: ") + failure_text(failure));
    }
}

void frmLEQ::solve_and_report()
{
    const QDateTime start = clock().now();
    const QString head = report_head(ReportHeadForm::Solution, problem_title_);

    const LeqSystemText system = system_text();
    const int n = system.n();
    Mat a(n, n);
    Vec x(n);  // the constants, then the solution
    for (int i = 1; i <= n; ++i) {
        // leading_number reads each coefficient, and each cell has already passed leq_cell_fault.
        for (int j = 1; j <= n; ++j) a(i, j) = leading_number(system.rows.at(i - 1).at(j - 1));
        x(i) = leading_number(system.rows.at(i - 1).at(n));
    }
    // Singular means dependent to working precision, each equation judged by its own size (the
    // matrix menu's rule); a regular system whose conditioning costs most of the digits is
    // solved and says so.
    const ScaledLU factors = scaled_lu(a, n, n);
    double condition = 0;
    if (factors.regular()) {
        scaled_lu_solve(factors, x);
        // The condition is worked out only for a regular matrix; a singular one returns below
        // before it would be used.
        condition = scaled_lu_condition(factors);
    }
    // The end time is taken before any message, so the elapsed time covers only factoring and
    // solving.
    const QDateTime end = clock().now();
    if (!factors.regular()) {
        guide_message(QStringLiteral("Error, Singular Matrix entered !\r"
                                     "The system has no unique solution: its equations are dependent, at "
                                     "least to the precision of their numbers."));
        return;
    }
    // The window returns to its normal size as its report is shown, so that the report shows
    // beside it; a refusal told in a box leaves a maximised window as it is.
    show_normal_state(this);
    // The report names the file only when the problem has a path.
    show_report(QStringLiteral("Linear Equations Solution #%1").arg(leq_solution_count),
                rtf_document(leq_report_body(system, x, head, start, end, problem_path_,
                                             QString::fromStdString(conditioning_warning(condition)))));
}

void frmLEQ::clear_problem()
{
    if (!may_drop_unsaved(QStringLiteral("Problem not saved. Do you wish to save it now ?"))) return;
    clean_grid();
    // An emptied grid has nothing to save.
    problem_saved_ = true;
    // The empty problem is a new one: its Save must not write over the cleared problem's file.
    problem_path_.clear();
    update_status_panels();
}

// ---- File menu, problem files and recent files

void frmLEQ::mnuFile_Click()
{
    // Save is offered only while there are unsaved changes.
    file_items_.at(kSave)->setEnabled(!problem_saved_);
    recent_files_.show_in_menu();
}

void frmLEQ::mnuFileItem_Click(int index)
{
    switch (index) {
    // Open from the menu always asks for a file.
    case kOpen: leq_open(false, QString()); break;
    case kSave: save_problem(); break;
    case kSaveAs: save_problem_as(); break;
    case kPrint: print_problem(); break;
    case kCloseItem:
    case kCloseAllItem:
    case kExitItem: closing_item_Click(index); break;
    default:
        if (recent_files_.is_file_item(index)) open_recent_file(index);
        break;
    }
}

bool frmLEQ::leq_open(bool use_given_name, const QString& path)
{
    if (!may_drop_unsaved(QStringLiteral("Problem not saved. Do you wish to save it now ?"))) return false;

    const std::optional<QString> chosen = problem_file_to_open(use_given_name, path, last_file_name_);
    if (!chosen) return false;
    const QString file = *chosen;
    // Only a file chosen in the dialog becomes the one the next dialog starts from.
    if (!use_given_name) last_file_name_ = file;

    // All of the file is read and checked before the window changes: a file that fails leaves the
    // problem, its title, path and saved state as they were.
    LeqProblemFile problem;
    const ProblemFileVerdict verdict =
        read_problem_lines(file, [&problem](const TextFileLines& lines) -> ProblemFileVerdict {
            if (lines.size() >= 2 && !is_numeric_text(trim_blanks_and_tabs(lines.at(1)))) return {{}, true};
            try {
                problem = read_leq_file(lines);
            } catch (const LeqFileError& failure) {
                // The reader's refusal becomes the verdict's message. Other exceptions pass up to
                // the caller; open_recent_file catches them.
                return {QString::fromUtf8(failure.what())};
            }
            return {};
        });
    if (!problem_file_taken(file, verdict)) return false;
    // The grid changes only after problem_file_taken accepts the verdict.
    apply_problem_file(problem);
    problem_path_ = file;
    problem_saved_ = true;
    update_status_panels();
    add_recent_file(file);
    return true;
}

void frmLEQ::apply_problem_file(const LeqProblemFile& problem)
{
    const int old_n = equation_count();
    // The old problem's cells are emptied at the old size, before the grid is resized.
    for (int c = 1; c <= old_n + 1; ++c)
        for (int r = 1; r <= old_n; ++r) grdMatrix->setTextMatrix(r, c, QString());

    problem_title_ = problem.title;
    const int n = problem.n;
    // A changed index fires cmbNumEq_Click, which resizes the grid and marks the problem unsaved.
    // leq_open sets it saved again afterwards, and init_grids runs here anyway for an unchanged
    // count.
    cmbNumEq->setCurrentIndex(n - kMinEquations);  // lays the grid out when the number changes
    init_grids(n);
    if (problem.var_names) {
        var_names_ = *problem.var_names;
        // read_leq_file guarantees at least n names, so at(i - 1) stays in range.
        for (int i = 1; i <= n; ++i) grdMatrix->setTextMatrix(0, i, var_names_.at(i - 1));
    }
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) grdMatrix->setTextMatrix(i, j, problem.rows.at(i - 1).at(j - 1));
        grdMatrix->setTextMatrix(i, n + 1, problem.beta.at(i - 1));
    }
    fit_columns_to_texts();
}

void frmLEQ::fit_columns_to_texts()
{
    // Every column but the row numbers is fitted, beta included.
    for (int c = 1; c < grdMatrix->Cols(); ++c) grdMatrix->setColWidth(c, col_width_for_texts(*grdMatrix, c, kCellWidth));
}

bool frmLEQ::write_problem_file(const QString& path) { return write_problem(path, LeqLayout::Current); }

bool frmLEQ::write_problem_file_4x(const QString& path)
{
    // The older layout is written only after the user accepts it.
    if (!older_layout_accepted()) return false;
    return write_problem(path, LeqLayout::Version4);
}

bool frmLEQ::write_problem(const QString& path, LeqLayout layout)
{
    const LeqSystemText system = system_text();
    LeqProblemFile problem;
    problem.title = shown_title();
    problem.n = system.n();
    // The Version4 layout leaves these names out.
    problem.var_names = var_names_;
    for (const QStringList& row : system.rows) {
        // Each grid row splits into its n coefficients and its constant, the layout LeqProblemFile
        // keeps.
        problem.rows.push_back(row.mid(0, problem.n));
        problem.beta << row.at(problem.n);
    }
    // A cell that would not read back is refused before any file is written, and the window state
    // stays as it was.
    if (const std::optional<QString> unreadable = leq_problem_not_writable(problem)) {
        tell_save_failed(*unreadable);
        return false;
    }
    QString reason;
    // A failed write reports its reason and leaves path, title and saved state unchanged.
    if (!save_file_atomically(path, leq_file_bytes(problem, layout), reason)) {
        tell_save_failed(reason);
        return false;
    }
    problem_title_ = problem.title;  // an untitled problem is saved as "No Title "
    problem_path_ = path;
    problem_saved_ = true;
    add_recent_file(path);
    return true;
}

bool frmLEQ::save_problem()
{
    // With nothing changed there is nothing to write. A problem with no file goes to Save As.
    if (problem_saved_) return true;
    if (problem_path_.isEmpty()) return save_problem_as();
    const bool written = write_problem_file(problem_path_);
    update_status_panels();
    return written;
}

bool frmLEQ::save_problem_as()
{
    const FileDialogResult chosen = ask_problem_file_to_save(problem_path_);
    if (chosen.cancelled || chosen.path.isEmpty()) return false;
    last_file_name_ = chosen.path;
    // The filter chosen in the dialog decides the layout.
    const bool written = chosen.filter_index == kOlderLayoutFilter ? write_problem_file_4x(chosen.path)
                                                                   : write_problem_file(chosen.path);
    update_status_panels();
    return written;
}

void frmLEQ::add_recent_file(const QString& path) { recent_files_.add(path); }

void frmLEQ::refresh_recent_files_menu() { recent_files_.refresh(); }

void frmLEQ::open_recent_file(int index)
{
    const QString path = recent_files_.path_for_item(index);
    if (path.isEmpty()) return;  // gone since it was listed
    try {
        // Given a path, leq_open skips the file dialog. An exception from reading is shown as a
        // message.
        leq_open(true, path);
    } catch (const std::exception& failure) {
        guide_message(failure_text(failure));
    }
}

// ---- Printing, Help and the sample problem

void frmLEQ::print_problem()
{
    try {
        PrintDialogRequest request;
        QPrinter printer(QPrinter::HighResolution);
        use_print_margins(printer);
        // A cancelled print setup prints nothing.
        if (!dialogs().print_setup(printer, request)) return;
        // The first line in the printer's own font, the others in Courier New at 14 points,
        // wrapped at the page's width as every listing is.
        TextPrintStyle style;
        style.point_size = 14;
        style.lines_in_printer_font = 1;
        // print_text_lines fills error when printing fails.
        QString error;
        if (!print_text_lines(printer, leq_printout_lines(system_text(), problem_title_, problem_path_), error, style))
            msg_box(error, MsgIcon::Critical, QStringLiteral("Error"));
    } catch (const std::exception& failure) {
        msg_box(failure_text(failure), MsgIcon::Critical, QStringLiteral("Error"));
    }
}

void frmLEQ::mnuHelpItem_Click(int index)
{
    switch (index) {
    case kContents: show_help(help_file_path()); break;
    case kSampleProblem: sample_problem(); break;
    case kAbout: frmAbout::show_modal(this); break;
    default: break;
    }
}

void frmLEQ::sample_problem()
{
    if (!may_drop_unsaved(QStringLiteral("Previous problem was not saved. Do you wish to save it now ?"))) return;
    make_random_problem();
    problem_title_ = QStringLiteral("Sample random problem");
    // The sample has no file and counts as saved, so Save stays disabled until it is edited.
    problem_saved_ = true;
    problem_path_.clear();
    update_status_panels();
}

void frmLEQ::make_random_problem()
{
    randomize_rand();
    // The sample keeps the current number of equations and fills every value cell, beta included.
    const int n = equation_count();
    for (int c = 1; c <= n + 1; ++c) {
        for (int r = 1; r <= n; ++r) {
            const float u = static_cast<float>(rand_value(1));
            // Each value is u * 1000 - 500 in single precision, so u = 0.25 gives -250.
            grdMatrix->setTextMatrix(r, c, single_precision_text(u * 1000.0f - 500.0f));
        }
    }
    // The cursor goes back to the first value cell, and the names and column widths follow the
    // grid.
    grdMatrix->setRow(1);
    grdMatrix->setCol(1);
    redim_var_names();
    fit_columns_to_texts();
}

// ---- Registration

void register_leq_window_kind() { register_problem_window_kind(WindowKind::LEQ, &frmLEQ::leq_open); }

}  // namespace kes
