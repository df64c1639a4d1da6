/*
 * Reads a table of constants from a data file in the program folder and shows it by category: the
 * combo box lists the categories, and the list shows the chosen category's descriptions and
 * values. The constructor loads the table, widens the window to fit, then fills the combo, which
 * fills the list for the first category. If the load fails, data_loaded_ stays false and the
 * window closes itself as soon as it is shown. The toolbar copies the current list line or starts
 * the separate database program.
 */
#include "tools/frmConstant.h"

#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/frmMDIKestrane.h"
#include "platform/AlwaysOnTop.h"
#include "platform/Clipboard.h"
#include "platform/ProgramFolder.h"
#include "platform/Twips.h"
#include "tools/ToolControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace kes {

frmConstant::frmConstant(QWidget* parent)
    : QWidget(parent, Qt::Window),
      cmbConstType(new QComboBox),
      lstConst(new QListWidget),
      cmdCopy(new QToolButton),
      cmdKesData(new QToolButton),
      chkOnTop(new QCheckBox(QStringLiteral("On Top")))
{
    setAttribute(Qt::WA_DeleteOnClose);  // the next opening reads the data file again
    setWindowTitle(QStringLiteral("Constants"));
    build_controls();
    resize(twips_to_pixels(6000), twips_to_pixels(4200));
    if (tool_alone_start()) end_program_when_closed(*this);

    // Form_Load
    // An empty table would say nothing: the window goes as if the file were missing.
    const QString path = program_folder() + u'/' + QLatin1String(kConstantFileName);
    // Returning here skips setting data_loaded_, widening and filling, so showEvent then closes
    // the still empty window.
    if (!load_tool_entries(path, &constant_entries_from_lines, QStringLiteral("constants"), constant_entries_)) return;
    data_loaded_ = true;
    // Widening runs once, before any category fills the list, so later category changes never need
    // a resize.
    widen_for_every_line();
    put_data_in_ui();
}

void frmConstant::widen_for_every_line()
{
    // Every line of every category in the list at once, measured as the list measures its lines.
    lstConst->clear();
    // Lines are built exactly as cmbConstType_Click builds them, so the measured width is the
    // widest line any category can show.
    for (const ConstantEntry& entry : constant_entries_) {
        if (!entry.description.isEmpty()) lstConst->addItem(entry.description);
        lstConst->addItem(entry.description.isEmpty() ? entry.value : QStringLiteral("    ") + entry.value);
    }
    const int widest = lstConst->sizeHintForColumn(0);
    lstConst->clear();
    // The list's frame and a scroll bar beside the lines, and the window's margins around the list.
    const int list_width = widest + 2 * lstConst->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QMargins margins = layout()->contentsMargins();
    // The window never shrinks here: with a 700-pixel list and 9-pixel margins it becomes at least
    // 718 wide. The screen cap on the next line still takes priority, e.g. 1728 on a screen 1920
    // wide.
    int width = std::max(this->width(), list_width + margins.left() + margins.right());
    if (const QScreen* screen = this->screen()) width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    resize(width, height());
}

void frmConstant::build_controls()
{
    cmdCopy->setIcon(frmMDIKestrane::imlToolbar(QStringLiteral("copy")));
    cmdCopy->setToolTip(QStringLiteral("Copy"));
    cmdKesData->setIcon(frmMDIKestrane::imlTree(QStringLiteral("data")));
    cmdKesData->setToolTip(QStringLiteral("Thermodynamic Database"));
    for (QToolButton* button : {cmdCopy, cmdKesData}) button->setIconSize(QSize(twips_to_pixels(360), twips_to_pixels(360)));
    lstConst->setFont(courier_new());  // the values line up under their descriptions

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Type")));
    top->addWidget(cmbConstType, 1);
    top->addWidget(cmdCopy);
    top->addWidget(cmdKesData);
    top->addWidget(chkOnTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lstConst, 1);

    connect(cmbConstType, &QComboBox::activated, this, &frmConstant::cmbConstType_Click);
    connect(cmdCopy, &QToolButton::clicked, this, &frmConstant::cmdCopy_Click);
    connect(cmdKesData, &QToolButton::clicked, this, &frmConstant::cmdKesData_Click);
    connect(chkOnTop, &QCheckBox::clicked, this, &frmConstant::chkOnTop_Click);
}

void frmConstant::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Form_Activate: without its data file the window cannot stay.
    if (!data_loaded_) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void frmConstant::put_data_in_ui()
{
    cmbConstType->clear();
    lstConst->clear();
    cmbConstType->addItems(category_runs(constant_entries_));
    // Setting the index programmatically does not emit activated, so the handler is called
    // directly to fill the list.
    cmbConstType->setCurrentIndex(0);
    cmbConstType_Click();
}

void frmConstant::cmbConstType_Click()
{
    const QString category = cmbConstType->currentText();
    lstConst->clear();
    for (const ConstantEntry& entry : constant_entries_) {
        if (entry.category != category) continue;
        // An entry with no description takes one line; one with a description takes two, with the
        // value indented four spaces beneath it.
        if (entry.description.isEmpty()) {
            lstConst->addItem(entry.value);
        } else {
            lstConst->addItem(entry.description);
            lstConst->addItem(QStringLiteral("    ") + entry.value);
        }
    }
    // An empty category leaves no current row, and Copy then does nothing.
    if (lstConst->count() > 0) lstConst->setCurrentRow(0);
}

void frmConstant::cmdCopy_Click()
{
    // The line is copied as shown, so a value line keeps its four leading spaces.
    if (const QListWidgetItem* line = lstConst->currentItem()) clipboard().set_text(line->text());
}

void frmConstant::cmdKesData_Click()
{
    const QString folder = program_folder() + u'/';
    const QString program = folder + QLatin1String(kDatabaseProgram);
    // Both the database file and its program must be present before anything is started.
    if (!file_exists(folder + QLatin1String(kDatabaseFile)) || !file_exists(program)) {
        guide_message(QStringLiteral("KesData files not found."));
        return;
    }
    // Started directly, without a shell and without arguments, and left to run on its own.
    QProcess database;
    database.setProgram(program);
    database.setWorkingDirectory(program_folder());
    // startDetached reports failure by returning false; the process's error text is then shown to
    // the user.
    if (!database.startDetached()) guide_message(database.errorString());
}

void frmConstant::chkOnTop_Click() { put_always_on_top(*this, chkOnTop->isChecked()); }

}  // namespace kes
