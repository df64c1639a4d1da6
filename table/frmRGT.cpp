/*
 * Builds and runs the data-table window. A tab set has grdMain on its first page and scroll areas
 * of fixed-place pages for the regression and analysis parts. Above the tabs is a strip holding
 * the cell-position label, the cell editor box or the formula label, the two pictures, and
 * cmdSolve. Construction builds the controls and menus, installs an application-wide event filter
 * for key preview, creates the regression part from the installed factory, and then runs
 * Form_Load, which resets the state and sizes the grid from the settings. Row 0 holds the headers
 * and column 0 the row numbers, so data starts at cell (1,1). Every forwarder to regression_ does
 * nothing when no factory was installed.
 */
#include "table/frmRGT.h"

#include "app/ChildActivation.h"
#include "app/ChildShortcuts.h"
#include "app/Pictures.h"
#include "app/ProblemFiles.h"
#include "app/ProblemWindow.h"
#include "app/WindowKinds.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/basSettings.h"
#include "app/frmAbout.h"
#include "app/frmMDIKestrane.h"
#include "expr/RuntimeError.h"
#include "numerics/NR_Public.h"
#include "platform/Grid.h"
#include "platform/Help.h"
#include "platform/KeyCodes.h"
#include "platform/MsgBox.h"
#include "platform/Twips.h"
#include "table/CellTextGauge.h"
#include "table/TableFormulas.h"
#include "table/frmColTranspose.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace kes {

namespace {

// A function-local static, so the factory exists on first use. install_regression_tabs replaces
// it, and each frmRGT constructor calls it if it is set.
RegressionTabsFactory& regression_factory()
{
    static RegressionTabsFactory factory;
    return factory;
}

// left, top, width and height are twips, turned into a pixel rectangle by twips_rect.
void place(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(twips_rect(left, top, width, height));
}

QFont arial_bold_9()
{
    QFont font(QStringLiteral("Arial"), 9);
    font.setBold(true);
    return font;
}

// A page of the tabs whose controls sit at fixed places. It asks for the room they take, hidden
// ones included, so that the scroll area around it brings every control into sight however
// small the window is.
class FixedPlacesPage : public QWidget {
public:
    // The union of the child widgets' geometries, hidden ones included because they keep their
    // geometry. Top-level windows among the children are left out.
    QSize minimumSizeHint() const override
    {
        QRect taken;
        for (const QObject* child : children()) {
            const auto* control = qobject_cast<const QWidget*>(child);
            if (control != nullptr && !control->isWindow()) taken |= control->geometry();
        }
        // With no placed child, the default QSize is returned, which leaves the page's size to the
        // scroll area.
        if (taken.isEmpty()) return {};
        const int margin = twips_to_pixels(120);  // as the controls keep from the page's edges
        // right()+1 and bottom()+1 turn QRect's inclusive edges into extents. For example,
        // controls reaching pixel 499 with a 10-pixel margin ask for 510.
        return {taken.right() + 1 + margin, taken.bottom() + 1 + margin};
    }
    // The preferred size equals the least size, so the page never asks for more room than its
    // controls take.
    QSize sizeHint() const override { return minimumSizeHint(); }
};

QScrollArea* scrolling(QWidget* page)
{
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // With a resizable widget the page fills the area when there is room, and scroll bars appear
    // once the area is smaller than the page's minimumSizeHint.
    area->setWidgetResizable(true);
    area->setWidget(page);
    // The tab's own background shows through, as on the table's page.
    area->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    return area;
}

// "#00": at least two digits.
QString two_digits(int number) { return number < 10 ? u'0' + QString::number(number) : QString::number(number); }

}  // namespace

// Column 1 gives C01, column 12 gives C12 and column 100 gives C100.
QString default_column_name(int col) { return QStringLiteral("C") + two_digits(col); }

// Only table windows constructed after this call get the new regression part.
void install_regression_tabs(RegressionTabsFactory factory) { regression_factory() = std::move(factory); }

// ---- Construction -----------------------------------------------------------------------------

frmRGT::frmRGT(QWidget* parent)
    : QMainWindow(parent),
      sstMainTable(new QTabWidget),
      grdMain(new Grid),
      lblGridCellPos(new QLabel(QStringLiteral(" R091 : C239 = "))),
      txtGridCell(new QLineEdit),
      lblFormula(new QLabel(QStringLiteral("No Formula"))),
      cmdSolve(new QPushButton),
      Image1(new QWidget),
      txtNoneLinearModel(new QLineEdit),
      grdNlrGuess(new Grid),
      mnuFile(menuBar()->addMenu(QStringLiteral("&File"))),
      mnuPopup(new QMenu(QStringLiteral("popup"), this)),
      mnuEdit(menuBar()->addMenu(QStringLiteral("&Edit"))),
      mnuRows(menuBar()->addMenu(QStringLiteral("&Row"))),
      mnuColumns(menuBar()->addMenu(QStringLiteral("&Column"))),
      mnuAlign(menuBar()->addMenu(QStringLiteral("&Align"))),
      mnuFormat(menuBar()->addMenu(QStringLiteral("For&mat"))),
      mnuMatrix(menuBar()->addMenu(QStringLiteral("Matri&x"))),
      mnuMatrixSolve(new QMenu(QStringLiteral("Solve matrix"), this)),
      mnuWindow(menuBar()->addMenu(QStringLiteral("&Window"))),
      mnuSamples(menuBar()->addMenu(QStringLiteral("E&xamples"))),
      mnuHelp(menuBar()->addMenu(QStringLiteral("&Help"))),
      recent_(QStringLiteral("\\files_rgt"), file_items_, 10, RecentFilesMenu::OnceFull::Freeze)
{
    // The window deletes itself when it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    menuBar()->setNativeMenuBar(false);  // the menus belong to this window, not the desktop's bar
    // Each table window has its own cache of prepared formulas, made before any control exists.
    formulas_ = std::make_unique<FormulaCache>();
    build_controls();
    build_menus();
    give_own_shortcuts_priority(this);
    // Activating the window refreshes the status panels with this table's title and path.
    on_window_activation(this, [this] { Form_Activate(); });
    // F5 reaches the window before the control that has the focus (key preview); the same watch
    // gives it the editor box's keys and focus and the pictures' clicks.
    qApp->installEventFilter(this);
    // Without a factory regression_ stays empty, and cmdSolve stays hidden on every tab.
    if (regression_factory()) regression_ = regression_factory()(*this);
    // Runs last, because Form_Load uses the controls, the menus and the regression part.
    Form_Load();
}

