/*
 * Runs the nonlinear equations window: a strip of controls placed in twips above a grid of
 * equations, with a shaded background label and a status bar of three panels below. Every control,
 * menu and event-filter event reaches its handler through guarded, so a handler's std::exception
 * is shown as a guide message and goes no further. Form_Load fills the grid's headers and the
 * method list. Form_Resize, run on each resize of the central widget, lays out the grid, the
 * status bar and the background. The grid's rows (equation, initial guess, comment) are read by
 * count_equations and grid_rows. register_nle_window_kind lets the main window create and load
 * this window kind.
 */
#include "nle/frmNLE.h"

#include "app/ChildActivation.h"
#include "app/ChildShortcuts.h"
#include "app/WindowKinds.h"
#include "app/MenuItems.h"
#include "app/Pictures.h"
#include "app/ProblemFiles.h"
#include "app/ProblemWindow.h"
#include "app/basGeneral_Lib.h"
#include "app/basGridHelpers.h"
#include "app/basMain_Kes.h"
#include "app/basSettings.h"
#include "app/frmAbout.h"
#include "app/frmMDIKestrane.h"
#include "expr/clsParse.h"
#include "platform/Dialogs.h"
#include "platform/ElidedLabel.h"
#include "platform/Grid.h"
#include "platform/Help.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>
#include <functional>

