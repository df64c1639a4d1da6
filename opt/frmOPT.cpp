/*
 * Implements the optimization problem window: it builds the target box, method list, buttons, the
 * three-column row grid with its in-place line editor, and a three-panel status bar, then wires
 * them and the menus to their handlers. After an edit it reads the grid rows, runs the problem
 * analysis and shows the outcome as a traffic light, status panels, the Solve button's visibility
 * and a stored variables summary. analysis_failure_ keeps what Solve should say when the problem
 * cannot be solved. A column-1 text typed into the cell editor is checked against the other rows
 * before it is written, and problem_saved_ tracks unsaved changes for closing.
 */
#include "opt/frmOPT.h"

#include "app/ChildActivation.h"
#include "app/ChildShortcuts.h"
#include "app/Pictures.h"
#include "app/ProblemFiles.h"
#include "app/ProblemWindow.h"
#include "app/WindowKinds.h"
#include "app/basGeneral_Lib.h"
#include "app/basGridHelpers.h"
#include "app/basMain_Kes.h"
#include "app/basSettings.h"
#include "app/frmAbout.h"
#include "app/frmMDIKestrane.h"
#include "numerics/NR_Hooks.h"
#include "platform/ElidedLabel.h"
#include "platform/Grid.h"
#include "platform/Help.h"
#include "platform/KeyCodes.h"
#include "platform/MsgBox.h"
#include "platform/RichTextView.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>