// Removes the application-wide filter installed by the constructor, so no event reaches this
// window after it is destroyed.
frmRGT::~frmRGT() { qApp->removeEventFilter(this); }

QSize frmRGT::sizeHint() const
{
    // The design client size in twips, plus the height of the menu bar that this window carries
    // itself.
    return QSize(twips_to_pixels(kClientWidth), twips_to_pixels(kClientHeight) + menuBar()->sizeHint().height());
}

QWidget* frmRGT::tab_page(int tab) const
{
    // A tab index outside the pages gives nullptr.
    return tab >= 0 && tab < static_cast<int>(pages_.size()) ? pages_[static_cast<std::size_t>(tab)] : nullptr;
}

void frmRGT::build_controls()
{
    auto* panel = new QWidget;
    setCentralWidget(panel);

    // The strip's background, shown only when the settings ask for pictures.
    Image1->setParent(panel);
    // Painted with a vertical gradient over the strip's height.
    Image1->setAutoFillBackground(true);
    QPalette shade = Image1->palette();
    QLinearGradient gradient(0, 0, 0, twips_to_pixels(kStripHeight));
    gradient.setColorAt(0, QColor(0xE8, 0xEE, 0xF6));
    gradient.setColorAt(1, QColor(0xC4, 0xD2, 0xE6));
    shade.setBrush(QPalette::Window, gradient);
    Image1->setPalette(shade);

    for (QWidget* control : {static_cast<QWidget*>(lblFormula), static_cast<QWidget*>(lblGridCellPos),
                             static_cast<QWidget*>(txtGridCell), static_cast<QWidget*>(cmdSolve),
                             static_cast<QWidget*>(sstMainTable)})
        control->setParent(panel);
    lblGridCellPos->setFont(arial_bold_9());
    lblFormula->setFont(arial_bold_9());
    QPalette dark_blue = lblFormula->palette();
    dark_blue.setColor(QPalette::WindowText, QColor(0, 0, 128));
    lblFormula->setPalette(dark_blue);
    // The position label keeps its design width, or the width of a position in a table of a
    // million rows, and the box and the pictures follow it.
    const int label_width = std::max(
        1335, pixels_to_twips(lblGridCellPos->fontMetrics().horizontalAdvance(QStringLiteral(" R1000000 : C100 = ")) + 6));
    // shift is how much wider the label is than its design width; every control placed to its
    // right moves by that amount, and it is 0 when the design width suffices.
    const int shift = label_width - 1335;
    place(lblGridCellPos, 120, 195, label_width, 255);
    place(txtGridCell, 1440 + shift, 180, 2652, 285);
    // Typing into the box changes the table; Enter, Esc or Ctrl+C alone do not.
    connect(txtGridCell, &QLineEdit::textEdited, this, [this] { table_saved_ = false; });
    // The formula label sits where the editor box does; sstMainTable_Click shows one or the other,
    // depending on whether the current column has a formula.
    place(lblFormula, 1440 + shift, 195, 5880, 255);
    const char* tips[] = {"Cancel", "Enter"};
    const int lefts[] = {4560 + shift, 4155 + shift};
    // imgXV[0] is Cancel and imgXV[1] is Enter, each placed with the label shift and hidden here.
    for (std::size_t i = 0; i < imgXV.size(); ++i) {
        imgXV[i] = new QLabel(panel);
        imgXV[i]->setToolTip(QLatin1String(tips[i]));
        imgXV[i]->setAlignment(Qt::AlignCenter);
        place(imgXV[i], lefts[i], 150, 360, 330);
        imgXV[i]->hide();
    }
    cmdSolve->setIcon(standard_picture(QStyle::SP_MediaPlay));
    cmdSolve->setToolTip(QStringLiteral("Solve it ..."));
    place(cmdSolve, 120, 160, 495, 375);
    cmdSolve->hide();
    // Sent to the back so the strip's controls draw over the background.
    Image1->lower();

    // Page 0 is a plain widget with a layout around the grid; the other pages place their controls
    // at fixed positions and are wrapped in scroll areas.
    const char* captions[] = {"Data &Table", "Regres&sion", "A&nalysis", "Prepare &Graph"};
    pages_[0] = new QWidget;
    sstMainTable->addTab(pages_[0], QLatin1String(captions[0]));
    for (std::size_t tab = 1; tab < pages_.size(); ++tab) {
        pages_[tab] = new FixedPlacesPage;
        sstMainTable->addTab(scrolling(pages_[tab]), QLatin1String(captions[tab]));
    }
    auto* table_layout = new QVBoxLayout(pages_[0]);
    const int margin = twips_to_pixels(20);
    table_layout->setContentsMargins(margin, margin, margin, margin);
    table_layout->addWidget(grdMain);
    // The table widens a column for the texts it writes; a text still too long for its cell (a
    // file's, a cell in a larger font) ends in "..." rather than being cut where the column ends,
    // where a cut number would read as another number.
    for (QAbstractItemView* view : grdMain->findChildren<QAbstractItemView*>()) view->setTextElideMode(Qt::ElideRight);
    // The tabs start below the strip; Form_Resize gives them their size.
    sstMainTable->move(0, twips_to_pixels(kStripHeight));

    // The regression part shows these on its tab; until then they only carry the model.
    txtNoneLinearModel->setParent(pages_[1]);
    grdNlrGuess->setParent(pages_[1]);
    txtNoneLinearModel->hide();
    grdNlrGuess->hide();
    // The guesses grid starts with two columns and only its header row.
    grdNlrGuess->setCols(2);
    grdNlrGuess->setRows(1);

    // previous_tab_ is updated before sstMainTable_Click runs, and the handler is passed the tab
    // that was left.
    connect(sstMainTable, &QTabWidget::currentChanged, this, [this](int) {
        const int previous = previous_tab_;
        previous_tab_ = sstMainTable->currentIndex();
        sstMainTable_Click(previous);
    });
    connect(cmdSolve, &QPushButton::clicked, this, &frmRGT::cmdSolve_Click);
    connect(grdMain, &Grid::EnterCell, this, &frmRGT::grdMain_EnterCell);
    connect(grdMain, &Grid::RowColChange, this, &frmRGT::grdMain_RowColChange);
    connect(grdMain, &Grid::LeaveCell, this, &frmRGT::grdMain_LeaveCell);
    connect(grdMain, &Grid::KeyPress, this, &frmRGT::grdMain_KeyPress);
    connect(grdMain, &Grid::KeyDown, this, &frmRGT::grdMain_KeyDown);
    connect(grdMain, &Grid::MouseUp, this, &frmRGT::grdMain_MouseUp);
}