namespace kes {

namespace {

// The top of the grid, in twips; the control strip lies above it, and both Form_Resize and the
// central widget's minimum height are measured from it.
constexpr int kGridTop = 1260;  // twips
// Width, in twips, kept out of the equation column for the grid's vertical scroll bar.
constexpr int kScrollBarRoom = 260;
constexpr int kNumberColWidth = 400;
constexpr int kGuessColWidth = 1000;
// One text serves as the guess column's header and as the text its width is fitted to, so the
// header always fits.
const QString kGuessHeader = QStringLiteral("Initial guess");
// chkComments switches the comment column between this width and 0.
constexpr int kCommentColWidth = 3000;

// Every control's event reaches its handler through here, so that no failure leaves an event
// handler: it is shown instead.
void guarded(const std::function<void()>& handler)
{
    // Only failures derived from std::exception are caught here; their what() text becomes the
    // message, read as UTF-8.
    try {
        handler();
    } catch (const std::exception& failure) {
        guide_message(QString::fromUtf8(failure.what()));
    }
}

// The button has no parent yet; build_controls gives it the central widget as its parent.
QPushButton* caption_button(const QString& caption, const QString& tip)
{
    auto* button = new QPushButton(caption);
    button->setToolTip(tip);
    return button;
}

}  // namespace

// The controls are made without a parent and handed to the central widget by build_controls. The
// menus go onto the bar in the order they are named here.
frmNLE::frmNLE(QWidget* parent)
    : ProblemWindow(parent),
      lblAll(new QLabel(QStringLiteral("Solve with:"))),
      cmbMethod(new QComboBox),
      lblLower(new QLabel(QStringLiteral("Lower limit"))),
      txtnle_min_ini_guess(new QLineEdit),
      lblUpper(new QLabel(QStringLiteral("Upper limit"))),
      txtnle_max_ini_guess(new QLineEdit),
      chkComments(new QCheckBox),
      lblComments(new QLabel(QStringLiteral("Comments"))),
      chkGraph(new QCheckBox),
      lblGraph(new QLabel(QStringLiteral("Graph"))),
      cmdNewRoot(caption_button(QStringLiteral("Add &NLE"), QStringLiteral("Enter new implicit equation"))),
      cmdNewEquation(caption_button(QStringLiteral("&Add EE"), QStringLiteral("Enter new explicit equation"))),
      cmdRemove(caption_button(QStringLiteral("Remove"), QStringLiteral("Delete an equation"))),
      cmdEdit(caption_button(QStringLiteral("Edit"), QStringLiteral("Alter an equation"))),
      cmdShowallvars(picture_button(QStyle::SP_FileDialogDetailedView, QStringLiteral("Show list of variables"))),
      cmdUpDwn{picture_button(QStyle::SP_ArrowDown, QStringLiteral("Move down")),
               picture_button(QStyle::SP_ArrowUp, QStringLiteral("Move up"))},
      imgTraffic(new QLabel),
      cmdRun(picture_button(QStyle::SP_MediaPlay, QStringLiteral("Solve it ..."))),
      grdRoots(new Grid),
      stbNLE(new QStatusBar),
      Image1(new QLabel),
      mnuFile(menuBar()->addMenu(QStringLiteral("&File"))),
      mnuEdit(menuBar()->addMenu(QStringLiteral("&Edit"))),
      mnuSolution(menuBar()->addMenu(QStringLiteral("&Program"))),
      mnuWindow(menuBar()->addMenu(QStringLiteral("&Window"))),
      mnuSample(menuBar()->addMenu(QStringLiteral("E&xamples"))),
      mnuHelp(menuBar()->addMenu(QStringLiteral("&Help"))),
      mnuPopup(new QMenu(QStringLiteral("Popup"), this)),
      recent_files_(QStringLiteral("\\files_nle"), file_items_, 9, RecentFilesMenu::OnceFull::KeepChanging)
{
    // The order matters: Form_Load fills the grid and the method list, so the controls and menus
    // must exist before it runs.
    setAttribute(Qt::WA_DeleteOnClose);  // a closed window is unloaded
    menuBar()->setNativeMenuBar(false);   // the menus belong to this window, not the desktop's bar
    give_own_shortcuts_priority(this);
    on_window_activation(this, [this] { Form_Activate(); });
    build_controls();
    build_menus();
    Form_Load();
}

frmNLE::~frmNLE() = default;

QSize frmNLE::sizeHint() const { return {twips_to_pixels(9600), twips_to_pixels(6000)}; }

// Puts every control on a central widget at its place in twips, makes the status bar's panels, and
// connects each signal to its handler through guarded.
void frmNLE::build_controls()
{
    client_ = new QWidget;
    setCentralWidget(client_);
    // The central widget's resize events come back through eventFilter and run Form_Resize.
    client_->installEventFilter(this);

    // Image1 first, so that every other control lies above it.
    Image1->setParent(client_);
    // In object mode the gradient's 0..1 spans the label's own height, so the shade runs from top
    // to bottom whatever size Form_Resize gives the label.
    QLinearGradient shade(0, 0, 0, 1);
    shade.setCoordinateMode(QGradient::ObjectMode);
    shade.setColorAt(0, QColor(0xe8, 0xee, 0xf6));
    shade.setColorAt(1, QColor(0xc8, 0xd4, 0xe6));
    QPalette palette = Image1->palette();
    palette.setBrush(QPalette::Window, shade);
    Image1->setPalette(palette);
    Image1->setAutoFillBackground(true);
    // It takes no room until Form_Resize sizes it, and only when it is visible.
    Image1->setGeometry(0, 0, 0, 0);

    struct Place {
        QWidget* control;
        int left, top, width, height;
    };
    // Each place is left, top, width and height in twips, inside the central widget.
    const Place places[] = {
        {lblAll, 120, 120, 780, 195},
        {cmbMethod, 120, 360, 1212, 315},
        {lblLower, 3060, 120, 735, 195},
        {txtnle_min_ini_guess, 3060, 360, 795, 288},
        {lblUpper, 3960, 120, 735, 195},
        {txtnle_max_ini_guess, 3960, 360, 795, 288},
        {chkComments, 1500, 420, 195, 195},
        {lblComments, 1740, 435, 795, 225},
        {chkGraph, 4920, 405, 195, 195},
        {lblGraph, 5160, 420, 435, 195},
        {cmdNewRoot, 120, 780, 852, 375},
        {cmdNewEquation, 1080, 780, 852, 375},
        {cmdRemove, 2040, 780, 852, 375},
        {cmdEdit, 3000, 780, 852, 375},
        {cmdShowallvars, 3960, 780, 492, 372},
        {cmdUpDwn[0], 4800, 780, 495, 375},
        {cmdUpDwn[1], 5400, 780, 495, 375},
        {imgTraffic, 6120, 660, 495, 495},
        {cmdRun, 6840, 780, 495, 375},
    };
    // The strip's places were measured for a small font, so it takes one; a caption that still
    // needs more room than its place gets it.
    QFont strip_font = font();
    // std::min only ever shrinks the font, so a font already smaller than 7.5 points is kept.
    strip_font.setPointSizeF(std::min(strip_font.pointSizeF(), 7.5));
    for (const Place& p : places) {
        p.control->setParent(client_);
        p.control->setFont(strip_font);
        QRect place = twips_rect(p.left, p.top, p.width, p.height);
        // Only labels grow to their size hint; buttons, boxes and check boxes keep the place
        // measured for them.
        if (qobject_cast<QLabel*>(p.control)) place.setWidth(std::max(place.width(), p.control->sizeHint().width()));
        p.control->setGeometry(place);
    }
    grdRoots->setParent(client_);
    stbNLE->setParent(client_);
    stbNLE->setSizeGripEnabled(false);
    // panels_ is 0-based here, while stbNLE_panel numbers the panels 1 to 3; the third panel alone
    // stretches, with stretch 1, to take the bar's remaining width.
    for (int i = 0; i < 3; ++i) {
        // The counts show whole; a long warning is cut, and shows whole on hover.
        panels_[i] = i == 2 ? new ElidedLabel(stbNLE) : new QLabel(stbNLE);
        panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panels_[i]->setMinimumWidth(twips_to_pixels(2200));
        stbNLE->addWidget(panels_[i], i == 2 ? 1 : 0);
    }
    // Never shorter than its controls and the status bar below them, which would lie over them,
    // nor narrower than the status bar's panels, which would lie over each other.
    client_->setMinimumHeight(twips_to_pixels(kGridTop) + stbNLE->sizeHint().height());
    client_->setMinimumWidth(stbNLE->minimumSizeHint().width());
    imgTraffic->setScaledContents(true);
    // The comment column starts out shown, which matches the kCommentColWidth that
    // setup_Roots_grid gives it.
    chkComments->setChecked(true);
    // Clicks on the labels and the bound boxes' loss of focus are caught in eventFilter, because
    // these widgets have no such signals.
    lblComments->installEventFilter(this);
    lblGraph->installEventFilter(this);
    txtnle_min_ini_guess->installEventFilter(this);
    txtnle_max_ini_guess->installEventFilter(this);

    // The signal's arguments are dropped; each handler is a member function that takes none.
    const auto on = [this](auto* sender, auto signal, void (frmNLE::*handler)()) {
        connect(sender, signal, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    on(cmbMethod, &QComboBox::activated, &frmNLE::cmbMethod_Click);
    // Another method is a change of the problem; the one it has, chosen again, is not.
    connect(cmbMethod, &QComboBox::currentIndexChanged, this, [this] { set_problem_saved(false); });
    on(chkComments, &QCheckBox::toggled, &frmNLE::chkComments_Click);
    on(txtnle_min_ini_guess, &QLineEdit::textChanged, &frmNLE::txtnle_min_ini_guess_Change);
    on(txtnle_max_ini_guess, &QLineEdit::textChanged, &frmNLE::txtnle_max_ini_guess_Change);
    on(cmdNewRoot, &QPushButton::clicked, &frmNLE::cmdNewRoot_Click);
    on(cmdNewEquation, &QPushButton::clicked, &frmNLE::cmdNewEquation_Click);
    on(cmdRemove, &QPushButton::clicked, &frmNLE::cmdRemove_Click);
    on(cmdEdit, &QPushButton::clicked, &frmNLE::cmdEdit_Click);
    on(cmdShowallvars, &QPushButton::clicked, &frmNLE::cmdShowallvars_Click);
    on(cmdRun, &QPushButton::clicked, &frmNLE::cmdRun_Click);
    on(grdRoots, &Grid::EnterCell, &frmNLE::grdRoots_EnterCell);
    on(grdRoots, &Grid::DblClick, &frmNLE::grdRoots_DblClick);
    // Index 0 is the down button and index 1 is the up button.
    for (int index : {0, 1})
        connect(cmdUpDwn[index], &QPushButton::clicked, this, [this, index] { guarded([&] { cmdUpDwn_Click(index); }); });
    // key_code is passed by reference, so the handler can change the key the grid goes on to see.
    connect(grdRoots, &Grid::KeyDown, this, [this](int& key_code, int shift) {
        guarded([&] { grdRoots_KeyDown(key_code, shift); });
    });
    connect(grdRoots, &Grid::KeyPress, this, [this](int& key_ascii) { guarded([&] { grdRoots_KeyPress(key_ascii); }); });
    connect(grdRoots, &Grid::MouseUp, this, [this](int button, int shift, int x, int y) {
        guarded([&] { grdRoots_MouseUp(button, shift, x, y); });
    });
}

// Builds the menus. Items are registered by index; the gaps (file items 4 and 5, help item 1)
// leave those indexes unused.
void frmNLE::build_menus()
{
    // Each menu's items reach its one click handler with their index.
    const auto handler = [this](void (frmNLE::*click)(int)) {
        return [this, click](int index) { guarded([&] { (this->*click)(index); }); };
    };

    const auto file = handler(&frmNLE::mnuFileItem_Click);
    add_menu_item(this, mnuFile, file_items_, 0, QStringLiteral("&Open"), file, QKeySequence(Qt::CTRL | Qt::Key_O));
    add_menu_item(this, mnuFile, file_items_, 1, QStringLiteral("&Save"), file, QKeySequence(Qt::CTRL | Qt::Key_S));
    add_menu_item(this, mnuFile, file_items_, 2, QStringLiteral("Save &As..."), file);
    add_menu_separator(mnuFile, file_items_, 3);
    add_menu_item(this, mnuFile, file_items_, 6, QStringLiteral("&Close"), file);
    add_menu_item(this, mnuFile, file_items_, 7, QStringLiteral("Close All"), file);
    add_menu_separator(mnuFile, file_items_, 8);
    // Items 9 to 12 have no caption here; they are the slots for the recent files shown by
    // recent_files_.
    for (int index = 9; index <= 12; ++index) add_menu_item(this, mnuFile, file_items_, index, QString(), file);
    add_menu_separator(mnuFile, file_items_, 13);
    add_menu_item(this, mnuFile, file_items_, 14, QStringLiteral("E&xit"), file);
    // The enabled state is set each time the menu is about to open, rather than kept up to date as
    // the problem changes.
    connect(mnuFile, &QMenu::aboutToShow, this, [this] { guarded([this] { mnuFile_Click(); }); });

    const auto edit = handler(&frmNLE::mnuEditItem_Click);
    add_menu_item(this, mnuEdit, edit_items_, 1, QStringLiteral("Enter problem title..."), edit);
    add_menu_item(this, mnuEdit, edit_items_, 2, QStringLiteral("&Duplicate Equation"), edit, QKeySequence(Qt::Key_F8));
    add_menu_item(this, mnuEdit, edit_items_, 3, QStringLiteral("Copy all"), edit);
    connect(mnuEdit, &QMenu::aboutToShow, this, [this] { guarded([this] { mnuEdit_Click(); }); });

    const auto popup = handler(&frmNLE::mnuPopupItem_Click);
    add_menu_item(this, mnuPopup, popup_items_, 1, QStringLiteral("Edit"), popup);
    add_menu_item(this, mnuPopup, popup_items_, 2, QStringLiteral("Remove"), popup);

    const auto solution = handler(&frmNLE::mnuSolutionItem_Click);
    add_menu_item(this, mnuSolution, solution_items_, 1, QStringLiteral("&Solve"), solution, QKeySequence(Qt::Key_F5));
    add_menu_item(this, mnuSolution, solution_items_, 2, QStringLiteral("Clear"), solution);

    add_window_menu_items(this, mnuWindow, window_items_, handler(&frmNLE::mnuWindowItem_Click));

    // The examples are separate items, each with its own handler.
    MenuItems samples;
    // Each example item passes its own number to load_example.
    const auto sample = [this](int number) { guarded([&] { load_example(number); }); };
    mnuSample1 = add_menu_item(this, mnuSample, samples, 1, QStringLiteral("&1 - Solution of a quadratic equation"),
                               sample, QKeySequence(Qt::Key_F2));
    mnuSample2 = add_menu_item(this, mnuSample, samples, 2, QStringLiteral("&2 - Gas volume from SRK equation of state"),
                               sample);
    mnuSample3 = add_menu_item(this, mnuSample, samples, 3, QStringLiteral("&3 - Calculation of pipe diameter "), sample);
    mnuSample4 = add_menu_item(this, mnuSample, samples, 4, QStringLiteral("&4 - Three phase bubble point "), sample);

    const auto help = handler(&frmNLE::mnuHelpItem_Click);
    add_menu_item(this, mnuHelp, help_items_, 0, QStringLiteral("&Contents"), help, QKeySequence(Qt::Key_F3));
    add_menu_item(this, mnuHelp, help_items_, 2, QStringLiteral("&About..."), help);
}

// Each lookup takes the index that its item was registered with in build_menus.
QAction* frmNLE::mnuFileItem(int index) const { return menu_item(file_items_, index); }
QAction* frmNLE::mnuEditItem(int index) const { return menu_item(edit_items_, index); }
QAction* frmNLE::mnuSolutionItem(int index) const { return menu_item(solution_items_, index); }
QAction* frmNLE::mnuWindowItem(int index) const { return menu_item(window_items_, index); }
QAction* frmNLE::mnuHelpItem(int index) const { return menu_item(help_items_, index); }
QAction* frmNLE::mnuPopupItem(int index) const { return menu_item(popup_items_, index); }

// Panels are numbered 1 to 3; any other number gives an empty string.
QString frmNLE::stbNLE_panel(int panel) const
{
    return panel >= 1 && panel <= 3 ? panels_[panel - 1]->text() : QString();
}

// ---- Loading, layout, activation and closing

void frmNLE::Form_Load()
{
    // Starts an empty problem. Setting the method marks the problem unsaved through
    // currentIndexChanged, so set_problem_saved(true) has to come after every such step.
    setWindowTitle(QStringLiteral("Nonlinear Equations Solver"));
    setup_Roots_grid();
    cmbMethod->clear();
    cmbMethod->addItems({QStringLiteral("fastnewt"), QStringLiteral("safenewt"), QStringLiteral("safebroydn"),
                         QStringLiteral("constrained")});
    // The list is widened so that its longest entry shows in full.
    cmbMethod->resize(width_for_entries(*cmbMethod, cmbMethod->width()), cmbMethod->height());
    // Index 1 is safenewt; because it is not the constrained method, cmbMethod_Click goes on to
    // drop guess suffixes from the grid, which is empty at this point.
    cmbMethod->setCurrentIndex(1);
    cmbMethod_Click();
    grdRoots->setRow(1);
    grdRoots->setCol(1);
    nle_min_ini_guess = 0;
    nle_max_ini_guess = 0;
    update_num_vars();
    problem_path.clear();
    set_problem_saved(true);
    problem_title.clear();
    recent_files_.load();
    // Whether the background picture shows depends on the user's setting; Form_Resize sizes it
    // only when it is visible.
    Image1->setVisible(
        variant_to_bool(setting_value(QStringLiteral("general_show_background_pictures"))));
}

// Sets the grid's four columns: number, equation, initial guess and comment. Row 0 and column 0
// are fixed, and rows 1 to Rows-1 are numbered.
void frmNLE::setup_Roots_grid()
{
    grdRoots->setCols(4);
    grdRoots->setFixedRows(1);
    grdRoots->setFixedCols(1);
    grdRoots->setRows(kMinGridRows);
    for (int i = 1; i < grdRoots->Rows(); ++i) grdRoots->setTextMatrix(i, 0, QString::number(i));
    grdRoots->setColWidth(0, kNumberColWidth);
    // The guess column is made wide enough for its header, and never narrower than kGuessColWidth.
    grdRoots->setColWidth(2, col_width_for_header(*grdRoots, kGuessHeader, kGuessColWidth));
    grdRoots->setColWidth(3, kCommentColWidth);
    grdRoots->setTextMatrix(0, 1, QStringLiteral("Implicit equations / explicit equations"));
    grdRoots->setTextMatrix(0, 2, kGuessHeader);
    grdRoots->setTextMatrix(0, 3, QStringLiteral("Comments"));
    grdRoots->setColAlignment(0, GridAlign::CenterCenter);
    for (int col = 1; col <= 3; ++col) grdRoots->setColAlignment(col, GridAlign::LeftCenter);
}

// Sets the grid back to kMinGridRows rows and empties rows 1 to kMinGridRows-1, leaving the
// numbers in column 0.
void frmNLE::clear_roots_grid()
{
    set_row_count(kMinGridRows);
    for (int i = 1; i < kMinGridRows; ++i) {
        grdRoots->setTextMatrix(i, 0, QString::number(i));
        for (int col = 1; col <= 3; ++col) grdRoots->setTextMatrix(i, col, QString());
    }
    nle_min_ini_guess = 0;
    nle_max_ini_guess = 0;
    // Each box's change marks the problem unsaved and runs the analysis, as typing does.
    txtnle_min_ini_guess->setText(QString());
    txtnle_max_ini_guess->setText(QString());
}

void frmNLE::set_row_count(int rows) { grdRoots->setRows(rows); }

// One blank row is always kept below the equations. For example, 12 equations give 13 rows when
// kMinGridRows is smaller than that.
void frmNLE::fit_rows_to_equations() { set_row_count(std::max(count_equations() + 1, kMinGridRows)); }

// Counts the rows with an equation, from row 1 down to the first empty equation cell. With rows 1
// and 2 filled, row 3 empty and row 4 filled, the count is 2.
int frmNLE::count_equations() const
{
    int n = 0;
    while (n + 1 < grdRoots->Rows() && !grdRoots->TextMatrix(n + 1, 1).isEmpty()) ++n;
    return n;
}

// Gives every row below the header, empty rows included (fill_nle_tables skips empty rows), with
// its equation, guess and comment cells.
std::vector<NleRow> frmNLE::grid_rows() const
{
    std::vector<NleRow> rows;
    rows.reserve(static_cast<std::size_t>(grdRoots->Rows()));
    for (int i = 1; i < grdRoots->Rows(); ++i)
        rows.push_back({grdRoots->TextMatrix(i, 1), grdRoots->TextMatrix(i, 2), grdRoots->TextMatrix(i, 3)});
    return rows;
}

// Every event is still passed on to the base class, so nothing watched here is consumed.
bool frmNLE::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client_ && event->type() == QEvent::Resize) {
        guarded([this] { Form_Resize(); });
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lblComments) guarded([this] { lblComments_Click(); });
        if (watched == lblGraph) guarded([this] { lblGraph_Click(); });
    } else if (event->type() == QEvent::FocusOut &&
               (watched == txtnle_min_ini_guess || watched == txtnle_max_ini_guess)) {
        guarded([this] { update_num_vars(); });  // the boxes' LostFocus
    }
    return QMainWindow::eventFilter(watched, event);
}