namespace kes {

namespace {

// A caret two pixels wide, which shows at twice the pixel ratio too.
class WideCaretStyle : public QProxyStyle {
public:
    // Only the text cursor's width is changed; every other metric comes from the wrapped base
    // style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TextCursorWidth) return 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

namespace {

// The number of status-bar panels; panels_ holds them in order, while callers number them from 1
// to kPanels.
constexpr int kPanels = 3;

// Sizes and positions are given in twips and turned into a pixel rectangle by twips_rect.
void place(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(twips_rect(left, top, width, height));
}

// Focus that leaves for a menu, a message box or another program comes back where it was: the
// editor and the target box act only when the user moves on inside the program.
bool focus_moved_on(const QEvent* event)
{
    // The cast holds because the caller passes only FocusOut events. Popup and active-window
    // reasons mean focus went to a menu or another window, which the caller ignores.
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

}  // namespace

// Controls are created without a parent here; build_controls puts them on the central panel, which
// then owns them.
frmOPT::frmOPT(QWidget* parent)
    : ProblemWindow(parent),
      lblAll(new QLabel(QStringLiteral("Target Function:"))),
      txtTarget(new QPlainTextEdit),
      imgTraffic(new QLabel),
      cmbMethod(new QComboBox),
      cmdRemove(new QPushButton(QStringLiteral("Remove"))),
      cmdRun(picture_button(QStyle::SP_MediaPlay, QStringLiteral("Solve it ..."))),
      cmdShowallvars(picture_button(QStyle::SP_FileDialogDetailedView, QStringLiteral("Show list of variables"))),
      chkComments(new QCheckBox),
      lblComments(new QLabel(QStringLiteral("Comments"))),
      grdOPT(new Grid),
      txtGridCell(new QLineEdit),
      stbOPT(new QStatusBar),
      Image1(new QWidget),
      mnuFile(menuBar()->addMenu(QStringLiteral("&File"))),
      mnuEdit(menuBar()->addMenu(QStringLiteral("&Edit"))),
      mnuSolution(menuBar()->addMenu(QStringLiteral("&Program"))),
      mnuWindow(menuBar()->addMenu(QStringLiteral("&Window"))),
      mnuHelp(menuBar()->addMenu(QStringLiteral("&Help"))),
      mnuSample(new QMenu(QStringLiteral("&Sample Problem"), this)),
      mnuPopup(new QMenu(QStringLiteral("Popup"), this)),
      recent_(QStringLiteral("\\files_opt"), file_items_, 9, RecentFilesMenu::OnceFull::Freeze)
{
    // Closing the window destroys it, so nothing may keep a pointer to it after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    menuBar()->setNativeMenuBar(false);  // the menus belong to this window, not the desktop's bar
    build_controls();
    build_menus();
    give_own_shortcuts_priority(this);
    // In front, the window's problem is the one the status bar names.
    on_window_activation(this, [this] { update_status_panels(); });
    // Form_Load must come last: show_unanalysed_state uses the Solve item made by build_menus and
    // the panels made by build_controls.
    Form_Load();
}

frmOPT::~frmOPT() = default;

QSize frmOPT::sizeHint() const
{
    // The design's client size in twips, converted to pixels, plus the heights of the menu bar and
    // status bar, so the controls area keeps its full design size.
    const QSize bars(0, menuBar()->sizeHint().height() + stbOPT->sizeHint().height());
    return QSize(twips_to_pixels(kClientWidth), twips_to_pixels(kClientHeight)) + bars;
}

// ---- Controls and menus

void frmOPT::build_controls()
{
    auto* panel = new QWidget;
    setCentralWidget(panel);
    Image1->setParent(panel);
    Image1->setAutoFillBackground(true);
    QPalette shade = Image1->palette();
    // The gradient spans from the panel's top down to the grid's top, shading the area that holds
    // the controls.
    QLinearGradient gradient(0, 0, 0, twips_to_pixels(kGridTop));
    gradient.setColorAt(0, QColor(0xE8, 0xEE, 0xF6));
    gradient.setColorAt(1, QColor(0xC4, 0xD2, 0xE6));
    shade.setBrush(QPalette::Window, gradient);
    Image1->setPalette(shade);

    // Index 0 moves a row down and index 1 moves it up; cmdUpDwn_Click receives that index.
    cmdUpDwn[0] = picture_button(QStyle::SP_ArrowDown, QStringLiteral("Move down"));
    cmdUpDwn[1] = picture_button(QStyle::SP_ArrowUp, QStringLiteral("Move up"));
    place(lblAll, 120, 90, 3000, 255);
    place(txtTarget, 120, 360, 6600, 615);
    place(imgTraffic, 6900, 420, 495, 495);
    place(cmbMethod, 120, 1095, 1935, 315);
    place(cmdRemove, 120, 1530, 852, 375);
    place(cmdUpDwn[0], 1080, 1530, 495, 375);
    place(cmdUpDwn[1], 1680, 1530, 495, 375);
    place(cmdRun, 2280, 1530, 495, 375);
    place(cmdShowallvars, 2880, 1520, 492, 396);
    place(chkComments, 3600, 1598, 240, 240);
    place(lblComments, 3840, 1598, 975, 240);
    for (QWidget* control : std::initializer_list<QWidget*>{
             lblAll, txtTarget, imgTraffic, cmbMethod, cmdRemove, cmdUpDwn[0], cmdUpDwn[1], cmdRun, cmdShowallvars,
             chkComments, lblComments, grdOPT, txtGridCell})
        control->setParent(panel);
    // Image1 joined the panel before the other controls and is lowered here so it sits behind
    // every one of them.
    Image1->lower();

    // The target is one line of the problem file: Tab moves on, and a line break typed or
    // pasted becomes a blank (txtTarget_Change). Long targets wrap in the box.
    txtTarget->setTabChangesFocus(true);
    txtTarget->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    imgTraffic->setScaledContents(true);
    chkComments->setChecked(true);
    // The Solve button shows only for a solvable problem (show_solvable), and the cell editor only
    // while a cell is being edited.
    cmdRun->hide();
    txtGridCell->hide();
    // An editor that looks like its cell leaves a user guessing whether the row holds what is
    // shown: it has a frame in the selection's colour, and a caret wider than a hairline.
    txtGridCell->setFrame(true);
    txtGridCell->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid palette(highlight); padding: 0px; "
                                              "background: palette(base); }"));
    auto* caret_style = new WideCaretStyle;
    // A proxy style is not owned by the widget it is set on; parenting it to the editor deletes it
    // along with the editor.
    caret_style->setParent(txtGridCell);
    txtGridCell->setStyle(caret_style);
    grdOPT->move(0, twips_to_pixels(kGridTop));

    for (int i = 0; i < kPanels; ++i) {
        // The counts show whole; a long warning is cut, and shows whole on hover.
        panels_[static_cast<std::size_t>(i)] = i == kPanels - 1 ? new ElidedLabel : new QLabel;
        stbOPT->addWidget(panels_[static_cast<std::size_t>(i)], i == kPanels - 1 ? 3 : 1);
    }
    setStatusBar(stbOPT);

