#include "tools/frmUni.h"

#include "app/BoxRefusal.h"
#include "app/EquationRows.h"
#include "app/WindowKinds.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "platform/AlwaysOnTop.h"
#include "platform/Clipboard.h"
#include "platform/MsgBox.h"
#include "platform/ProgramFolder.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"
#include "tools/ToolControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kes {

namespace {

// A box's selected text, its lines ended by CR LF as the history's lines are.
QString selected_plain_text(const QPlainTextEdit& box)
{
    return with_crlf_line_ends(box.textCursor().selectedText());
}

// The width that shows the longest report number whole (with a little room) in the box's font,
// so that wide unit lists never squeeze the result.
int number_box_width(const QLineEdit& box)
{
    QStyleOptionFrame option;
    option.initFrom(&box);
    const QMargins margins = box.textMargins();
    constexpr int kLineEditMargins = 4;  // the edit's own blank on either side of its text
    const QSize text(box.fontMetrics().horizontalAdvance(QString(kLongestReportNumberWidth + 1, u'0')) + margins.left() + margins.right() +
                         kLineEditMargins,
                     box.fontMetrics().height());
    return box.style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, &box).width();
}

void move_caret_to_end(QPlainTextEdit& box)
{
    box.moveCursor(QTextCursor::End);
    box.ensureCursorVisible();
}

}  // namespace

frmUni::frmUni(QWidget* parent)
    : QWidget(parent, Qt::Window),
      cmbTypeOfUnits(new QComboBox),
      txtNumToConvert(new QLineEdit),
      cmbUnitBefore(new QComboBox),
      cmbUnitAfter(new QComboBox),
      cmdConvert(new QPushButton(QStringLiteral("&Convert"))),
      txtResult(new QLineEdit),
      cmdCopy(new QPushButton(QStringLiteral("Copy"))),
      chkHistory(new QCheckBox(QStringLiteral("&History"))),
      txtResults(new QPlainTextEdit),
      cmdCopyAll(new QPushButton(QStringLiteral("Copy All"))),
      cmdClear(new QPushButton(QStringLiteral("Cl&ear"))),
      chkOnTop(new QCheckBox(QStringLiteral("On Top"))),
      lblAntoine(new QLabel(QStringLiteral("Antoine"))),
      history_panel_(new QWidget)
{
    setAttribute(Qt::WA_DeleteOnClose);  // the next opening reads the data file again
    setWindowTitle(QStringLiteral("Unit conversions"));
    build_controls();
    if (tool_alone_start()) end_program_when_closed(*this);

    // Form_Load
    resize(twips_to_pixels(6600), height());
    history_panel_->hide();
    set_height(kHeight);
    // Without units nothing could be converted: the window goes as if the file were missing.
    const QString path = program_folder() + u'/' + QLatin1String(kUnitFileName);
    QStringList lines;
    if (!load_tool_entries(path, &unit_entries_from_lines, QStringLiteral("units"), unit_entries_, &lines)) return;
    // An edited file's unit whose factor is "3,28" converts by no number the user meant: it is
    // left out, and said to be.
    if (const QStringList left_out = unit_lines_left_out(lines); !left_out.isEmpty()) {
        constexpr qsizetype kNamed = 8;  // a box that fits the screen; the rest are counted
        QString named = left_out.mid(0, kNamed).join(u'\r');
        if (left_out.size() > kNamed) named += QStringLiteral("\rand %1 more.").arg(left_out.size() - kNamed);
        guide_message(QStringLiteral("Some units of ") + QLatin1String(kUnitFileName) + QStringLiteral(" are left out:\r") +
                          named,
                      MsgIcon::Exclamation);
    }
    data_loaded_ = true;
    put_data_in_combo();
}

