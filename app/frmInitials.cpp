#include "app/frmInitials.h"

#include "app/BoxRefusal.h"
#include "app/EquationRows.h"
#include "app/SettingPlaces.h"
#include "app/WindowKinds.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kes {

namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

const QString kSeparator = QStringLiteral(" = ");

QVariant setting(const char* item_type, const QString& key)
{
    return get_item_from_settings(QLatin1String(item_type), key);
}

QString value_text(const QString& key) { return variant_to_text(setting("value", key)); }

double setting_number(const char* item_type, const QString& key) { return variant_to_double(setting(item_type, key)); }

void set_image(QTreeWidgetItem& node, const QString& image)
{
    node.setData(0, kImageRole, image);
    node.setIcon(0, frmMDIKestrane::imlTree(image));
}

// The number the edit is (is_leading_number_text holds). One too large for a double lies outside
// every setting's limits, so it reads as an infinity rather than failing.
double entered_number(const QString& text)
{
    return leading_number_in_range(text).value_or(std::numeric_limits<double>::infinity());
}

QString limits_refusal(const QString& key)
{
    return QStringLiteral("Value must be between ") + number_text(setting_number("minimum_value", key)) +
           QStringLiteral(" & ") + number_text(setting_number("maximum_value", key));
}

}  // namespace

frmInitials& frmInitials::instance()
{
    static QPointer<frmInitials> the_window;
    if (!the_window) the_window = new frmInitials;
    return *the_window;
}

frmInitials::frmInitials()
    : QWidget(nullptr),
      tvw(new QTreeWidget(this)),
      Frame1(new QGroupBox(this)),
      cmdSet(new QPushButton(QStringLiteral("&Set"), Frame1)),
      cmdRestore(new QPushButton(QStringLiteral("&Restore"), Frame1)),
      cmdRestoreAll(new QPushButton(QStringLiteral("Reset &All"), Frame1)),
      lblTree(new QLabel(Frame1)),
      lblEq(new QLabel(QStringLiteral("="), Frame1)),
      txtTreeData(new QLineEdit(Frame1))
{
    setAttribute(Qt::WA_QuitOnClose, false);  // the main window decides when the program ends
    setWindowTitle(QStringLiteral("Kestrane Settings"));
    setFixedSize(twips_to_pixels(kClientWidth), twips_to_pixels(kClientHeight));

    tvw->setGeometry(twips_rect(120, 120, 6975, 3795));
    tvw->setHeaderHidden(true);
    tvw->setColumnCount(1);
    tvw->installEventFilter(this);
    connect(tvw, &QTreeWidget::itemClicked, this, &frmInitials::tvw_Click);
    connect(tvw, &QTreeWidget::itemCollapsed, this, &frmInitials::tvw_Collapse);
    connect(tvw, &QTreeWidget::itemExpanded, this, &frmInitials::tvw_Expand);

    Frame1->setGeometry(twips_rect(120, 3960, 6975, 1152));
    // The buttons in a row at the design's spacing, each at least as wide as the style asks for
    // its text: at the design's width "Reset All" touches its frame.
    const int button_gap = twips_to_pixels(1080 - 120 - 852);
    int button_left = twips_to_pixels(120);
    for (QPushButton* button : {cmdSet, cmdRestore, cmdRestoreAll}) {
        const int width = std::max(twips_to_pixels(852), button->sizeHint().width());
        button->setGeometry(button_left, twips_to_pixels(240), width, twips_to_pixels(372));
        button_left += width + button_gap;
    }
    cmdRestoreAll->setToolTip(QStringLiteral("Restore all values to default"));
    // The caption, "=" and the value on the row below the buttons: the caption has the frame's
    // width up to the "=", room for "Minimum allowed stepsize / range" at any pixel ratio.
    lblTree->setGeometry(twips_rect(120, 720, 5010, 288));
    lblTree->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblEq->setGeometry(twips_rect(5190, 720, 90, 288));
    lblEq->setAlignment(Qt::AlignCenter);
    txtTreeData->setGeometry(twips_rect(5340, 720, 1515, 288));
    connect(cmdSet, &QPushButton::clicked, this, &frmInitials::cmdSet_Click);
    // Enter in the value box sets the value, as the Set button does: a value typed and entered
    // is in the table when the window closes.
    connect(txtTreeData, &QLineEdit::returnPressed, this, &frmInitials::cmdSet_Click);
    connect(cmdRestore, &QPushButton::clicked, this, &frmInitials::cmdRestore_Click);
    connect(cmdRestoreAll, &QPushButton::clicked, this, &frmInitials::cmdRestoreAll_Click);
}

QTreeWidgetItem* frmInitials::node(const QString& key) const
{
    for (QTreeWidgetItemIterator it(tvw); *it; ++it)
        if (node_key(**it) == key) return *it;
    return nullptr;
}

QString frmInitials::node_key(const QTreeWidgetItem& node) { return node.data(0, kKeyRole).toString(); }

QString frmInitials::node_image(const QTreeWidgetItem& node) { return node.data(0, kImageRole).toString(); }

// ---- Opening and closing

void frmInitials::showEvent(QShowEvent* event)
{
    if (!loaded_) Form_Load();
    QWidget::showEvent(event);
}

void frmInitials::Form_Load()
{
    settings_changed = true;
    build_settings_tree();
    lblTree->hide();
    lblEq->hide();
    txtTreeData->hide();
    cmdSet->setEnabled(false);
    cmdRestore->setEnabled(false);
    loaded_ = true;
}

void frmInitials::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    Form_Unload();
}

void frmInitials::Form_Unload()
{
    // A change of this setting takes effect when the window closes; every other setting is read
    // by its window when needed.
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) main_window->show_status_bar_as_set();
    clear_tree();
    loaded_ = false;
}