void frmRGT::build_menus()
{
    // Each menu's items call one handler with their index. The handlers test these indexes, gaps
    // included, so an index must not change without its handler.
    const auto file = [this](int index) { mnuFileItem_Click(index); };
    add_menu_item(this, mnuFile, file_items_, 0, QStringLiteral("&New"), file);
    add_menu_item(this, mnuFile, file_items_, 1, QStringLiteral("&Open"), file, QKeySequence(Qt::CTRL | Qt::Key_O));
    add_menu_item(this, mnuFile, file_items_, 2, QStringLiteral("&Save"), file, QKeySequence(Qt::CTRL | Qt::Key_S));
    add_menu_item(this, mnuFile, file_items_, 3, QStringLiteral("Save &As..."), file);
    add_menu_separator(mnuFile, file_items_, 4);
    add_menu_item(this, mnuFile, file_items_, 5, QStringLiteral("&Copy Table"), file);
    add_menu_separator(mnuFile, file_items_, 6);
    add_menu_item(this, mnuFile, file_items_, 7, QStringLiteral("&Close"), file);
    add_menu_item(this, mnuFile, file_items_, 8, QStringLiteral("Close All"), file);
    add_menu_separator(mnuFile, file_items_, 9);
    // Four hidden places for recent files, which recent_ fills from index 10, followed by a hidden
    // separator.
    for (int index = 10; index <= 13; ++index)
        add_menu_item(this, mnuFile, file_items_, index, QStringLiteral("No file"), file)->setVisible(false);
    add_menu_separator(mnuFile, file_items_, 14)->setVisible(false);
    add_menu_item(this, mnuFile, file_items_, 15, QStringLiteral("E&xit"), file);
    // mnuFile_Click updates the items just before the File menu opens.
    connect(mnuFile, &QMenu::aboutToShow, this, &frmRGT::mnuFile_Click);

    const auto popup = [this](int index) { mnuPopupItem_Click(index); };
    // Popup indexes 1 to 4 stand for Edit items 0 to 3; mnuPopupItem_Click maps them.
    add_menu_item(this, mnuPopup, popup_items_, 1, QStringLiteral("Cu&t"), popup);
    add_menu_item(this, mnuPopup, popup_items_, 2, QStringLiteral("&Copy"), popup);
    add_menu_item(this, mnuPopup, popup_items_, 3, QStringLiteral("&Paste"), popup);
    add_menu_item(this, mnuPopup, popup_items_, 4, QStringLiteral("C&lear"), popup);
    add_menu_separator(mnuPopup, popup_items_, 5);
    add_menu_item(this, mnuPopup, popup_items_, 6, QStringLiteral("Column name ..."), popup);
    add_menu_item(this, mnuPopup, popup_items_, 7, QStringLiteral("Column definition ..."), popup);
    add_menu_separator(mnuPopup, popup_items_, 8);
    add_menu_item(this, mnuPopup, popup_items_, 9, QStringLiteral("Insert row"), popup);
    add_menu_item(this, mnuPopup, popup_items_, 10, QStringLiteral("Delete row"), popup);

    const auto edit = [this](int index) { mnuEditItem_Click(index); };
    add_menu_item(this, mnuEdit, edit_items_, 0, QStringLiteral("Cu&t"), edit, QKeySequence(Qt::CTRL | Qt::Key_X));
    add_menu_item(this, mnuEdit, edit_items_, 1, QStringLiteral("&Copy"), edit, QKeySequence(Qt::CTRL | Qt::Key_C));
    add_menu_item(this, mnuEdit, edit_items_, 2, QStringLiteral("&Paste"), edit, QKeySequence(Qt::CTRL | Qt::Key_V));
    add_menu_item(this, mnuEdit, edit_items_, 3, QStringLiteral("C&lear"), edit);
    add_menu_separator(mnuEdit, edit_items_, 4);
    add_menu_item(this, mnuEdit, edit_items_, 5, QStringLiteral("Copy with headers"), edit);
    add_menu_item(this, mnuEdit, edit_items_, 6, QStringLiteral("Enter problem title..."), edit);

    const auto rows = [this](int index) { mnuRowsItem_Click(index); };
    add_menu_item(this, mnuRows, rows_items_, 3, QStringLiteral("&Insert"), rows);
    add_menu_item(this, mnuRows, rows_items_, 4, QStringLiteral("&Delete"), rows);

    const auto cols = [this](int index) { mnuColsItem_Click(index); };
    add_menu_item(this, mnuColumns, cols_items_, 3, QStringLiteral("&Insert"), cols)->setVisible(false);
    add_menu_item(this, mnuColumns, cols_items_, 4, QStringLiteral("&Add..."), cols);
    add_menu_separator(mnuColumns, cols_items_, 5)->setVisible(false);
    add_menu_item(this, mnuColumns, cols_items_, 6, QStringLiteral("Column &Definition..."), cols);
    add_menu_item(this, mnuColumns, cols_items_, 7, QStringLiteral("&Column Name..."), cols);
    add_menu_separator(mnuColumns, cols_items_, 8);
    add_menu_item(this, mnuColumns, cols_items_, 9, QStringLiteral("&Statistics..."), cols);

    const auto align = [this](int index) { mnuAlignItem_Click(index); };
    add_menu_item(this, mnuAlign, align_items_, 1, QStringLiteral("Left"), align);
    add_menu_item(this, mnuAlign, align_items_, 2, QStringLiteral("Center"), align);
    add_menu_item(this, mnuAlign, align_items_, 3, QStringLiteral("Right"), align);

    const auto format = [this](int index) { mnuFormatItem_Click(index); };
    add_menu_item(this, mnuFormat, format_items_, 0, QStringLiteral("Font"), format);
    add_menu_item(this, mnuFormat, format_items_, 1, QStringLiteral("Back color"), format);
    add_menu_item(this, mnuFormat, format_items_, 2, QStringLiteral("Fore color"), format);
    add_menu_separator(mnuFormat, format_items_, 3);
    add_menu_item(this, mnuFormat, format_items_, 4, QStringLiteral("Calc digits..."), format);
    add_menu_separator(mnuFormat, format_items_, 5);
    const char* patterns[] = {"0.000", "0.0000", "0.00000", "0.000000", "0.000E+00", "0.0000E+00", "0.00000E+00"};
    for (int i = 0; i < 7; ++i) add_menu_item(this, mnuFormat, format_items_, 6 + i, QLatin1String(patterns[i]), format);

    const auto matrix = [this](int index) { mnuMatrixItem_Click(index); };
    add_menu_item(this, mnuMatrix, matrix_items_, 1, QStringLiteral("Store selection as matrix A"), matrix);
    add_menu_item(this, mnuMatrix, matrix_items_, 2, QStringLiteral("Store selection as matrix B"), matrix);
    // Item 3 is the Solve submenu. Opening it runs mnuMatrixItem_Click(3) first.
    matrix_items_[3] = mnuMatrix->addMenu(mnuMatrixSolve);
    connect(mnuMatrix, &QMenu::aboutToShow, this, &frmRGT::mnuMatrix_Click);
    connect(mnuMatrixSolve, &QMenu::aboutToShow, this, [this] { mnuMatrixItem_Click(3); });
    const auto solve = [this](int index) { mnuMatrixSolveItem_Click(index); };
    const char* operations[] = {"Explore A", "A + B", "A - B", "A x B", "Transpose(A)", "Inverse(A)"};
    for (int i = 0; i < 6; ++i)
        add_menu_item(this, mnuMatrixSolve, matrix_solve_items_, i + 1, QLatin1String(operations[i]), solve);

    add_window_menu_items(this, mnuWindow, window_items_, [this](int index) { mnuWindowItem_Click(index); });

    const auto samples = [this](int index) { mnuSamplesItem_Click(index); };
    add_menu_item(this, mnuSamples, samples_items_, 1, QStringLiteral("&1: Random data"), samples,
                  QKeySequence(Qt::Key_F2));
    add_menu_item(this, mnuSamples, samples_items_, 2, QStringLiteral("&2: Fitting Polynomials"), samples);
    add_menu_item(this, mnuSamples, samples_items_, 3, QStringLiteral("&3: Heat capacity"), samples);
    add_menu_item(this, mnuSamples, samples_items_, 4, QStringLiteral("&4: Heat of hardening"), samples);

    const auto help = [this](int index) { mnuHelpItem_Click(index); };
    add_menu_item(this, mnuHelp, help_items_, 0, QStringLiteral("&Contents"), help, QKeySequence(Qt::Key_F3));
    add_menu_item(this, mnuHelp, help_items_, 1, QStringLiteral("&About..."), help);
}