    // Keys and focus changes of the cell editor and target box, and mouse releases on the Comments
    // label, all pass through eventFilter.
    txtGridCell->installEventFilter(this);
    txtTarget->installEventFilter(this);
    lblComments->installEventFilter(this);
    connect(txtTarget, &QPlainTextEdit::textChanged, this, &frmOPT::txtTarget_Change);
    connect(chkComments, &QCheckBox::toggled, this, &frmOPT::chkComments_Click);
    connect(cmdRemove, &QPushButton::clicked, this, &frmOPT::cmdRemove_Click);
    connect(cmdUpDwn[0], &QPushButton::clicked, this, [this] { cmdUpDwn_Click(0); });
    connect(cmdUpDwn[1], &QPushButton::clicked, this, [this] { cmdUpDwn_Click(1); });
    connect(cmdRun, &QPushButton::clicked, this, &frmOPT::cmdRun_Click);
    connect(cmdShowallvars, &QPushButton::clicked, this, &frmOPT::cmdShowallvars_Click);
    connect(grdOPT, &Grid::KeyDown, this, &frmOPT::grdOPT_KeyDown);
    connect(grdOPT, &Grid::KeyPress, this, &frmOPT::grdOPT_KeyPress);
    connect(grdOPT, &Grid::MouseUp, this, &frmOPT::grdOPT_MouseUp);
    connect(grdOPT, &Grid::DblClick, this, &frmOPT::grdOPT_DblClick);
}

void frmOPT::build_menus()
{
    // Opening a menu, or pressing an item's key (which runs its menus' drop-down handlers first),
    // finishes the cell edit before the menu's own handler sets the items' states.
    for (QMenu* menu : {mnuFile, mnuEdit, mnuSolution, mnuWindow, mnuHelp})
        connect(menu, &QMenu::aboutToShow, this, &frmOPT::finish_cell_edit);
    const auto file = [this](int index) { mnuFileItem_Click(index); };
    add_menu_item(this, mnuFile, file_items_, 0, QStringLiteral("&Open"), file, QKeySequence(Qt::CTRL | Qt::Key_O));
    add_menu_item(this, mnuFile, file_items_, 1, QStringLiteral("&Save"), file, QKeySequence(Qt::CTRL | Qt::Key_S));
    add_menu_item(this, mnuFile, file_items_, 2, QStringLiteral("Save &As..."), file);
    add_menu_separator(mnuFile, file_items_, 3);
    add_menu_item(this, mnuFile, file_items_, 4, QStringLiteral("&Print"), file, QKeySequence(Qt::CTRL | Qt::Key_P));
    add_menu_separator(mnuFile, file_items_, 5);
    add_menu_item(this, mnuFile, file_items_, 6, QStringLiteral("&Close"), file);
    add_menu_item(this, mnuFile, file_items_, 7, QStringLiteral("Close All"), file);
    add_menu_separator(mnuFile, file_items_, 8);
    // Items 9 to 12 and separator 13 start hidden and without text; mnuFileItem_Click sends any
    // index that recent_ claims to open_recent_file.
    for (int index = 9; index <= 12; ++index)
        add_menu_item(this, mnuFile, file_items_, index, QString(), file)->setVisible(false);
    add_menu_separator(mnuFile, file_items_, 13)->setVisible(false);
    add_menu_item(this, mnuFile, file_items_, 14, QStringLiteral("E&xit"), file);
    connect(mnuFile, &QMenu::aboutToShow, this, &frmOPT::mnuFile_Click);

    const auto edit = [this](int index) { mnuEditItem_Click(index); };
    add_menu_item(this, mnuEdit, edit_items_, 0, QStringLiteral("Cu&t"), edit, QKeySequence(Qt::CTRL | Qt::Key_X));
    add_menu_item(this, mnuEdit, edit_items_, 1, QStringLiteral("&Copy"), edit, QKeySequence(Qt::CTRL | Qt::Key_C));
    add_menu_item(this, mnuEdit, edit_items_, 2, QStringLiteral("&Paste"), edit, QKeySequence(Qt::CTRL | Qt::Key_V));
    add_menu_item(this, mnuEdit, edit_items_, 3, QStringLiteral("Clear"), edit);
    add_menu_separator(mnuEdit, edit_items_, 4);
    add_menu_item(this, mnuEdit, edit_items_, 5, QStringLiteral("Enter problem title..."), edit);

    const auto popup = [this](int index) { mnuPopupItem_Click(index); };
    // Popup items are numbered from 1, matching mnuPopupItem_Click.
    add_menu_item(this, mnuPopup, popup_items_, 1, QStringLiteral("Edit"), popup);
    add_menu_item(this, mnuPopup, popup_items_, 2, QStringLiteral("Remove"), popup);

    const auto solution = [this](int index) { mnuSolutionItem_Click(index); };
    // Solve starts disabled; show_unanalysed_state in Form_Load then enables it so F5 can explain
    // an empty problem.
    add_menu_item(this, mnuSolution, solution_items_, 1, QStringLiteral("&Solve"), solution, QKeySequence(Qt::Key_F5))
        ->setEnabled(false);
    add_menu_item(this, mnuSolution, solution_items_, 2, QStringLiteral("Clear"), solution);

    add_window_menu_items(this, mnuWindow, window_items_, [this](int index) { mnuWindowItem_Click(index); });

    const auto help = [this](int index) { mnuHelpItem_Click(index); };
    add_menu_item(this, mnuHelp, help_items_, 0, QStringLiteral("&Contents"), help, QKeySequence(Qt::Key_F1));
    mnuHelp->addMenu(mnuSample);
    // The submenu's own action fills slot 1, so mnuHelpItem(1) reaches Sample Problem like any
    // other item.
    help_items_[1] = mnuSample->menuAction();
    add_menu_item(this, mnuHelp, help_items_, 2, QStringLiteral("&About..."), help);

    MenuItems samples;
    const auto sample = [this](int index) {
        switch (index) {
        case 1: mnuSample1_Click(); break;
        case 2: mnuSample2_Click(); break;
        case 3: mnuSample3_Click(); break;
        default: break;
        }
    };
    mnuSample1 = add_menu_item(this, mnuSample, samples, 1, QStringLiteral("&1 - Hyperbol extremum"), sample,
                               QKeySequence(Qt::Key_F2));
    mnuSample2 = add_menu_item(this, mnuSample, samples, 2, QStringLiteral("&2 - Simple parametric problem"), sample);
    mnuSample3 = add_menu_item(this, mnuSample, samples, 3, QStringLiteral("&3 - Sample "), sample);
    // Only sample 1 is offered; samples 2 and 3 are built and connected but hidden.
    mnuSample2->setVisible(false);
    mnuSample3->setVisible(false);
}

QAction* frmOPT::mnuFileItem(int index) const { return menu_item(file_items_, index); }
QAction* frmOPT::mnuEditItem(int index) const { return menu_item(edit_items_, index); }
QAction* frmOPT::mnuPopupItem(int index) const { return menu_item(popup_items_, index); }
QAction* frmOPT::mnuSolutionItem(int index) const { return menu_item(solution_items_, index); }
QAction* frmOPT::mnuWindowItem(int index) const { return menu_item(window_items_, index); }
QAction* frmOPT::mnuHelpItem(int index) const { return menu_item(help_items_, index); }

QString frmOPT::stbOPT_panel(int panel) const
{
    // Panel numbers are one-based; a number outside 1 to kPanels gives an empty string.
    return panel >= 1 && panel <= kPanels ? panels_[static_cast<std::size_t>(panel - 1)]->text() : QString();
}

QString frmOPT::target_text() const { return txtTarget->toPlainText(); }

// ---- Lifecycle

void frmOPT::Form_Load()
{
    setWindowTitle(QStringLiteral("Optimization Problems Solver"));
    // A new window starts with no path and counts as saved.
    problem_path_.clear();
    problem_saved_ = true;
    problem_title_.clear();
    setup_grid();
    cmbMethod->addItems({QStringLiteral("Conjugate Grad"), QStringLiteral("Quasi-Newton"), QStringLiteral("Dfpmin")});
    cmbMethod->setCurrentIndex(0);
    recent_.load();
    show_unanalysed_state();
    // The background picture shows only when the general setting asks for it.
    Image1->setVisible(variant_to_bool(setting_value(QStringLiteral("general_show_background_pictures"))));
}

void frmOPT::setup_grid()
{
    // Row 0 is the header, so kGridRows - 1 rows can hold problem rows. Columns 0, 1 and 2 hold
    // number, text and comment, as grid_rows reads them.
    grdOPT->setRows(kGridRows);
    grdOPT->setCols(3);
    grdOPT->setColWidth(0, 400);
    grdOPT->setColWidth(2, kCommentsWidth);
    grdOPT->setTextMatrix(0, 1, QStringLiteral("Explicit equations / Initial value guess"));
    grdOPT->setTextMatrix(0, 2, QStringLiteral("Comments"));
    grdOPT->setFillStyle(GridFillStyle::Repeat);
    grdOPT->setColAlignment(0, GridAlign::CenterCenter);
    grdOPT->setColAlignment(1, GridAlign::LeftCenter);
    grdOPT->setColAlignment(2, GridAlign::LeftCenter);
    // The current cell starts on the first problem row's text.
    grdOPT->setRow(1);
    grdOPT->setCol(1);
}

void frmOPT::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmOPT::Form_Resize()
{
    lay_out_problem_grid(*centralWidget(), *stbOPT, *grdOPT, kGridTop, 1, *Image1);
    // The editor is placed again after the layout, so it stays over its cell when the grid moves
    // or resizes.
    if (editing_) place_editor();
}

bool frmOPT::Form_QueryUnload()
{
    // Any edit in progress is finished first, so it is in the grid before may_drop_unsaved
    // decides.
    finish_cell_edit();
    return may_drop_unsaved(QStringLiteral("OPT Problem not saved. Do you want to save it before closing ?"));
}

void frmOPT::Form_Unload()
{
    problem_path_.clear();
    problem_title_.clear();
    update_status_panels();
}

bool frmOPT::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Tab and Shift+Tab (Backtab) without Ctrl or Alt move between cells instead of leaving
        // the editor, and the event is consumed.
        if (watched == txtGridCell) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                txtGridCell_Tab(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
                return true;
            }
            // txtGridCell_KeyPress may set key_ascii to 0 to drop the key; only then is the event
            // consumed, otherwise the editor receives it.
            int key_ascii = typed_char(static_cast<QKeyEvent*>(event));
            if (key_ascii != 0) {
                txtGridCell_KeyPress(key_ascii);
                if (key_ascii == 0) return true;  // discarded
            }
        }
        break;
    case QEvent::FocusOut:
        if (watched == txtGridCell && focus_moved_on(event)) txtGridCell_LostFocus();
        if (watched == txtTarget && focus_moved_on(event)) txtTarget_LostFocus();
        break;
    case QEvent::MouseButtonRelease:
        if (watched == lblComments) lblComments_Click();
        break;
    default: break;
    }
    // Apart from Tab and dropped keys, every event goes on to the base filter and its target.
    return QMainWindow::eventFilter(watched, event);
}