// Lays the grid out below kGridTop, above the status bar, across the whole width.
void frmNLE::Form_Resize()
{
    const int inner_width = pixels_to_twips(client_->width());
    const int inner_height = pixels_to_twips(client_->height());
    const int status_height = pixels_to_twips(stbNLE->sizeHint().height());
    // A client shorter than kGridTop still gets 30 twips here; the grid height is then clamped to
    // 0 when the status bar takes more than that.
    const int h = inner_height - kGridTop > 0 ? inner_height - kGridTop : 30;
    const int grid_height = h - status_height > 0 ? h - status_height : 0;
    grdRoots->setGeometry(twips_rect(0, kGridTop, inner_width, grid_height));
    // The equation column takes whatever width is left. For example, in a client 9600 twips wide
    // with columns of 400, 1000 and 3000, it gets 9600-400-3000-1000-260 = 4940 twips, or 7940
    // twips when the comment column is hidden; the floor is 5 twips.
    const int rest = inner_width - grdRoots->ColWidth(0) - grdRoots->ColWidth(3) - grdRoots->ColWidth(2) - kScrollBarRoom;
    grdRoots->setColWidth(1, rest > 0 ? rest : 5);
    stbNLE->setGeometry(0, client_->height() - stbNLE->sizeHint().height(), client_->width(),
                        stbNLE->sizeHint().height());
    if (Image1->isVisibleTo(client_)) {
        // The background spans the full width and all of the height that the grid does not take,
        // so it lies behind the strip and the status bar.
        const int image_height = inner_height - grid_height > 0 ? inner_height - grid_height : 0;
        Image1->setGeometry(twips_rect(0, 0, inner_width, image_height));
    }
}