// Each accessor returns the action stored at that index of its menu's table.
QAction* frmRGT::mnuFileItem(int index) const { return menu_item(file_items_, index); }
QAction* frmRGT::mnuPopupItem(int index) const { return menu_item(popup_items_, index); }
QAction* frmRGT::mnuEditItem(int index) const { return menu_item(edit_items_, index); }
QAction* frmRGT::mnuRowsItem(int index) const { return menu_item(rows_items_, index); }
QSize frmRGT::working_size() const { return grid_working_size(*this, *grdMain, kWorkingGridCols); }

QAction* frmRGT::mnuColsItem(int index) const { return menu_item(cols_items_, index); }
QAction* frmRGT::mnuAlignItem(int index) const { return menu_item(align_items_, index); }
QAction* frmRGT::mnuFormatItem(int index) const { return menu_item(format_items_, index); }
QAction* frmRGT::mnuMatrixItem(int index) const { return menu_item(matrix_items_, index); }
QAction* frmRGT::mnuMatrixSolveItem(int index) const { return menu_item(matrix_solve_items_, index); }
QAction* frmRGT::mnuWindowItem(int index) const { return menu_item(window_items_, index); }
QAction* frmRGT::mnuSamplesItem(int index) const { return menu_item(samples_items_, index); }
QAction* frmRGT::mnuHelpItem(int index) const { return menu_item(help_items_, index); }