void frmUni::build_controls()
{
    txtResult->setReadOnly(true);
    txtResults->setReadOnly(true);
    txtResults->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtResult->setFont(courier_new());  // the ten-character number fields line up
    txtResult->setMinimumWidth(number_box_width(*txtResult));
    txtResults->setFont(courier_new());
    lblAntoine->setToolTip(QStringLiteral("Antoine equation units converter ..."));
    lblAntoine->setCursor(Qt::PointingHandCursor);
    QFont underlined = lblAntoine->font();
    underlined.setUnderline(true);
    lblAntoine->setFont(underlined);
    for (QComboBox* list : {cmbTypeOfUnits, cmbUnitBefore, cmbUnitAfter})
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Select type of unit")), 0, 0);
    grid->addWidget(cmbTypeOfUnits, 0, 1, 1, 2);
    grid->addWidget(chkOnTop, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Convert")), 1, 0);
    grid->addWidget(txtNumToConvert, 1, 1);
    grid->addWidget(cmbUnitBefore, 1, 2);
    grid->addWidget(cmdConvert, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("To")), 2, 0, Qt::AlignRight);
    grid->addWidget(txtResult, 2, 1);
    grid->addWidget(cmbUnitAfter, 2, 2);
    grid->addWidget(cmdCopy, 2, 3);
    auto* options = new QHBoxLayout;
    options->addWidget(chkHistory);
    options->addStretch();
    options->addWidget(lblAntoine);
    grid->addLayout(options, 3, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    auto* history_buttons = new QHBoxLayout;
    history_buttons->addStretch();
    history_buttons->addWidget(cmdCopyAll);
    history_buttons->addWidget(cmdClear);
    // The history's buttons come and go with its box.
    auto* history_layout = new QVBoxLayout(history_panel_);
    history_layout->setContentsMargins(0, 0, 0, 0);
    history_layout->addWidget(txtResults);
    history_layout->addLayout(history_buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(history_panel_, 1);
    layout->addStretch(0);

    connect(cmbTypeOfUnits, &QComboBox::activated, this, &frmUni::cmbTypeOfUnits_Click);
    for (QComboBox* list : {cmbUnitBefore, cmbUnitAfter})
        connect(list, &QComboBox::activated, this, [this] {
            find_conversion_factors();
            txtResult->clear();
        });
    connect(cmdConvert, &QPushButton::clicked, this, &frmUni::cmdConvert_Click);
    connect(chkHistory, &QCheckBox::clicked, this, &frmUni::chkHistory_Click);
    connect(cmdCopy, &QPushButton::clicked, this, &frmUni::cmdCopy_Click);
    connect(cmdCopyAll, &QPushButton::clicked, this, &frmUni::cmdCopyAll_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frmUni::cmdClear_Click);
    connect(chkOnTop, &QCheckBox::clicked, this, &frmUni::chkOnTop_Click);
    for (QObject* watched : {static_cast<QObject*>(txtNumToConvert), static_cast<QObject*>(txtResult),
                             static_cast<QObject*>(txtResults), static_cast<QObject*>(lblAntoine)})
        watched->installEventFilter(this);
}

void frmUni::set_height(int twips) { set_window_height(*this, twips); }

void frmUni::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Form_Activate: a window without units cannot stay.
    if (!data_loaded_) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool frmUni::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblAntoine) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            lblAntoine_Click();
        return false;
    }
    if (watched == txtNumToConvert) {
        const int typed = typed_char_of(event);
        if (typed == 13) {
            cmdConvert_Click();
            return true;
        }
        if (typed != 0) txtResult->clear();
        return false;
    }
    if (is_copy_key(event)) {
        // Nothing selected, nothing copied: the clipboard keeps what it holds.
        const QString selected = watched == txtResult ? txtResult->selectedText() : selected_plain_text(*txtResults);
        if (!selected.isEmpty()) clipboard().set_text(selected);
        return true;
    }
    return false;
}

// ---- Lists

void frmUni::put_data_in_combo()
{
    cmbTypeOfUnits->clear();
    cmbTypeOfUnits->addItems(category_runs(unit_entries_));
    cmbTypeOfUnits->setCurrentIndex(0);
    fit_unit_lists();
    cmbTypeOfUnits_Click();
}