void frmNLE::Form_Activate() { update_status_panels(); }

// False keeps the window open; the user has chosen not to drop the unsaved problem.
bool frmNLE::Form_QueryUnload()
{
    return may_drop_unsaved(QStringLiteral("NLE Problem not saved. Do you want to save it before closing ?"));
}

// With the path and title cleared, the status panels no longer show this window's problem.
void frmNLE::Form_Unload()
{
    problem_path.clear();
    problem_title.clear();
    update_status_panels();
}

// Returns false, leaving the problem as it is, when the user does not agree to drop an unsaved
// problem.
bool frmNLE::clear_problem()
{
    if (!may_drop_unsaved(QStringLiteral("Problem not saved. Do you wish to save it now ?"))) return false;
    clear_roots_grid();
    // This has to come after clear_roots_grid, whose box resets mark the problem unsaved.
    set_problem_saved(true);
    // The empty problem is a new one: its Save must not write over the cleared problem's file.
    problem_path.clear();
    update_status_panels();
    return true;
}

// ---- Problem state shown elsewhere

void frmNLE::update_status_panels() { show_problem_panels(problem_title, problem_path); }

// Remove and Edit are enabled only while the current cell, in any column, holds more than blanks.
void frmNLE::enable_edit_buttons()
{
    const bool on_text = !trim_blanks(grdRoots->Text()).isEmpty();
    cmdRemove->setEnabled(on_text);
    cmdEdit->setEnabled(on_text);
}