// ---- Lifecycle --------------------------------------------------------------------------------

void frmRGT::Form_Load()
{
    // Resets the window to an empty, saved, untitled table sized by the settings. A std::exception
    // thrown here is reported in a message rather than leaving the constructor.
    try {
        setWindowTitle(QStringLiteral("Data Table"));
        sstMainTable->setCurrentIndex(0);
        cmdSolve->hide();
        if (regression_) regression_->Form_Load();
        analy_was_initialized_ = false;
        regre_was_initialized_ = false;
        table_path_.clear();
        table_saved_ = true;
        table_title_.clear();
        set_imgXV_picture(0, QStringLiteral("x_u"));
        set_imgXV_picture(1, QStringLiteral("v_u"));
        edit_old_text_.clear();
        edit_row_ = 1;
        edit_col_ = 1;
        calc_num_digits_ = kDefaultDigits;
        init_default_grid();
        grdMain->setFocus();  // the table, not the editor box, has the focus when the window opens
        recent_.load();
        Image1->setVisible(variant_to_bool(setting_value(QStringLiteral("general_show_background_pictures"))));
    } catch (const std::exception& failure) {
        QApplication::restoreOverrideCursor();
        // A RuntimeError adds its number to the message; any other exception shows 0, followed by
        // the numerics' last error text.
        const auto* error = dynamic_cast<const RuntimeError*>(&failure);
        guide_message(QStringLiteral("Internal Error trapped.") + u'\r' + u'(' +
                      QString::number(error ? error->number() : 0) + QStringLiteral(") ") +
                      QString::fromUtf8(failure.what()) + u'\r' +
                      QString::fromStdString(nr_error_message));
    }
}

void frmRGT::init_default_grid()
{
    init_grid(variant_to_int(setting_value(QStringLiteral("table_cols"))),
              variant_to_int(setting_value(QStringLiteral("table_rows"))));
}

void frmRGT::init_grid(int cols, int rows)
{
    // cols and rows count data cells, and the grid gets one more of each for the headers and row
    // numbers. For example, 5 columns and 10 rows give a grid of 6 columns and 11 rows.
    grdMain->setRows(rows + 1);
    grdMain->setCols(cols + 1);
    // false drops every stored formula, since a fresh grid has no formula columns.
    redim_col_transpose_functions(grdMain->Cols() - 1, false);
    grdMain->setColWidth(0, kRowNumberWidth);
    for (int c = 1; c < grdMain->Cols(); ++c) grdMain->setColWidth(c, kDataColWidth);
    number_rows(1, rows);
    QStringList names;
    for (int c = 1; c <= cols; ++c) names << default_column_name(c);
    grdMain->setTextBlock(0, 1, {names});
    grdMain->setColAlignment(0, GridAlign::CenterTop);
    // Rows a file or a paste adds later look like the others.
    for (int c = 1; c < grdMain->Cols(); ++c) grdMain->setColAlignment(c, GridAlign::LeftCenter);
    style_data_cells();
    style_header_row();
    // The current cell ends up as the first data cell.
    grdMain->setCol(1);
    grdMain->setRow(1);
}