void frmInitials::build_settings_tree()
{
    for (const SettingsNode& entry : settings_tree()) {
        const QString key = QLatin1String(entry.key);
        const QString text = QLatin1String(entry.text);
        QTreeWidgetItem* parent = *entry.parent ? node(QLatin1String(entry.parent)) : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvw);
        item->setData(0, kKeyRole, key);
        if (entry.kind == SettingsNodeKind::Category) {
            set_image(*item, QStringLiteral("folder"));
            item->setText(0, text);
        } else {
            set_image(*item, QStringLiteral("data"));
            item->setText(0, (entry.kind == SettingsNodeKind::Joined ? text + kSeparator : text) + value_text(key));
            item->setToolTip(0, setting_help(key));
        }
    }
}

void frmInitials::clear_tree() { tvw->clear(); }

// ---- The tree

// Only a category changes its picture: the view also reports setting nodes as expanded ("+" on
// a setting, "*" on a category above it), and a setting that lost its picture would no longer
// show its caption and value when chosen.
void frmInitials::tvw_Collapse(QTreeWidgetItem* node)
{
    if (node_image(*node) != QLatin1String("data")) set_image(*node, QStringLiteral("folder"));
}

void frmInitials::tvw_Expand(QTreeWidgetItem* node)
{
    if (node_image(*node) != QLatin1String("data")) set_image(*node, QStringLiteral("folder_open"));
}

void frmInitials::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool frmInitials::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tvw && event->type() == QEvent::KeyRelease) tvw_KeyUp();
    return QWidget::eventFilter(watched, event);
}

// Moving through the tree with the keys shows the new node as a click does.
void frmInitials::tvw_KeyUp() { tvw_Click(); }

void frmInitials::tvw_Click()
{
    const QTreeWidgetItem* chosen = tvw->currentItem();
    if (!chosen) return;
    const bool is_setting = node_image(*chosen) == QLatin1String("data");
    lblTree->setVisible(is_setting);
    lblEq->setVisible(is_setting);
    txtTreeData->setVisible(is_setting);
    cmdSet->setEnabled(is_setting);
    cmdRestore->setEnabled(is_setting);
    if (!is_setting) return;
    const QString text = chosen->text(0);
    const qsizetype equals = text.indexOf(u'=');
    txtTreeData->setText(text.mid(equals + 1));
    lblTree->setText(text.left(equals));
    // What the setting means goes with its value box, as with its node.
    txtTreeData->setToolTip(setting_help(node_key(*chosen)));
    lblTree->setToolTip(txtTreeData->toolTip());
}

QTreeWidgetItem* frmInitials::chosen_setting() const
{
    QTreeWidgetItem* chosen = tvw->currentItem();
    return chosen && node_image(*chosen) == QLatin1String("data") ? chosen : nullptr;
}

void frmInitials::show_value(QTreeWidgetItem& node, const QString& value)
{
    const QString text = node.text(0);
    node.setText(0, text.left(text.indexOf(kSeparator)) + kSeparator + value);
}

// ---- The buttons

void frmInitials::cmdSet_Click()
{
    QTreeWidgetItem* chosen = chosen_setting();
    if (!chosen) return;
    const QString key = node_key(*chosen);
    const QString s = trim_blanks(txtTreeData->text());
    const QString lower = s.toLower();
    const bool is_boolean = variant_to_bool(setting("is_boolean", key));
    const bool is_integer = variant_to_bool(setting("is_integer", key));
    const bool is_string = variant_to_bool(setting("is_string", key));

    if (is_boolean && lower != QLatin1String("true") && lower != QLatin1String("false")) {
        refuse_box_text(txtTreeData,
                        QStringLiteral("Only Boolean input is allowed. Please enter 'True' or 'False' only."));
        return;
    }
    // A number setting takes a text that is wholly a number: "12 columns" is not 12, nor an empty
    // box 0.
    const bool is_number = !is_boolean && !is_string;
    if (is_number && !is_leading_number_text(s)) {
        refuse_box_text(txtTreeData, field_number_refusal(QStringLiteral("Only numeric input is allowed."), s));
        return;
    }
    const double number = is_number ? entered_number(s) : 0.0;
    if (is_integer && number != std::floor(number)) {
        refuse_box_text(txtTreeData, QStringLiteral("Only integer input is allowed."));
        return;
    }

    if (is_boolean) {
        set_item_in_settings(QStringLiteral("value"), key, lower == QLatin1String("true"));
    } else if (is_string) {
        set_item_in_settings(QStringLiteral("value"), key, s);
    } else if (number >= setting_number("minimum_value", key) && number <= setting_number("maximum_value", key)) {
        const QVariant stored = is_integer ? QVariant(static_cast<int>(number)) : QVariant(number);
        set_item_in_settings(QStringLiteral("value"), key, stored);
    } else {
        refuse_box_text(txtTreeData, limits_refusal(key), MsgIcon::Exclamation, /*beep=*/true);
    }
    show_value(*chosen, value_text(key));
}

void frmInitials::cmdRestore_Click()
{
    QTreeWidgetItem* chosen = chosen_setting();
    if (!chosen) return;
    const QString key = node_key(*chosen);
    set_item_in_settings(QStringLiteral("value"), key, setting("default_value", key));
    const QString restored = value_text(key);
    show_value(*chosen, restored);
    txtTreeData->setText(u' ' + restored);
}

void frmInitials::cmdRestoreAll_Click()
{
    init_settings(false);
    clear_tree();
    build_settings_tree();
}

void register_settings_window_kind()
{
    WindowKindEntry entry;
    entry.create = [] { return &frmInitials::instance(); };
    register_window_kind(WindowKind::Initials, std::move(entry));
}

}  // namespace kes