// A cancelled prompt leaves both the title and the saved state unchanged.
void frmNLE::title_prompt()
{
    const std::optional<QString> answer = ask_problem_title(problem_title);
    if (!answer) return;
    set_problem_saved(false);
    problem_title = *answer;
}

// ---- Controls' events

void frmNLE::grdRoots_EnterCell() { enable_edit_buttons(); }

void frmNLE::grdRoots_KeyDown(int& key_code, int /*shift*/)
{
    delete_key_removes_row(*grdRoots, key_code, [this] { cmdRemove_Click(); });
}

// A printable key tells the user that rows are entered with the buttons, not typed. Enter is
// cleared to 0, so the grid does not act on it, and opens the editor instead.
void frmNLE::grdRoots_KeyPress(int& key_ascii)
{
    if (key_ascii >= ' ') tell_rows_are_not_typed(*grdRoots, QStringLiteral("Add NLE or Add EE"));
    if (key_ascii != 13) return;
    key_ascii = 0;
    cmdEdit_Click();
}

void frmNLE::grdRoots_DblClick()
{
    // A double click on an empty cell does nothing.
    if (!grdRoots->Text().isEmpty()) cmdEdit_Click();
}

void frmNLE::grdRoots_MouseUp(int button, int /*shift*/, int x, int y)
{
    // Button 2 is the right button; the popup opens at the click point, mapped to screen
    // coordinates.
    if (button == 2 && !grdRoots->Text().isEmpty()) mnuPopup->popup(grdRoots->mapToGlobal(QPoint(x, y)));
}