void frmRGT::number_rows(int first, int last)
{
    // Writes rows first to last of column 0 with at least two digits; an empty range does nothing.
    if (last < first) return;
    // "#00". Rows the grid has just gained (its last one still unnumbered) are numbered in a
    // column built apart and handed over whole; numbers already in place are rewritten where
    // they stand, which costs no memory.
    const auto number_text = [](int number, char (&digits)[16]) {
        char reversed[16];
        int length = 0;
        do {
            reversed[length++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0);
        if (length == 1) reversed[length++] = '0';
        for (int k = 0; k < length; ++k) digits[k] = reversed[length - 1 - k];
        return QLatin1StringView(digits, length);
    };
    char digits[16];
    // The whole-column path applies only when last is the grid's final row and that row's number
    // is still empty, as after setRows grows the grid.
    if (last == grdMain->Rows() - 1 && grdMain->textView(last, 0).isEmpty()) {
        GridColumnTexts numbers;
        // Reserves last+1 rows and room for the characters, counting each number at the length of
        // last's, which is the longest.
        numbers.reserve(last + 1, static_cast<std::size_t>(last - first + 1) * number_text(last, digits).size(),
                        GridCellsBlock::make(static_cast<std::size_t>(last) + 1));
        // The digits of one number, counted up from the next: most rows change only the last.
        QLatin1StringView text = number_text(first, digits);
        int length = static_cast<int>(text.size());
        // The digit string is incremented in place: trailing 9s become 0 and the next digit rises,
        // and if every digit was 9, a 1 leads and the length grows. For example, 09 becomes 10 and
        // 99 becomes 100.
        for (int row = first; row <= last; ++row) {
            numbers.append(row, QLatin1StringView(digits, length));
            int k = length - 1;
            while (k >= 0 && digits[k] == '9') digits[k--] = '0';
            if (k >= 0) {
                ++digits[k];
            } else {
                digits[0] = '1';
                digits[length++] = '0';
            }
        }
        grdMain->setColumnTexts(0, first, std::move(numbers));
    } else {
        char16_t wide[16];
        // Otherwise each row's number goes through the per-cell callback, which widens the Latin-1
        // digits into wide; the same buffer is used for every cell.
        grdMain->setTextBlock(first, 0, last - first + 1, 1, [&](int i, int) {
            const QLatin1StringView text = number_text(first + i, digits);
            for (qsizetype k = 0; k < text.size(); ++k) wide[k] = static_cast<char16_t>(text[k].unicode());
            return QStringView(wide, text.size());
        });
    }
    // The layout's width shows row numbers of up to three digits; a file, a paste or the Row menu
    // may give the table more rows, and the column grows to show the largest number whole.
    constexpr int kLayoutRowDigits = 3;
    const QString largest = grdMain->TextMatrix(grdMain->Rows() - 1, 0);
    // A fourth digit (1000 rows or more) makes col_width_for_header size the column for the
    // largest number, never narrower than kRowNumberWidth.
    grdMain->setColWidth(0, largest.size() <= kLayoutRowDigits
                                ? kRowNumberWidth
                                : col_width_for_header(*grdMain, largest, kRowNumberWidth));
}

void frmRGT::clear_all_cells()
{
    // Empties every data cell, leaving headers and row numbers as they are.
    grdMain->setTextBlock(1, 1, grdMain->Rows() - 1, grdMain->Cols() - 1, [](int, int) { return QStringView(); });
}

void frmRGT::style_data_cells()
{
    // Selects every data cell and sets its alignment with the Repeat fill style, then goes back to
    // Single fill and the first data cell.
    grdMain->setRow(1);
    grdMain->setCol(1);
    grdMain->setRowSel(grdMain->Rows() - 1);
    grdMain->setColSel(grdMain->Cols() - 1);
    grdMain->setFillStyle(GridFillStyle::Repeat);
    grdMain->setCellAlignment(GridAlign::LeftCenter);
    grdMain->setFillStyle(GridFillStyle::Single);
    grdMain->setRow(1);
    grdMain->setCol(1);
}

void frmRGT::style_header_row()
{
    // The same steps for row 0, from column 0 to the last column, bottom-centred.
    grdMain->setRow(0);
    grdMain->setCol(0);
    grdMain->setColSel(grdMain->Cols() - 1);
    grdMain->setFillStyle(GridFillStyle::Repeat);
    grdMain->setCellAlignment(GridAlign::CenterBottom);
    grdMain->setFillStyle(GridFillStyle::Single);
    grdMain->setRow(1);
    grdMain->setCol(1);
}

void frmRGT::ensure_table_size(int rows, int cols)
{
    // Grows the grid to hold rows data rows and cols data columns; it never shrinks.
    const int old_rows = grdMain->Rows();
    const int old_cols = grdMain->Cols();
    if (rows + 1 > old_rows) {
        grdMain->setRows(rows + 1);
        // old_rows is already the index of the first new row, since row 0 is the header.
        number_rows(old_rows, rows);
    }
    if (cols + 1 > old_cols) {
        grdMain->setCols(cols + 1);
        QStringList names;
        // New columns get default names, the data width and left alignment, and the formula store
        // grows while keeping the formulas already there.
        for (int c = old_cols; c <= cols; ++c) {
            names << default_column_name(c);
            grdMain->setColWidth(c, kDataColWidth);
            grdMain->setColAlignment(c, GridAlign::LeftCenter);
        }
        grdMain->setTextBlock(0, old_cols, {names});
        redim_col_transpose_functions(grdMain->Cols() - 1, true);
        style_header_row();
    }
}

void frmRGT::Form_Activate() { update_status_panels(); }

void frmRGT::update_status_panels() { show_problem_panels(table_title_, table_path_); }

// True when the table is saved or the user lets it go.
bool frmRGT::ask_before_closing() { return Form_QueryUnload(); }

void frmRGT::closeEvent(QCloseEvent* event)
{
    // When may_close says no, the close is ignored and the window stays as it was.
    if (!may_close()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    Form_Unload();
}

bool frmRGT::Form_QueryUnload()
{
    return saved_or_allowed_to_drop(QStringLiteral("Data table not saved. Do you want to save it before closing ?"));
}

void frmRGT::Form_Unload()
{
    // A column-definition dialog works on this table only: it goes with it.
    for (frmColTranspose* dialog : findChildren<frmColTranspose*>()) dialog->close();
    table_path_.clear();
    table_title_.clear();
    update_status_panels();
}

bool frmRGT::saved_or_allowed_to_drop(const QString& question)
{
    // Work that could not be saved (Save As cancelled, a failed write) is kept.
    const WorkName work{QStringLiteral("Data table"), table_title_, table_path_};
    // Choosing to save runs save_table; that counts as allowed only if table_saved_ is then true.
    return may_drop_unsaved_work(*this, work, table_saved_, question, [this] {
        save_table();
        return table_saved_;
    });
}

// ---- Layout -----------------------------------------------------------------------------------

void frmRGT::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

// Grows the window to the room the current regression tab needs, unless it is minimized or
// maximized, and then lays out the tabs and the background in the client area.
void frmRGT::Form_Resize()
{
    if (isMinimized()) return;
    // Inside the main window area the frame is the QMdiSubWindow; a standalone window is its own
    // frame.
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    const int tab = sstMainTable->currentIndex();
    if (regression_ && !isMaximized() && !frame->isMaximized()) {
        const QRect reg = regression_->tab_set_rect(1);
        const QRect inner = regression_->tab_set_rect(tab);
        const int outer_height = pixels_to_twips(frame->height());
        const int outer_width = pixels_to_twips(frame->width());
        // Least height in twips: the Regression tab set's height, plus 800, plus its top, plus the
        // strip.
        const int min_height = reg.height() + 800 + reg.top() + kStripHeight;
        // Only the Regression and Analysis tabs with a non-empty tab set ask for a least width.
        const bool wide_tab = (tab == 1 || tab == 2) && !inner.isEmpty();
        int height = outer_height;
        int width = outer_width;
        if (!reg.isEmpty() && outer_height < min_height) height = min_height;
        // A window narrower than the tab set's width plus 800 twips and its left is widened to the
        // width plus 1800 and its left.
        if (wide_tab && outer_width < inner.width() + 800 + inner.left()) width = inner.width() + 1800 + inner.left();
        if (height != outer_height || width != outer_width) {
            const QSize before = frame->size();
            frame->resize(twips_to_pixels(width), twips_to_pixels(height));
            // The resize comes back here; a window that may not grow (the window area is full)
            // is laid out as it is.
            if (frame->size() != before) return;
        }
        // The same room declared as the window's least size (its frame's in the window area), so
        // that the main window's arrangements keep to it too; never beyond the largest size the
        // window may take.
        const QSize least = QSize(twips_to_pixels(wide_tab ? inner.width() + 800 + inner.left() : 0),
                                  twips_to_pixels(reg.isEmpty() ? 0 : min_height))
                                .boundedTo(frame->maximumSize());
        if (frame->minimumSize() != least) frame->setMinimumSize(least);
    }
    const QWidget* panel = centralWidget();
    const int client_width = pixels_to_twips(panel->width());
    const int client_height = pixels_to_twips(panel->height());
    // Never negative, so a panel shorter than the strip gives tabs of height 0.
    const int tab_height = positive_or(client_height - kStripHeight, 0);
    sstMainTable->setGeometry(0, twips_to_pixels(kStripHeight), twips_to_pixels(client_width),
                              twips_to_pixels(tab_height));
    // The background is laid out only when the settings show it; its height is the client height
    // minus the tabs, which is the strip.
    if (Image1->isVisibleTo(this))
        Image1->setGeometry(0, 0, twips_to_pixels(client_width),
                            twips_to_pixels(positive_or(client_height - tab_height, 0)));
}

// ---- Tabs and keys ----------------------------------------------------------------------------

void frmRGT::sstMainTable_Click(int /*previous_tab*/)
{
    // Tab 0 shows the table's strip controls and menus; the other tabs hide the editor box and
    // pictures and show cmdSolve when a regression part exists. Each tab is then set up if needed,
    // and the window is laid out again.
    const int tab = sstMainTable->currentIndex();
    const bool table = tab == 0;
    lblGridCellPos->setVisible(table);
    lblFormula->setVisible(table);
    if (table) {
        // A formula column's cells are computed, so the editor box gives way to lblFormula there.
        txtGridCell->setVisible(!column_has_formula(grdMain->Col()));
    } else {
        txtGridCell->hide();
        show_imgXV(false);
    }
    cmdSolve->setVisible(!table && regression_);  // without the regression part there is nothing to run
    for (QMenu* menu : {mnuEdit, mnuRows, mnuColumns, mnuAlign, mnuFormat, mnuMatrix})
        menu->menuAction()->setVisible(table);
    // Copy Table and the separator after it.
    mnuFileItem(5)->setVisible(table);
    mnuFileItem(6)->setVisible(table);
    fill_current_tab();
    Form_Resize();
}

void frmRGT::fill_current_tab()
{
    const int tab = sstMainTable->currentIndex();
    // Each part is set up once, until invalidate_tab_setup or reset_regression_part clears its
    // flag.
    if (tab == 1 && !regre_was_initialized_) initialize_regression();
    if ((tab == 2 || tab == 3) && !analy_was_initialized_) initialize_analysis();
}

void frmRGT::Form_KeyDown(int& key_code, int /*shift*/)
{
    // Acts only on a tab other than the table while cmdSolve shows. Setting key_code to 0 makes
    // eventFilter swallow the key.
    if (key_code == 116 && sstMainTable->currentIndex() != 0 && cmdSolve->isVisible()) {
        cmdSolve_Click();
        key_code = 0;
    }
}

bool frmRGT::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        // Key preview: the first delivery of a key to a control of this window; a key a control
        // leaves unused travels on to its parents, where it is not looked at again.
        auto* target = qobject_cast<QWidget*>(watched);
        // Only a focused control inside this window is previewed, so a key is looked at once and
        // not again as it passes to the parents.
        if (target && target == focusWidget() && isAncestorOf(target)) {
            auto* key = static_cast<QKeyEvent*>(event);
            int code = key_code(key);
            if (code != 0) {
                Form_KeyDown(code, shift_state(key->modifiers()));
                // 0 means Form_KeyDown used the key, and returning true stops it there.
                if (code == 0) return true;
            }
        }
    }
    if (watched == txtGridCell) {
        if (type == QEvent::FocusIn) txtGridCell_GotFocus();
        if (type == QEvent::KeyPress) {
            // txtGridCell_KeyPress may set ascii to 0, which swallows the typed character.
            int ascii = typed_char(static_cast<QKeyEvent*>(event));
            if (ascii != 0) {
                txtGridCell_KeyPress(ascii);
                if (ascii == 0) return true;
            }
        }
        // Auto-repeats are skipped, so txtGridCell_KeyUp runs once for each real release.
        if (type == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            int code = key_code(static_cast<QKeyEvent*>(event));
            txtGridCell_KeyUp(code, shift_state(static_cast<QKeyEvent*>(event)->modifiers()));
        }
    }
    for (int index = 0; index < 2; ++index) {
        if (watched != imgXV[static_cast<std::size_t>(index)]) continue;
        if (type == QEvent::MouseButtonPress) {
            // A click is a press and a release on the same picture; pressed_picture_ is -1 when no
            // picture is pressed.
            pressed_picture_ = index;
            imgXV_MouseDown(index);
        } else if (type == QEvent::MouseButtonRelease) {
            imgXV_MouseUp(index);
            const bool clicked = pressed_picture_ == index;
            pressed_picture_ = -1;
            if (clicked) imgXV_Click(index);
        }
    }
    // Unless swallowed above, every event goes on to its target as usual.
    return QMainWindow::eventFilter(watched, event);
}