// ---- Comments column and target box

void frmOPT::chkComments_Click()
{
    // Width 0 hides the comments column; Form_Resize then lays out the grid and the editor again.
    grdOPT->setColWidth(2, chkComments->isChecked() ? kCommentsWidth : 0);
    Form_Resize();
}

// Toggling the box fires its toggled signal, which runs chkComments_Click.
void frmOPT::lblComments_Click() { chkComments->setChecked(!chkComments->isChecked()); }

void frmOPT::set_target_text(const QString& text)
{
    // Qt wraps a line in a time that grows with the square of its length: a target far longer
    // than any expression the parser takes (a damaged file) is shown unwrapped, so that it
    // cannot freeze the window.
    const bool wrap = text.size() <= RichTextView::kMaxLaidOutLineLength;
    txtTarget->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    txtTarget->setPlainText(text);
}

void frmOPT::txtTarget_Change()
{
    const QString text = txtTarget->toPlainText();
    QString single_line = text;
    // Every CR, LF, tab and Unicode line or paragraph separator becomes a blank, so the target
    // stays one line of the file: a pasted "x^2", line break, "+y" becomes "x^2 +y".
    for (QChar& c : single_line)
        if (c == u'\r' || c == u'\n' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    if (single_line != text) {
        // Written back at once; this runs again for the new text.
        const int position = txtTarget->textCursor().position();
        set_target_text(single_line);
        QTextCursor cursor = txtTarget->textCursor();
        cursor.setPosition(std::min(position, static_cast<int>(single_line.size())));
        txtTarget->setTextCursor(cursor);
        return;
    }
    // Only a text that needed no rewrite marks the problem unsaved; a rewrite does so through the
    // textChanged run it triggers.
    problem_saved_ = false;
}

// Leaving the target box reanalyses the problem without showing a message box.
void frmOPT::txtTarget_LostFocus() { update_num_vars(false); }

// ---- Variable analysis

std::vector<OptGridRow> frmOPT::grid_rows() const
{
    // Every row below the header is returned, empty ones included, so index i is grid row i + 1;
    // opt_problem_rows later drops the empty ones.
    std::vector<OptGridRow> rows;
    rows.reserve(kGridRows - 1);
    for (int row = 1; row < kGridRows; ++row)
        rows.push_back({grdOPT->TextMatrix(row, 0), grdOPT->TextMatrix(row, 1), grdOPT->TextMatrix(row, 2)});
    return rows;
}

namespace {

// Why an analysed problem that is not empty cannot be solved, when the solve itself would not say
// it (it names undefined variables and a missing initial value itself): a whole sentence for
// Solve (F5) to say, since the status bar's panel says nothing of a variable defined twice.
QString why_not_solvable(const OptAnalysis& a)
{
    // Picks the singular or plural sentence and fills %1 with the names joined by commas, as in
    // "x, y".
    const auto names = [](const QStringList& list, const char* one, const char* many) {
        return (list.size() == 1 ? QLatin1String(one) : QLatin1String(many)).arg(list.join(QLatin1String(", ")));
    };
    // An empty problem, an undefined name or a missing decision variable give no sentence, since
    // the solve reports these itself.
    if (a.all_names.isEmpty() || !a.undefined.isEmpty() || a.initialised.isEmpty()) return {};
    QStringList both;
    for (const QString& name : a.initialised)
        if (a.explicit_names.contains(name)) both << name;
    if (!both.isEmpty())
        return names(both, "The variable %1 is given an initial value and defined by an equation too.",
                     "The variables %1 are given initial values and defined by equations too.");
    // When no name is both initialised and defined by an equation, the count sentence is given
    // instead.
    return QStringLiteral("The rows do not define as many variables as the problem uses: show the list of variables "
                          "to see which.");
}

}  // namespace

QString frmOPT::empty_problem_refusal()
{
    return QStringLiteral("No target function has been entered. Enter the function to minimise and the initial "
                          "values of its variables, and solve again.");
}

bool frmOPT::update_num_vars(bool show_errors)
{
    // The analysis reads the grid as it is now and the target as typed, on every call.
    const std::vector<OptGridRow> rows = opt_problem_rows(grid_rows());
    const OptAnalysis analysis = analyse_opt_problem(rows, target_text());
    // An empty problem (no target, no row) has only what is missing to explain.
    const bool empty = rows.empty() && trim_blanks(target_text()).isEmpty();
    // An empty problem always gets the "no target" text, whatever the analysis said.
    analysis_failure_ = empty ? empty_problem_refusal() : analysis.failure;
    if (!analysis.checked) {
        // A problem that does not pass its syntax check cannot be solved as it stands; Solve is
        // offered only to say why, since the red light alone does not.
        show_solvable(false);
        // Solve stays enabled whenever there is a failure text, so F5 can show it.
        mnuSolutionItem(1)->setEnabled(!analysis_failure_.isEmpty());
        if (show_errors) guide_message(analysis.failure);
        return false;
    }
    for (int panel = 1; panel <= kPanels; ++panel)
        panels_[static_cast<std::size_t>(panel - 1)]->setText(opt_status_panel(analysis, panel));
    // The tooltip repeats the warning panel's text, which the ElidedLabel may cut.
    panels_[2]->setToolTip(panels_[2]->text());
    show_solvable(analysis.complete);
    // A red light keeps Solve offered, so that F5 can say what is wrong: the solve's own checks,
    // or what the analysis found.
    if (!analysis.complete) {
        // For a problem that is not empty, the stored text becomes why_not_solvable's sentence,
        // which is empty when the solve's own checks will explain.
        if (!empty) analysis_failure_ = why_not_solvable(analysis);
        mnuSolutionItem(1)->setEnabled(true);
    }
    variables_summary_ = opt_variables_summary(analysis);
    return true;
}

void frmOPT::show_solvable(bool solvable)
{
    cmdRun->setVisible(solvable);
    mnuSolutionItem(1)->setEnabled(solvable);
    const QString key = solvable ? QStringLiteral("traffic_green") : QStringLiteral("traffic_red");
    // The pixmap is loaded again only when the light changes colour.
    if (key == traffic_light_) return;
    traffic_light_ = key;
    imgTraffic->setPixmap(frmMDIKestrane::imlTraffic(key).pixmap(imgTraffic->size()));
}

void frmOPT::show_unanalysed_state()
{
    // The state before any analysis: zero counts, a red light, and Solve enabled to say that no
    // target has been entered.
    panels_[0]->setText(QStringLiteral("Target Variables: 0 "));
    panels_[1]->setText(QStringLiteral("Auxiliary Equations: 0 "));
    panels_[2]->clear();
    show_solvable(false);
    analysis_failure_ = empty_problem_refusal();
    mnuSolutionItem(1)->setEnabled(true);
    variables_summary_.clear();
}

void frmOPT::show_all_vars()
{
    msg_box(variables_summary_, MsgIcon::Information, QLatin1String(kGuideTitle));
}

void frmOPT::cmdShowallvars_Click() { show_all_vars(); }

bool frmOPT::check_equation(const QString& text)
{
    // Comments (column 2) are accepted as typed, any column other than 1 is refused, and column-1
    // texts go through refuse_opt_equation against the grid's other rows.
    if (edit_col == 2) return true;
    if (edit_col != 1) return false;
    const std::optional<QString> refusal = refuse_opt_equation(text, grid_rows(), edit_row);
    if (!refusal) return true;
    // validating_ is true only while the refusal box is open.
    validating_ = true;
    guide_message(*refusal);
    validating_ = false;
    return false;
}

// ---- Menus

void frmOPT::mnuFile_Click()
{
    // Save is offered only when there are unsaved changes.
    mnuFileItem(1)->setEnabled(!problem_saved_);
    recent_.show_in_menu();
}

void frmOPT::mnuFileItem_Click(int index)
{
    switch (index) {
    // Indexes follow build_menus: 0 Open, 1 Save, 2 Save As and 4 Print.
    case 0: opt_open(false, QString()); break;
    case 1: save_problem(); break;
    case 2: save_problem_as(); break;
    case 4: print_problem(); break;
    case kCloseItem:
    case kCloseAllItem:
    case kExitItem: closing_item_Click(index); break;
    default:
        if (recent_.is_file_item(index)) open_recent_file(index);
        break;
    }
}

void frmOPT::mnuEditItem_Click(int index)
{
    if (index >= 0 && index <= 3) {
        // Cut, Copy, Paste and Clear (indexes 0 to 3) mark the problem unsaved only when
        // changes_grid reports that the grid changed.
        if (changes_grid(*grdOPT, [&] { grid_clipboard_op(index); })) problem_saved_ = false;
        return;
    }
    if (index != 5) return;
    // A cancelled title prompt leaves the title and the saved state as they were.
    if (const std::optional<QString> title = ask_problem_title(problem_title_)) {
        problem_saved_ = false;
        problem_title_ = *title;
    }
}

void frmOPT::mnuPopupItem_Click(int index)
{
    // The popup's Edit acts as a double-click on the grid, and its Remove as the Remove button.
    if (index == 1) grdOPT_DblClick();
    if (index == 2) cmdRemove_Click();
}

void frmOPT::mnuWindowItem_Click(int index)
{
    // Only indexes 0 to 3 are passed on to the main window's arrange; nothing happens when no main
    // window exists.
    if (index > 3) return;
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) main_window->arrange(index);
}

void frmOPT::mnuHelpItem_Click(int index)
{
    if (index == 0) show_help();
    if (index == 2) frmAbout::show_modal(this);
}

// ---- Registration

void register_optimization_window_kind()
{
    WindowKindEntry entry;
    // The factory lets the application create this window for WindowKind::OPT.
    entry.create = [] { return new frmOPT; };
    register_window_kind(WindowKind::OPT, std::move(entry));
}

}  // namespace kes