void frmNLE::chkComments_Click()
{
    // Hiding the column sets its width to 0; the relayout that follows gives the freed width to
    // the equation column.
    grdRoots->setColWidth(3, chkComments->isChecked() ? kCommentColWidth : 0);
    Form_Resize();
}

void frmNLE::lblComments_Click() { chkComments->setChecked(!chkComments->isChecked()); }

void frmNLE::lblGraph_Click()
{
    // The label toggles the graph box only while that box is enabled.
    if (chkGraph->isEnabled()) chkGraph->setChecked(!chkGraph->isChecked());
}

// The constrained method is the only one that keeps the constraint suffixes on the guesses; any
// other method strips them from each guess down to the first blank one.
void frmNLE::cmbMethod_Click()
{
    // Only the constrained solver reads the suffixes; any other method drops them.
    if (cmbMethod->currentIndex() == kConstrainedMethod) return;
    const bool dropped = changes_grid(*grdRoots, [this] {
        for (int i = 1; i < grdRoots->Rows(); ++i) {
            const QString guess = grdRoots->TextMatrix(i, 2);
            if (trim_blanks(guess).isEmpty()) break;
            grdRoots->setTextMatrix(i, 2, without_constraint_suffix(guess));
        }
    });
    enable_edit_buttons();
    // The problem is marked unsaved only when changes_grid reports that something was dropped.
    if (dropped) set_problem_saved(false);
}