void frmUni::fit_unit_lists()
{
    // As wide as the file's longest unit needs, whichever category shows: the window keeps its
    // width from one category to the next, and no unit is cut.
    int widest = 0;
    for (const UnitEntry& entry : unit_entries_)
        widest = std::max(widest, cmbUnitBefore->fontMetrics().horizontalAdvance(entry.unit));
    for (QComboBox* list : {cmbUnitBefore, cmbUnitAfter}) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        const QSize text(widest, list->fontMetrics().height());
        list->setMinimumWidth(list->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, list).width());
    }
}

void frmUni::cmbTypeOfUnits_Click()
{
    const QString category = cmbTypeOfUnits->currentText();
    cmbUnitBefore->clear();
    cmbUnitAfter->clear();
    for (std::size_t i = 0; i < unit_entries_.size(); ++i) {
        if (unit_entries_[i].category != category) continue;
        // Each list item carries its entry: a unit is looked up in the chosen category only.
        cmbUnitBefore->addItem(unit_entries_[i].unit, static_cast<int>(i));
        cmbUnitAfter->addItem(unit_entries_[i].unit, static_cast<int>(i));
    }
    cmbUnitBefore->setCurrentIndex(0);
    // A category of one unit converts it to itself.
    cmbUnitAfter->setCurrentIndex(cmbUnitAfter->count() > 1 ? 1 : 0);
    find_conversion_factors();
    txtResult->clear();
}

void frmUni::find_conversion_factors()
{
    const auto entry_of = [this](const QComboBox* list, const UnitEntry* previous) -> const UnitEntry* {
        const QVariant index = list->currentData();
        return index.isValid() ? &unit_entries_.at(index.toInt()) : previous;
    };
    from_ = entry_of(cmbUnitBefore, from_);
    to_ = entry_of(cmbUnitAfter, to_);
}

// ---- Conversion and history

void frmUni::cmdConvert_Click()
{
    const QString typed = txtNumToConvert->text();
    if (!is_numeric_text(typed)) {
        msg_box(field_number_refusal(QStringLiteral("Must be numeric value !"), typed));
        focus_for_correction(txtNumToConvert);
        return;
    }
    if (!from_ || !to_) return;
    const double result = convert_unit_value(leading_number(typed), *from_, *to_);
    if (!std::isfinite(result)) {
        guide_message(QStringLiteral("Overflow"));
        return;
    }
    // Lines are added whether the history is shown or not.
    txtResults->appendPlainText(typed + u' ' + from_->unit + QStringLiteral(" = ") + format_number(result) + u' ' +
                                to_->unit);
    move_caret_to_end(*txtResults);
    txtResult->setText(format_number(result));
}

void frmUni::chkHistory_Click()
{
    const bool shown = chkHistory->isChecked();
    history_panel_->setVisible(shown);
    set_height(shown ? kHeightWithHistory : kHeight);
    move_caret_to_end(*txtResults);
}

void frmUni::cmdCopy_Click()
{
    // With nothing chosen in the history the button copies the result, rather than emptying the
    // clipboard.
    QString text = selected_plain_text(*txtResults);
    if (text.isEmpty()) text = txtResult->text().trimmed();
    if (!text.isEmpty()) clipboard().set_text(text);
}

void frmUni::cmdCopyAll_Click() { clipboard().set_text(with_crlf_line_ends(txtResults->toPlainText())); }

void frmUni::cmdClear_Click() { txtResults->clear(); }

void frmUni::chkOnTop_Click() { put_always_on_top(*this, chkOnTop->isChecked()); }

void frmUni::lblAntoine_Click()
{
    QWidget* antoine = default_window(WindowKind::Ant);
    if (!antoine) return;
    antoine->show();
    antoine->raise();
    antoine->activateWindow();
}

}  // namespace kes