// ---- The regression part ----------------------------------------------------------------------

void frmRGT::initialize_regression()
{
    if (regression_) regression_->initialize_regression();
}

void frmRGT::initialize_analysis()
{
    if (regression_) regression_->initialize_analysis();
}

void frmRGT::cmdSolve_Click()
{
    if (regression_) regression_->cmdSolve_Click();
}

void frmRGT::build_grdNlrGuess(const QString& model, const QString& dep_var)
{
    if (regression_) regression_->build_grdNlrGuess(model, dep_var);
}

void frmRGT::reset_regression_part()
{
    // Clears the model and returns to the table tab, so both parts are set up afresh the next time
    // they are shown.
    analy_was_initialized_ = false;
    regre_was_initialized_ = false;
    model_params.clear();
    model_indep_vars.clear();
    txtNoneLinearModel->clear();
    sstMainTable->setCurrentIndex(0);
    // Leaves only the header row of the guesses grid.
    grdNlrGuess->setRows(1);
}

void frmRGT::invalidate_tab_setup(bool changed)
{
    // changed true clears whichever flags are set, and false leaves them; a flag that is not set
    // stays unset either way.
    if (analy_was_initialized_) analy_was_initialized_ = !changed;
    if (regre_was_initialized_) regre_was_initialized_ = !changed;
}