// Any edit to a bound marks the problem unsaved and runs the same analysis as losing focus does.
void frmNLE::txtnle_min_ini_guess_Change()
{
    set_problem_saved(false);
    update_num_vars();
}

void frmNLE::txtnle_max_ini_guess_Change()
{
    set_problem_saved(false);
    update_num_vars();
}

// ---- Menus

void frmNLE::mnuFile_Click()
{
    // Item 1 is Save, enabled only while the problem has unsaved changes.
    file_items_.at(1)->setEnabled(!problem_saved_);
    recent_files_.show_in_menu();
}

// Item 2 is Duplicate Equation, enabled only on a non-blank cell.
void frmNLE::mnuEdit_Click() { edit_items_.at(2)->setEnabled(!trim_blanks(grdRoots->Text()).isEmpty()); }

// Indexes 0 to 2 open and save, the closing items share one handler, and any other index is opened
// as a recent file only when it is one of the recent-file slots.
void frmNLE::mnuFileItem_Click(int index)
{
    switch (index) {
    case 0: nles_open(false, QString()); break;
    case 1: save_problem(); break;
    case 2: save_problem_as(); break;
    case kCloseItem:
    case kCloseAllItem:
    case kExitItem: closing_item_Click(index); break;
    default:
        if (recent_files_.is_file_item(index)) open_recent_file(index);
        break;
    }
}

