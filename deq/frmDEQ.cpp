#include "deq/frmDEQ.h"

#include "app/ChildActivation.h"
#include "app/ChildShortcuts.h"
#include "app/EquationRows.h"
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
#include "app/frmMsg.h"
#include "expr/basParse.h"
#include "numerics/NR_Hooks.h"
#include "platform/ElidedLabel.h"
#include "platform/Grid.h"
#include "platform/Help.h"
#include "platform/MsgBox.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>

namespace kes {

namespace {

constexpr int kCommentsWidth = 3000;  // twips
constexpr int kPanels = 3;

void place(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(twips_rect(left, top, width, height));
}

// A differential row no editor writes (no readable variable, no "=") is left as it is by the
// rename: it could not be rebuilt without losing text.
bool readable_differential_row(const QString& equation)
{
    return equation_row_kind(equation) == EquationRowKind::Differential && !defined_variable(equation).isEmpty() &&
           equation.contains(u'=');
}

QPushButton* toggle_button(const QString& caption, bool set)
{
    auto* button = new QPushButton(caption);
    button->setCheckable(true);
    button->setChecked(set);
    return button;
}

}  // namespace

frmDEQ::frmDEQ(QWidget* parent)
    : ProblemWindow(parent),
      txtIndVar(new QLineEdit(QStringLiteral("t"))),
      txtInitVal(new QLineEdit),
      txtFinalVal(new QLineEdit),
      cmbMethod(new QComboBox),
      imgTraffic(new QLabel),
      lblAbort(new QLabel(QStringLiteral("Press Ctrl+C to Abort"))),
      chkTable(toggle_button(QStringLiteral("&Table "), false)),
      chkGraph(toggle_button(QStringLiteral("&Graph "), false)),
      chkReport(toggle_button(QStringLiteral("&Report"), true)),
      chkComments(new QCheckBox),
      lblComments(new QLabel(QStringLiteral("Comments"))),
      cmdNewDiffEq(new QPushButton(QStringLiteral("Add &DE"))),
      cmdNewEquation(new QPushButton(QStringLiteral("&Add EE"))),
      cmdRemove(new QPushButton(QStringLiteral("Remove"))),
      cmdEdit(new QPushButton(QStringLiteral("Edit"))),
      cmdShowallvars(picture_button(QStyle::SP_FileDialogDetailedView, QStringLiteral("Show list of variables"))),
      cmdRun(picture_button(QStyle::SP_MediaPlay, QStringLiteral("Solve it ..."))),
      grdDiffEq(new Grid),
      stbDEQ(new QStatusBar),
      Image1(new QWidget),
      mnuFile(menuBar()->addMenu(QStringLiteral("&File"))),
      mnuEdit(menuBar()->addMenu(QStringLiteral("&Edit"))),
      mnuSolution(menuBar()->addMenu(QStringLiteral("&Program"))),
      mnuWindow(menuBar()->addMenu(QStringLiteral("&Window"))),
      mnuSample(menuBar()->addMenu(QStringLiteral("E&xamples"))),
      mnuHelp(menuBar()->addMenu(QStringLiteral("&Help"))),
      mnuPopup(new QMenu(QStringLiteral("popup"), this)),
      recent_(QStringLiteral("\\files_deq"), file_items_, 9, RecentFilesMenu::OnceFull::Freeze)
{
    setAttribute(Qt::WA_DeleteOnClose);
    menuBar()->setNativeMenuBar(false);  // the menus belong to this window, not the desktop's bar
    build_controls();
    build_menus();
    give_own_shortcuts_priority(this);
    on_window_activation(this, [this] { Form_Activate(); });
    // The label's clicks and the boxes' loss of focus come to the window.
    qApp->installEventFilter(this);
    Form_Load();
}

frmDEQ::~frmDEQ() { qApp->removeEventFilter(this); }

QSize frmDEQ::sizeHint() const
{
    // The design's size, or more: room for every control, and below them for the grid's header
    // and first rows with the equations' header whole (the design was made for a smaller font).
    QRect controls;
    for (const QWidget* control : centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control != grdDiffEq && control != Image1) controls |= control->geometry();
    const QSize grid = problem_grid_room(*grdDiffEq, 1);
    const QSize client(std::max({twips_to_pixels(kClientWidth), controls.right() + twips_to_pixels(120), grid.width()}),
                       std::max(twips_to_pixels(kClientHeight), twips_to_pixels(kGridTop) + grid.height()));
    return client + QSize(0, menuBar()->sizeHint().height() + stbDEQ->sizeHint().height());
}

// ---- Controls and menus

void frmDEQ::build_controls()
{
    auto* panel = new QWidget;
    setCentralWidget(panel);
    Image1->setParent(panel);
    Image1->setAutoFillBackground(true);
    QPalette shade = Image1->palette();
    QLinearGradient gradient(0, 0, 0, twips_to_pixels(kGridTop));
    gradient.setColorAt(0, QColor(0xE8, 0xEE, 0xF6));
    gradient.setColorAt(1, QColor(0xC4, 0xD2, 0xE6));
    shade.setBrush(QPalette::Window, gradient);
    Image1->setPalette(shade);

    const char* label_texts[] = {"Indep Var ", "Final Value", "Initial Value", "Solve with"};
    for (int i = 0; i < 4; ++i) {
        lblAll[static_cast<std::size_t>(i)] = new QLabel(QLatin1String(label_texts[i]), panel);
    }
    // The labels keep at least their design widths and grow with their font, and the boxes
    // stand right after the wider label of their column. Each label takes the height of its
    // box, so that the texts line up.
    const auto label_width = [this](int label, int design_width) {
        const QLabel* text = lblAll[static_cast<std::size_t>(label)];
        return std::max(design_width, pixels_to_twips(text->fontMetrics().horizontalAdvance(text->text()) + 6));
    };
    const int first_labels = std::max(label_width(0, 735), label_width(3, 732));
    const int first_boxes = 120 + first_labels + 105;
    // The method list shows its longest entry whole; the box above it takes the same width.
    for (const char* method : kDeqMethodTexts) cmbMethod->addItem(QLatin1String(method));
    const int first_boxes_width = pixels_to_twips(width_for_entries(*cmbMethod, twips_to_pixels(1095)));
    const int second_labels_left = first_boxes + first_boxes_width + 345;
    const int second_labels = std::max(label_width(2, 816), label_width(1, 900));
    const int second_boxes = second_labels_left + second_labels + 60;
    const int light_left = second_boxes + 1095 + 225;
    place(lblAll[0], 120, 120, first_labels, 285);
    place(txtIndVar, first_boxes, 120, first_boxes_width, 285);
    place(lblAll[3], 120, 520, first_labels, 288);
    place(cmbMethod, first_boxes, 520, first_boxes_width, 288);
    place(lblAll[2], second_labels_left, 120, second_labels, 285);
    place(txtInitVal, second_boxes, 120, 1095, 285);
    place(lblAll[1], second_labels_left, 480, second_labels, 285);
    place(txtFinalVal, second_boxes, 480, 1095, 285);
    place(imgTraffic, light_left, 300, 495, 495);
    place(lblAbort, light_left, 915, 3375, 225);
    place(chkTable, 120, 900, 852, 375);
    place(chkGraph, 1080, 900, 852, 375);
    place(chkReport, 2040, 900, 852, 375);
    place(chkComments, second_boxes, 960, 240, 240);
    place(lblComments, second_boxes + 240, 960, 975, 240);
    place(cmdNewDiffEq, 120, 1350, 852, 375);
    place(cmdNewEquation, 1080, 1350, 852, 375);
    place(cmdRemove, 2040, 1350, 852, 375);
    place(cmdEdit, 3000, 1350, 852, 375);
    place(cmdShowallvars, 3960, 1335, 492, 396);
    cmdUpDwn[0] = picture_button(QStyle::SP_ArrowDown, QStringLiteral("Move down"));
    cmdUpDwn[1] = picture_button(QStyle::SP_ArrowUp, QStringLiteral("Move up"));
    place(cmdUpDwn[0], 4680, 1350, 495, 375);
    place(cmdUpDwn[1], 5280, 1350, 495, 375);
    place(cmdRun, 5880, 1350, 495, 375);
    for (QWidget* control :
         {static_cast<QWidget*>(txtIndVar), static_cast<QWidget*>(txtInitVal), static_cast<QWidget*>(cmbMethod),
          static_cast<QWidget*>(txtFinalVal), static_cast<QWidget*>(imgTraffic), static_cast<QWidget*>(lblAbort),
          static_cast<QWidget*>(chkTable), static_cast<QWidget*>(chkGraph), static_cast<QWidget*>(chkReport),
          static_cast<QWidget*>(chkComments), static_cast<QWidget*>(lblComments),
          static_cast<QWidget*>(cmdNewDiffEq), static_cast<QWidget*>(cmdNewEquation),
          static_cast<QWidget*>(cmdRemove), static_cast<QWidget*>(cmdEdit), static_cast<QWidget*>(cmdShowallvars),
          static_cast<QWidget*>(cmdUpDwn[0]), static_cast<QWidget*>(cmdUpDwn[1]), static_cast<QWidget*>(cmdRun),
          static_cast<QWidget*>(grdDiffEq)})
        control->setParent(panel);
    Image1->lower();

    imgTraffic->setScaledContents(true);
    QPalette dark_red = lblAbort->palette();
    dark_red.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    lblAbort->setPalette(dark_red);
    lblAbort->hide();
    chkComments->setChecked(true);
    cmdNewDiffEq->setToolTip(QStringLiteral("Set up new differential equation"));
    cmdNewEquation->setToolTip(QStringLiteral("Setup new explicit equation"));
    cmdRemove->setToolTip(QStringLiteral("Delete an equation"));
    cmdEdit->setToolTip(QStringLiteral("Alter an equation"));
    grdDiffEq->setCols(4);
    grdDiffEq->move(0, twips_to_pixels(kGridTop));

    for (int i = 0; i < kPanels; ++i) {
        // The counts show whole; a long warning is cut, and shows whole on hover.
        panels_[static_cast<std::size_t>(i)] = i == kPanels - 1 ? new ElidedLabel : new QLabel;
        stbDEQ->addWidget(panels_[static_cast<std::size_t>(i)], i == kPanels - 1 ? 3 : 1);
    }
    setStatusBar(stbDEQ);

    // The name a new window offers counts as accepted: the box cannot be emptied of it, and
    // Clear, which empties the box, gives it back (new rows then read d(y)/d(t)).
    previous_indep_name_ = txtIndVar->text();
    connect(txtIndVar, &QLineEdit::textChanged, this, &frmDEQ::txtIndVar_Change);
    connect(txtInitVal, &QLineEdit::textChanged, this, &frmDEQ::txtInitVal_Change);
    connect(txtFinalVal, &QLineEdit::textChanged, this, &frmDEQ::txtFinalVal_Change);
    connect(cmbMethod, &QComboBox::currentIndexChanged, this, &frmDEQ::cmbMethod_Click);
    connect(chkTable, &QPushButton::clicked, this, &frmDEQ::chkTable_Click);
    connect(chkGraph, &QPushButton::clicked, this, &frmDEQ::chkGraph_Click);
    connect(chkReport, &QPushButton::clicked, this, &frmDEQ::chkReport_Click);
    connect(chkComments, &QCheckBox::toggled, this, &frmDEQ::chkComments_Click);
    connect(cmdNewDiffEq, &QPushButton::clicked, this, &frmDEQ::cmdNewDiffEq_Click);
    connect(cmdNewEquation, &QPushButton::clicked, this, &frmDEQ::cmdNewEquation_Click);
    connect(cmdRemove, &QPushButton::clicked, this, &frmDEQ::cmdRemove_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmDEQ::cmdEdit_Click);
    connect(cmdShowallvars, &QPushButton::clicked, this, &frmDEQ::cmdShowallvars_Click);
    connect(cmdUpDwn[0], &QPushButton::clicked, this, [this] { cmdUpDwn_Click(0); });
    connect(cmdUpDwn[1], &QPushButton::clicked, this, [this] { cmdUpDwn_Click(1); });
    connect(cmdRun, &QPushButton::clicked, this, &frmDEQ::cmdRun_Click);
    connect(grdDiffEq, &Grid::EnterCell, this, &frmDEQ::grdDiffEq_EnterCell);
    connect(grdDiffEq, &Grid::KeyDown, this, &frmDEQ::grdDiffEq_KeyDown);
    connect(grdDiffEq, &Grid::KeyPress, this, &frmDEQ::grdDiffEq_KeyPress);
    connect(grdDiffEq, &Grid::MouseUp, this, &frmDEQ::grdDiffEq_MouseUp);
    connect(grdDiffEq, &Grid::DblClick, this, &frmDEQ::grdDiffEq_DblClick);
}

void frmDEQ::build_menus()
{
    const auto file = [this](int index) { mnuFileItem_Click(index); };
    add_menu_item(this, mnuFile, file_items_, 0, QStringLiteral("&Open"), file, QKeySequence(Qt::CTRL | Qt::Key_O));
    add_menu_item(this, mnuFile, file_items_, 1, QStringLiteral("&Save"), file, QKeySequence(Qt::CTRL | Qt::Key_S));
    add_menu_item(this, mnuFile, file_items_, 2, QStringLiteral("Save &As..."), file);
    add_menu_separator(mnuFile, file_items_, 3);
    // The window prints nothing: the problem is copied as text instead.
    add_menu_item(this, mnuFile, file_items_, 4, QStringLiteral("&Print"), file)->setVisible(false);
    add_menu_separator(mnuFile, file_items_, 5)->setVisible(false);
    add_menu_item(this, mnuFile, file_items_, 6, QStringLiteral("&Close"), file);
    add_menu_item(this, mnuFile, file_items_, 7, QStringLiteral("Close All"), file);
    add_menu_separator(mnuFile, file_items_, 8);
    for (int index = 9; index <= 12; ++index)
        add_menu_item(this, mnuFile, file_items_, index, QStringLiteral("No file"), file)->setVisible(false);
    add_menu_separator(mnuFile, file_items_, 13)->setVisible(false);
    add_menu_item(this, mnuFile, file_items_, 14, QStringLiteral("E&xit"), file);
    connect(mnuFile, &QMenu::aboutToShow, this, &frmDEQ::mnuFile_Click);

    const auto edit = [this](int index) { mnuEditItem_Click(index); };
    add_menu_item(this, mnuEdit, edit_items_, 1, QStringLiteral("Enter problem title..."), edit);
    add_menu_item(this, mnuEdit, edit_items_, 2, QStringLiteral("&Duplicate Equation"), edit, QKeySequence(Qt::Key_F8));
    add_menu_item(this, mnuEdit, edit_items_, 3, QStringLiteral("Copy all"), edit);
    connect(mnuEdit, &QMenu::aboutToShow, this, &frmDEQ::mnuEdit_Click);

    const auto popup = [this](int index) { mnuPopupItem_Click(index); };
    add_menu_item(this, mnuPopup, popup_items_, 1, QStringLiteral("Edit"), popup);
    add_menu_item(this, mnuPopup, popup_items_, 2, QStringLiteral("Remove"), popup);

    const auto solution = [this](int index) { mnuSolutionItem_Click(index); };
    add_menu_item(this, mnuSolution, solution_items_, 1, QStringLiteral("&Solve"), solution, QKeySequence(Qt::Key_F5));
    add_menu_item(this, mnuSolution, solution_items_, 2, QStringLiteral("Clear"), solution);

    add_window_menu_items(this, mnuWindow, window_items_, [this](int index) { mnuWindowItem_Click(index); });

    MenuItems samples;
    const auto sample = [this](int index) {
        switch (index) {
        case 1: mnuSample1_Click(); break;
        case 2: mnuSample2_Click(); break;
        case 3: mnuSample3_Click(); break;
        case 4: mnuSample4_Click(); break;
        default: break;
        }
    };
    mnuSample1 = add_menu_item(this, mnuSample, samples, 1, QStringLiteral("&1 Heat Exchange in a Series of Tanks"),
                               sample, QKeySequence(Qt::Key_F2));
    mnuSample2 = add_menu_item(this, mnuSample, samples, 2, QStringLiteral("&2 Baseball Trajectory in New York"), sample);
    mnuSample3 = add_menu_item(this, mnuSample, samples, 3,
                               QStringLiteral("&3 Closed loop dynamics of a stirred tank heater"), sample);
    mnuSample4 = add_menu_item(this, mnuSample, samples, 4, QStringLiteral("&4 Unsteady-state Diffusion and Reaction"),
                               sample);

    const auto help = [this](int index) { mnuHelpItem_Click(index); };
    add_menu_item(this, mnuHelp, help_items_, 0, QStringLiteral("&Contents"), help, QKeySequence(Qt::Key_F3));
    add_menu_item(this, mnuHelp, help_items_, 2, QStringLiteral("&About..."), help);
}

QAction* frmDEQ::mnuFileItem(int index) const { return menu_item(file_items_, index); }
QAction* frmDEQ::mnuEditItem(int index) const { return menu_item(edit_items_, index); }
QAction* frmDEQ::mnuPopupItem(int index) const { return menu_item(popup_items_, index); }
QAction* frmDEQ::mnuSolutionItem(int index) const { return menu_item(solution_items_, index); }
QAction* frmDEQ::mnuWindowItem(int index) const { return menu_item(window_items_, index); }
QAction* frmDEQ::mnuHelpItem(int index) const { return menu_item(help_items_, index); }

QString frmDEQ::stbDEQ_panel(int panel) const
{
    return panel >= 1 && panel <= kPanels ? panels_[static_cast<std::size_t>(panel - 1)]->text() : QString();
}

// ---- Lifecycle

void frmDEQ::Form_Load()
{
    setWindowTitle(QStringLiteral("Ordinary Differential Equations Solver"));
    setup_diffEq_grid();
    update_num_vars();
    cmbMethod->setCurrentIndex(0);
    problem_path_.clear();
    problem_saved_ = true;
    problem_title_.clear();
    recent_.load();
    Image1->setVisible(variant_to_bool(setting_value(QStringLiteral("general_show_background_pictures"))));
}

void frmDEQ::setup_diffEq_grid()
{
    grdDiffEq->setRows(kMinGridRows);
    number_rows(1, grdDiffEq->Rows() - 1);
    grdDiffEq->setColWidth(0, 400);
    grdDiffEq->setColWidth(2, col_width_for_header(*grdDiffEq, QStringLiteral("Initial value"), 1000));
    grdDiffEq->setColWidth(3, kCommentsWidth);
    grdDiffEq->setTextMatrix(0, 1, QStringLiteral("Differential equations / explicit equations"));
    grdDiffEq->setTextMatrix(0, 2, QStringLiteral("Initial value"));
    grdDiffEq->setTextMatrix(0, 3, QStringLiteral("Comments"));
    grdDiffEq->setColAlignment(0, GridAlign::CenterCenter);
    for (int col = 1; col <= 3; ++col) grdDiffEq->setColAlignment(col, GridAlign::LeftCenter);
    grdDiffEq->setCol(1);
    grdDiffEq->setRow(1);
}

void frmDEQ::Form_Activate() { update_status_panels(); }

void frmDEQ::update_status_panels()
{
    show_problem_panels(problem_title_, problem_path_);
}

void frmDEQ::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmDEQ::Form_Resize() { lay_out_problem_grid(*centralWidget(), *stbDEQ, *grdDiffEq, kGridTop, 1, *Image1); }

bool frmDEQ::Form_QueryUnload()
{
    return may_drop_unsaved(QStringLiteral("DEQ Problem not saved. Do you want to save it before closing ?"));
}

void frmDEQ::Form_Unload()
{
    problem_path_.clear();
    problem_title_.clear();
    update_status_panels();
}

bool frmDEQ::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusOut:
        if (watched == txtIndVar || watched == txtInitVal || watched == txtFinalVal) update_num_vars();
        break;
    case QEvent::MouseButtonRelease:
        if (watched == lblComments) lblComments_Click();
        break;
    default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Small rules

void frmDEQ::chkTable_Click()
{
    if (!chkGraph->isChecked() && !chkReport->isChecked()) chkTable->setChecked(true);
}

void frmDEQ::chkGraph_Click()
{
    if (!chkTable->isChecked() && !chkReport->isChecked()) chkGraph->setChecked(true);
}

void frmDEQ::chkReport_Click()
{
    if (!chkTable->isChecked() && !chkGraph->isChecked()) chkReport->setChecked(true);
}

void frmDEQ::chkComments_Click()
{
    grdDiffEq->setColWidth(3, chkComments->isChecked() ? kCommentsWidth : 0);
    Form_Resize();
}

void frmDEQ::lblComments_Click() { chkComments->setChecked(!chkComments->isChecked()); }

void frmDEQ::cmbMethod_Click() { problem_saved_ = false; }

void frmDEQ::enable_edit_buttons()
{
    const bool filled = !trim_blanks(grdDiffEq->Text()).isEmpty();
    cmdRemove->setEnabled(filled);
    cmdEdit->setEnabled(filled);
}

int frmDEQ::count_equations() const
{
    int count = 0;
    for (int row = 1; row < grdDiffEq->Rows() && !grdDiffEq->TextMatrix(row, 1).isEmpty(); ++row) ++count;
    return count;
}

void frmDEQ::fit_grid_rows() { grdDiffEq->setRows(std::max(count_equations() + 1, kMinGridRows)); }

void frmDEQ::number_rows(int first, int last)
{
    for (int row = first; row <= last; ++row) grdDiffEq->setTextMatrix(row, 0, QString::number(row));
}

// ---- Clear

void frmDEQ::clear_problem()
{
    if (!may_drop_unsaved(QStringLiteral("Problem not saved. Do you wish to save it now ?"))) return;
    reset_problem_fields();
    problem_saved_ = true;
    // The empty problem is a new one: its Save must not write over the cleared problem's file.
    problem_path_.clear();
    update_status_panels();
}

void frmDEQ::reset_problem_fields()
{
    grdDiffEq->setRows(kMinGridRows);
    number_rows(1, kMinGridRows - 1);
    for (int row = 1; row < kMinGridRows; ++row)
        for (int col = 1; col <= 3; ++col) grdDiffEq->setTextMatrix(row, col, QString());
    txtIndVar->clear();
    txtInitVal->clear();
    txtFinalVal->clear();
    update_num_vars();
}

// ---- Variable analysis

DeqProblemText frmDEQ::problem_text() const
{
    DeqProblemText text;
    text.rows.reserve(grdDiffEq->Rows() - 1);
    text.values.reserve(grdDiffEq->Rows() - 1);
    for (int row = 1; row < grdDiffEq->Rows(); ++row) {
        text.rows << grdDiffEq->TextMatrix(row, 1);
        text.values << grdDiffEq->TextMatrix(row, 2);
    }
    text.indep_var = txtIndVar->text();
    text.initial_value = txtInitVal->text();
    text.final_value = txtFinalVal->text();
    return text;
}

void frmDEQ::update_num_vars()
{
    const DeqAnalysis analysis = analyse_deq_problem(problem_text());
    panels_[0]->setText(QStringLiteral("Differential Equations: %1 ").arg(analysis.differential_count));
    panels_[1]->setText(QStringLiteral("Auxiliary Equations: %1 ").arg(analysis.explicit_count));
    panels_[2]->setText(analysis.panel3);
    set_traffic_light(analysis.solvable ? QStringLiteral("traffic_green") : QStringLiteral("traffic_red"));
    cmdRun->setVisible(analysis.solvable);
    // A red light keeps Solve offered, so that F5 can say what is wrong: the panel that names it
    // may be too narrow to show it whole. What the run checks itself (the fields, the undefined
    // variables), the run says.
    solve_refusal_ = analysis.run_says_it ? QString() : analysis.refusal;
    solve_refusal_field_ = analysis.refused_field;
    mnuSolutionItem(1)->setEnabled(analysis.solvable || !analysis.refusal.isEmpty());
    panels_[2]->setToolTip(analysis.panel3);
    enable_edit_buttons();
}

void frmDEQ::set_traffic_light(const QString& key)
{
    if (key == traffic_light_) return;
    traffic_light_ = key;
    imgTraffic->setPixmap(frmMDIKestrane::imlTraffic(key).pixmap(imgTraffic->size()));
}

void frmDEQ::show_all_vars(QString& text)
{
    const DeqProblemText problem = problem_text();
    text = deq_variable_listing(problem, analyse_deq_problem(problem));
}

void frmDEQ::cmdShowallvars_Click()
{
    QString text;
    show_all_vars(text);
    frmMsg::instance().display_msg(text, QStringLiteral("DEQ variables"), false);
}

// ---- Independent variable and interval

void frmDEQ::txtIndVar_Change()
{
    problem_saved_ = false;
    const QString typed = txtIndVar->text();
    if (typed.isEmpty()) {
        // Once a name was accepted the box cannot be emptied: the name comes back (a change of
        // its own, which runs this again).
        if (!previous_indep_name_.isEmpty()) txtIndVar->setText(previous_indep_name_);
        return;
    }
    for (int row = 1; row < grdDiffEq->Rows(); ++row) {
        const QString equation = grdDiffEq->TextMatrix(row, 1);
        if (readable_differential_row(equation)) {
            previous_indep_name_ = independent_variable(equation);
            break;
        }
    }
    if (refuse_defined_indep_name(typed)) return;
    // Only a valid name is written into the rows: an intermediate text such as "2" would
    // otherwise replace every t in the expressions and could never be told apart again.
    if (is_valid_variable_name(typed.toStdString())) {
        rename_indep_var(typed);
        previous_indep_name_ = typed;
    }
    update_num_vars();
}

bool frmDEQ::refuse_defined_indep_name(const QString& typed)
{
    for (const bool differential : {true, false}) {  // differential rows first
        for (int row = 1; row < grdDiffEq->Rows(); ++row) {
            const QString equation = grdDiffEq->TextMatrix(row, 1);
            const EquationRowKind kind = equation_row_kind(equation);
            if (kind == EquationRowKind::Empty || (kind == EquationRowKind::Differential) != differential) continue;
            if (typed != (differential ? defined_variable(equation) : left_hand_side(equation))) continue;
            txtIndVar->setText(previous_indep_name_);
            guide_message(differential ? QStringLiteral("Please do not use the same variable name for independent "
                                                        "variable and differential variable.")
                                       : QStringLiteral("Please do not use the same variable name for independent "
                                                        "variable and explicit variable."),
                          MsgIcon::Exclamation);
            return true;
        }
    }
    return false;
}

void frmDEQ::rename_indep_var(const QString& name)
{
    const auto renamed = [&name](const QString& text, const QString& old_name) {
        // A name that is no variable name (from a hand-made file) is not looked for.
        if (!is_valid_variable_name(old_name.toStdString())) return trim_blanks(text);
        return trim_blanks(replace_whole_word(text, old_name, name));
    };
    // Each differential row from the name in its own header, the other rows from the last one.
    for (int row = 1; row < grdDiffEq->Rows(); ++row) {
        const QString equation = grdDiffEq->TextMatrix(row, 1);
        if (!readable_differential_row(equation)) continue;
        previous_indep_name_ = independent_variable(equation);
        grdDiffEq->setTextMatrix(row, 1,
                                 differential_equation_row(defined_variable(equation), name,
                                                           renamed(right_hand_side(equation), previous_indep_name_)));
    }
    for (int row = 1; row < grdDiffEq->Rows(); ++row) {
        const QString equation = grdDiffEq->TextMatrix(row, 1);
        if (equation_row_kind(equation) != EquationRowKind::Differential)
            grdDiffEq->setTextMatrix(row, 1, renamed(equation, previous_indep_name_));
    }
}

void frmDEQ::txtInitVal_Change()
{
    problem_saved_ = false;
    update_num_vars();
}

void frmDEQ::txtFinalVal_Change()
{
    problem_saved_ = false;
    update_num_vars();
}

// ---- Grid events

void frmDEQ::grdDiffEq_EnterCell() { enable_edit_buttons(); }

void frmDEQ::grdDiffEq_KeyDown(int& key_code, int /*shift*/)
{
    delete_key_removes_row(*grdDiffEq, key_code, [this] { cmdRemove_Click(); });
}

void frmDEQ::grdDiffEq_KeyPress(int& key_ascii)
{
    if (key_ascii == 13) cmdEdit_Click();
    else if (key_ascii >= ' ') tell_rows_are_not_typed(*grdDiffEq, QStringLiteral("Add DE or Add EE"));
}

void frmDEQ::grdDiffEq_MouseUp(int button, int /*shift*/, int x, int y)
{
    if (button == 2 && !grdDiffEq->Text().isEmpty()) mnuPopup->popup(grdDiffEq->mapToGlobal(QPoint(x, y)));
}

void frmDEQ::grdDiffEq_DblClick()
{
    if (!grdDiffEq->Text().isEmpty()) cmdEdit_Click();
}

// ---- Menus

void frmDEQ::mnuFile_Click()
{
    mnuFileItem(1)->setEnabled(!problem_saved_);
    recent_.show_in_menu();
}

void frmDEQ::mnuFileItem_Click(int index)
{
    switch (index) {
    case 0: open_deq(false, QString()); break;
    case 1: save_problem(); break;
    case 2: save_problem_as(); break;
    case kCloseItem:
    case kCloseAllItem:
    case kExitItem: closing_item_Click(index); break;
    default:
        if (recent_.is_file_item(index)) open_recent_file(index);
        break;
    }
}

void frmDEQ::mnuEdit_Click() { mnuEditItem(2)->setEnabled(!trim_blanks(grdDiffEq->Text()).isEmpty()); }

void frmDEQ::mnuEditItem_Click(int index)
{
    switch (index) {
    case 1:
        if (const std::optional<QString> title = ask_problem_title(problem_title_)) {
            problem_saved_ = false;
            problem_title_ = *title;
        }
        break;
    case 2: duplicate_equation(); break;
    case 3: copy_problem_text(); break;
    default: break;
    }
}

void frmDEQ::mnuPopupItem_Click(int index)
{
    if (index == 1) cmdEdit_Click();
    if (index == 2) cmdRemove_Click();
}

void frmDEQ::mnuWindowItem_Click(int index)
{
    if (index > 3) return;
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) main_window->arrange(index);
}

void frmDEQ::mnuHelpItem_Click(int index)
{
    if (index == 0) show_help(help_file_path());
    if (index == 2) frmAbout::show_modal(this);
}

// ---- Registration

void register_deq_window_kind()
{
    WindowKindEntry entry;
    entry.create = [] { return new frmDEQ; };
    entry.load = [](QWidget* window, const QString& path) {
        auto* deq = qobject_cast<frmDEQ*>(window);
        return deq && deq->open_deq(true, path);
    };
    register_window_kind(WindowKind::DEQ, std::move(entry));
}

}  // namespace kes