// ---- Rows, popup, Window and Help menus -------------------------------------------------------

void frmRGT::mnuRowsItem_Click(int index)
{
    if (index == 3) {
        // Inserts an empty row before the current row. Delete does nothing when the grid has only
        // its header and one data row.
        grdMain->AddItem(QString(), grdMain->Row());
    } else if (index == 4) {
        if (grdMain->Rows() <= 2) return;  // the grid keeps its last data row
        grdMain->RemoveItem(grdMain->Row());
    } else {
        return;
    }
    // Every row is renumbered, because an insert or removal shifts every later number.
    number_rows(1, grdMain->Rows() - 1);
    for (int c = 1; c < grdMain->Cols(); ++c) grdMain->setColAlignment(c, GridAlign::LeftCenter);
    table_saved_ = false;
    // Brings the editor box in line with the current cell after the rows shifted.
    reload_editor();
}

void frmRGT::mnuPopupItem_Click(int index)
{
    // Popup 1 to 4 are Edit 0 to 3, 6 is Column Name (7), 7 is Column Definition (6), and 9 and 10
    // are Row Insert and Delete.
    if (index >= 1 && index <= 4) mnuEditItem_Click(index - 1);
    if (index == 6) mnuColsItem_Click(7);
    if (index == 7) mnuColsItem_Click(6);
    if (index == 9) mnuRowsItem_Click(3);
    if (index == 10) mnuRowsItem_Click(4);
}

void frmRGT::grdMain_MouseUp(int button, int /*shift*/, int x, int y)
{
    if (button != 2) return;
    // x and y are grid coordinates, mapped to the screen so the menu opens at the click.
    mnuPopup->popup(grdMain->mapToGlobal(QPoint(x, y)));
}

void frmRGT::mnuWindowItem_Click(int index)
{
    // Only indexes 0 to 3 arrange the windows, and only while the main window exists.
    if (index > 3) return;
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) main_window->arrange(index);
}

void frmRGT::mnuHelpItem_Click(int index)
{
    if (index == 0) show_help(help_file_path());
    if (index == 1) frmAbout::show_modal(this);
}

// ---- Registration -----------------------------------------------------------------------------

void register_rgt_window_kind()
{
    // Registers how to make a table window and how to load a file into one; the load fails for a
    // window of any other kind.
    WindowKindEntry entry;
    entry.create = [] { return new frmRGT; };
    entry.load = [](QWidget* window, const QString& path) {
        auto* table = qobject_cast<frmRGT*>(window);
        return table && table->file_open(true, path);
    };
    register_window_kind(WindowKind::RGT, std::move(entry));
}

}  // namespace kes