void frmNLE::mnuEditItem_Click(int index)
{
    switch (index) {
    case 1: title_prompt(); break;
    case 2: duplicate_equation(); break;
    case 3: copy_problem_text(); break;
    default: break;
    }
}

// Popup item 1 edits and item 2 removes the equation at the current cell.
void frmNLE::mnuPopupItem_Click(int index)
{
    if (index == 1) cmdEdit_Click();
    if (index == 2) cmdRemove_Click();
}

void frmNLE::mnuWindowItem_Click(int index)
{
    // 0 cascade, 1 tile horizontally, 2 tile vertically, 3 arrange icons; others do nothing.
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) main_window->arrange(index);
}

void frmNLE::mnuHelpItem_Click(int index)
{
    if (index == 0) show_help(help_file_path());
    if (index == 2) frmAbout::show_modal(this);
}

// Each example has its own entry point as well, giving the same result as the menu's number.
void frmNLE::mnuSample1_Click() { load_example(1); }
void frmNLE::mnuSample2_Click() { load_example(2); }
void frmNLE::mnuSample3_Click() { load_example(3); }
void frmNLE::mnuSample4_Click() { load_example(4); }

// ---- Recent files

void frmNLE::add_recent_file(const QString& path) { recent_files_.add(path); }

void frmNLE::refresh_recent_files_menu() { recent_files_.refresh(); }

// A recent file is opened the same way as one loaded by path.
void frmNLE::open_recent_file(int index)
{
    recent_files_.open_item(index, [this](const QString& path) { nles_open(true, path); });
}

// ---- The window kind

void register_nle_window_kind()
{
    WindowKindEntry entry;
    entry.create = [] { return new frmNLE; };
    entry.load = [](QWidget* window, const QString& path) {
        auto* nle = qobject_cast<frmNLE*>(window);
        return nle && nle->nles_open(true, path);
    };
    register_window_kind(WindowKind::NLE, std::move(entry));
}

}  // namespace kes
