#include "app/frmMDIKestrane.h"

#include "app/ChildShortcuts.h"
#include "app/ClosingQuestion.h"
#include "app/Pictures.h"
#include "app/RegKeys.h"
#include "app/WorkingArea.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/basSettings.h"
#include "app/frmAbout.h"
#include "expr/RuntimeError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ElidedLabel.h"
#include "platform/Help.h"
#include "platform/ScreenArea.h"
#include "platform/SettingsStore.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kes {

namespace {

QPointer<frmMDIKestrane> the_main_window;

// Set on a window beside the main window once it has been given its first place.
constexpr char kPlacedProperty[] = "kes_placed";

QIcon picture(std::initializer_list<const char*> list, const QString& key)
{
    for (const char* k : list)
        if (key == QLatin1String(k)) return program_picture(key);
    return {};
}

struct ToolbarButton {
    const char* caption;  // empty for a separator
    const char* tooltip;
    const char* picture;
};

constexpr ToolbarButton kToolbar[] = {
    {"Open", "Open new file", "open"},
    {"Save", "Save to file", "save"},
    {"", "", ""},
    {"LEQ", "Solve system of linear equations", "leq"},
    {"NLE", "Solve system of nonlinear equations", "nle"},
    {"DEQ", "Solve system of ordinary differential equations", "deq"},
    {"REG", "Regress and analyze data", "reg"},
    {"OPT", "Solve optimization problem", "opt"},
    {"", "", ""},
    {"Calculate", "Calculator", "calc"},
    {"Units", "Units converter", "units"},
    {"Const", "Useful constants", "const"},
    {"Setup", "Setup preferences and numerical parameters", "setup"},
};

// File > New and the toolbar's problem buttons, in the submenu's order.
constexpr WindowKind kNewKinds[] = {WindowKind::LEQ, WindowKind::NLE, WindowKind::DEQ, WindowKind::RGT,
                                    WindowKind::OPT};

std::optional<WindowKind> problem_button_kind(const QString& caption)
{
    if (caption == QLatin1String("leq")) return WindowKind::LEQ;
    if (caption == QLatin1String("nle")) return WindowKind::NLE;
    if (caption == QLatin1String("deq")) return WindowKind::DEQ;
    if (caption == QLatin1String("reg")) return WindowKind::RGT;
    if (caption == QLatin1String("opt")) return WindowKind::OPT;
    return std::nullopt;
}

// The run-time error's number; 0 for a failure that carries none.
int failure_number(const std::exception& failure)
{
    const auto* error = dynamic_cast<const RuntimeError*>(&failure);
    return error ? error->number() : 0;
}

// A child window that closes itself (its own Close command) takes its frame in the window area
// with it; the frame would otherwise stay behind, empty.
class FrameCloser : public QObject {
public:
    explicit FrameCloser(QMdiSubWindow* frame) : QObject(frame), frame_(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            closing_ = true;
        } else if (event->type() == QEvent::Hide) {
            // Minimising or shading the frame hides the window too, without closing it.
            const bool closed = closing_ && static_cast<QWidget*>(watched)->isHidden() && !frame_->isHidden() &&
                                !frame_->isMinimized() && !frame_->isShaded();
            closing_ = false;
            if (closed) frame_->close();
        }
        return false;
    }

private:
    QMdiSubWindow* frame_;
    bool closing_ = false;  // a close was asked for and the window has not refused it yet
};

// The toolbar's style, which draws the panel behind the buttons in strips 64 pixels wide, with
// the same pixels. The panel of a main window's toolbar has two translucent lines along it, drawn
// a pixel at a time, and Qt's raster engine hands more than 95 such pixels at once to a pool of
// threads, which it first has to start: at every start, that took longer than painting the rest
// of the window.
class ToolBarStyle : public QProxyStyle {
public:
    ToolBarStyle() : QProxyStyle(QApplication::style()->name()) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element != CE_ToolBar) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        constexpr int kStripWidth = 64;
        const QRect& panel = option->rect;
        for (int left = panel.left(); left <= panel.right(); left += kStripWidth) {
            painter->save();
            painter->setClipRect(QRect(left, panel.top(), kStripWidth, panel.height()), Qt::IntersectClip);
            QProxyStyle::drawControl(element, option, painter, widget);
            painter->restore();
        }
    }
};

}  // namespace

frmMDIKestrane::frmMDIKestrane()
    : mdiArea(new QMdiArea), tbrKes(new QToolBar(QStringLiteral("tbrKes"), this)), prgMain(new QProgressBar)
{
    if (!the_main_window) the_main_window = this;
    setWindowIcon(program_icon());

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mdiArea, 1);
    layout->addWidget(prgMain);
    setCentralWidget(central);
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    prgMain->setRange(0, kProgressSteps);
    prgMain->setValue(0);
    prgMain->setTextVisible(false);
    prgMain->setMaximumHeight(twips_to_pixels(180));
    // Shown only while a computation reports its progress. Its room stays when it is hidden, so
    // that showing it repaints the bar alone, not the whole window area above it.
    QSizePolicy keeps_its_room = prgMain->sizePolicy();
    keeps_its_room.setRetainSizeWhenHidden(true);
    prgMain->setSizePolicy(keeps_its_room);
    prgMain->hide();

    build_menus();
    build_toolbar();
    build_status_bar();
    qApp->installEventFilter(this);

    MDIForm_Load();
}

frmMDIKestrane::~frmMDIKestrane() { qApp->removeEventFilter(this); }

frmMDIKestrane* frmMDIKestrane::instance() { return the_main_window; }

void frmMDIKestrane::build_menus()
{
    QMenu* mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    auto file_item = [&](int index, const QString& caption) {
        QAction* item = caption == QLatin1String("-") ? mnuFile->addSeparator() : mnuFile->addAction(caption);
        file_items_[index] = item;
        connect(item, &QAction::triggered, this, [this, index] { mnuFileItem_Click(index); });
    };
    auto* mnuFileItemPMenu = new QMenu(QStringLiteral("&New"), mnuFile);
    file_items_[1] = mnuFile->addMenu(mnuFileItemPMenu);
    const char* const new_captions[] = {"&LEQ Linear Equations", "&NLE Nonlinear Equations",
                                        "&DEQ Differential Equations", "&REG Regression", "&OPT Optimization"};
    for (int index = 0; index < 5; ++index) {
        QAction* item = mnuFileItemPMenu->addAction(QLatin1String(new_captions[index]));
        new_items_[index] = item;
        connect(item, &QAction::triggered, this, [this, index] { mnuFileItemP_Click(index); });
    }
    file_item(2, QStringLiteral("&Open"));
    file_item(5, QStringLiteral("-"));
    file_item(6, QStringLiteral("Calculator"));
    file_item(7, QStringLiteral("Units Converter"));
    file_item(8, QStringLiteral("Antoine Equation"));
    file_item(9, QStringLiteral("Constants"));
    file_item(10, QStringLiteral("-"));
    file_item(11, QStringLiteral("Setup"));
    file_item(12, QStringLiteral("-"));
    file_item(13, QStringLiteral("E&xit"));

    QMenu* mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    help_items_[0] = mnuHelp->addAction(QStringLiteral("Contents"));
    help_items_[0]->setShortcut(QKeySequence(Qt::Key_F3));
    help_items_[1] = mnuHelp->addAction(QStringLiteral("About..."));
    for (const auto& [index, item] : help_items_)
        connect(item, &QAction::triggered, this, [this, index = index] { mnuHelpItem_Click(index); });
}

void frmMDIKestrane::build_toolbar()
{
    tbrKes->setObjectName(QStringLiteral("tbrKes"));
    auto* style = new ToolBarStyle;
    style->setParent(tbrKes);
    tbrKes->setStyle(style);
    tbrKes->setMovable(false);
    tbrKes->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbrKes->setIconSize(QSize(twips_to_pixels(360), twips_to_pixels(360)));
    for (const ToolbarButton& b : kToolbar) {
        if (*b.caption == '\0') {
            tbrKes->addSeparator();
            continue;
        }
        QAction* button = tbrKes->addAction(imlToolbar(QLatin1String(b.picture)), QLatin1String(b.caption));
        button->setToolTip(QLatin1String(b.tooltip));
    }
    addToolBar(Qt::TopToolBarArea, tbrKes);
    connect(tbrKes, &QToolBar::actionTriggered, this, &frmMDIKestrane::tbrKes_ButtonClick);
}

void frmMDIKestrane::build_status_bar()
{
    QStatusBar* StbMDI = statusBar();
    const char* const design_texts[] = {"No File", "No Title", "", "", "CAPS", "NUM"};
    for (int i = 0; i < 6; ++i) {
        // A long title is cut, and shows whole on hover.
        panels_[i] = i == 1 ? new ElidedLabel(QLatin1String(design_texts[i]), StbMDI)
                            : new QLabel(QLatin1String(design_texts[i]), StbMDI);
        panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panels_[i]->setMargin(1);
    }
    // File and title on the left (the title takes the spare room); time, date and the locks on
    // the right.
    StbMDI->addWidget(panels_[0]);
    StbMDI->addWidget(panels_[1], 1);
    for (int i = 2; i < 6; ++i) StbMDI->addPermanentWidget(panels_[i]);
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &frmMDIKestrane::update_clock_and_locks);
    clock_->start();
    update_clock_and_locks();
}

void frmMDIKestrane::update_clock_and_locks()
{
    const QDateTime now = clock().now();
    panels_[2]->setText(now.toString(QStringLiteral("hh:mm")));
    panels_[3]->setText(now.toString(QStringLiteral("MM-dd-yyyy")));
    lock_keys_.refresh();
    panels_[4]->setEnabled(lock_keys_.caps_lock());
    panels_[5]->setEnabled(lock_keys_.num_lock());
}

QAction* frmMDIKestrane::mnuFileItem(int index) const { return menu_item(file_items_, index); }

QAction* frmMDIKestrane::mnuFileItemP(int index) const { return menu_item(new_items_, index); }

QAction* frmMDIKestrane::mnuHelpItem(int index) const { return menu_item(help_items_, index); }

QAction* frmMDIKestrane::tbrKes_Button(int index) const { return tbrKes->actions().value(index - 1); }

void frmMDIKestrane::set_status_panel(int panel, const QString& text)
{
    if (QLabel* label = status_panel_label(panel)) label->setText(text);
}

QString frmMDIKestrane::status_panel(int panel) const
{
    const QLabel* label = status_panel_label(panel);
    return label ? label->text() : QString();
}

QLabel* frmMDIKestrane::status_panel_label(int panel) const
{
    return panel >= 1 && panel <= 6 ? panels_[panel - 1] : nullptr;
}

QIcon frmMDIKestrane::imlTraffic(const QString& key) { return picture({"traffic_green", "traffic_red"}, key); }

QIcon frmMDIKestrane::imlToolbar(const QString& key)
{
    return picture({"open", "save", "leq", "nle", "deq", "reg", "opt", "calc", "units", "const", "setup", "copy"}, key);
}

QIcon frmMDIKestrane::imlTree(const QString& key) { return picture({"folder", "folder_open", "data"}, key); }

QIcon frmMDIKestrane::imglst(const QString& key) { return picture({"x_u", "v_u", "x_d", "v_d"}, key); }

QIcon frmMDIKestrane::program_icon() { return picture({"kestrane"}, QStringLiteral("kestrane")); }

QPixmap frmMDIKestrane::product_picture()
{
    // Kept as raw pixels, uncompressed: the first picture the program shows is neither inflated,
    // unfiltered nor decoded pixel by pixel, which took a tenth of the start.
    return program_pixmap(QStringLiteral("splash"), QLatin1StringView("ppm"));
}

WindowPlacement frmMDIKestrane::placement() const
{
    WindowPlacement current = placement_;
    if (!isVisible()) return current;
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized)
        current.state = 1;
    else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        current.state = 2;
    else
        current.state = 0;
    if (current.state == 0) {
        // The client rectangle, as show_placed applies it: a frame position saved and a client
        // position restored would move the window by its title bar at every start.
        const QRect client = geometry();
        current.width = pixels_to_twips(client.width());
        current.height = pixels_to_twips(client.height());
        current.top = pixels_to_twips(client.y());
        current.left = pixels_to_twips(client.x());
    }
    return current;
}

void frmMDIKestrane::set_placement(const WindowPlacement& placement)
{
    placement_ = placement;
    if (isVisible()) show_placed();
}

void frmMDIKestrane::show_placed()
{
    setWindowState(Qt::WindowNoState);
    const QRect saved(twips_to_pixels(placement_.left), twips_to_pixels(placement_.top),
                      twips_to_pixels(placement_.width), twips_to_pixels(placement_.height));
    setGeometry(onto_a_screen(saved));
    switch (placement_.state) {
    case 1: showMinimized(); break;
    case 2: showMaximized(); break;
    default: showNormal(); break;
    }
}

QRect onto_a_screen(const QRect& rectangle)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return rectangle;
    // The title bar above the rectangle, where the mouse takes hold of the window: its lower half
    // on a screen for a good grip's width (or its whole width when the window is narrower).
    constexpr int kGrip = 120;
    const int title_bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QRect grip(rectangle.left(), rectangle.top() - title_bar / 2, rectangle.width(), title_bar / 2);
    const QScreen* nearest = screens.front();
    qint64 nearest_distance = std::numeric_limits<qint64>::max();
    for (const QScreen* screen : screens) {
        const QRect area = screen->availableGeometry();
        const QRect reachable = grip & area;
        if (reachable.height() == grip.height() && reachable.width() >= std::min(rectangle.width(), kGrip))
            return rectangle;
        // How far the rectangle's centre lies outside the screen's area.
        const QPoint centre = rectangle.center();
        const qint64 dx = std::max({area.left() - centre.x(), centre.x() - area.right(), 0});
        const qint64 dy = std::max({area.top() - centre.y(), centre.y() - area.bottom(), 0});
        if (dx * dx + dy * dy < nearest_distance) {
            nearest_distance = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    // Out of reach: moved, not resized, so that it lies on the nearest screen as far as it fits,
    // its title bar always on it.
    return moved_into_area(rectangle, nearest->availableGeometry().adjusted(0, title_bar, 0, 0));
}

void frmMDIKestrane::MDIForm_Load()
{
    WindowPlacement load;
    load.state = 2;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const int screen_width = pixels_to_twips(desktop.width());
    const int screen_height = pixels_to_twips(desktop.height());
    load.width = screen_width * 85 / 100;  // the integer part of 85 %
    load.height = screen_height * 85 / 100;
    load.top = pixels_to_twips(desktop.y()) + static_cast<int>(round_half_even(std::abs(screen_height - load.height) / 2.0));
    load.left = pixels_to_twips(desktop.x()) + static_cast<int>(round_half_even(std::abs(screen_width - load.width) / 2.0));
    placement_ = load;
    show_status_bar_as_set();
}

void frmMDIKestrane::show_status_bar_as_set()
{
    statusBar()->setVisible(variant_to_bool(setting_value(QStringLiteral("general_show_status_bar"))));
}

void frmMDIKestrane::MDIForm_Unload()
{
    SettingsStore store;
    const WindowPlacement current = placement();
    for (const PlacementValue& value : kPlacementValues) {
        const bool is_state = value.member == &WindowPlacement::state;
        if (is_state || current.state == 0)
            store.write(kRegistryRoot, QLatin1String(value.name), number_text(current.*value.member));
    }
    write_settings(store);  // only when the settings window was opened
    // The program ends either way, but the user learns that this run's settings are lost.
    QString reason;
    if (!store.save(&reason))
        guide_message(QStringLiteral("The settings could not be saved in ") + store.path() + QStringLiteral(":\r") +
                      reason);
    end_program();
}

void frmMDIKestrane::closeEvent(QCloseEvent* event)
{
    if (!close_children()) {
        event->ignore();
        return;
    }
    event->accept();
    MDIForm_Unload();
}

bool frmMDIKestrane::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == mdiArea->viewport()) {
        const QSize area = static_cast<QResizeEvent*>(event)->size();
        for (QMdiSubWindow* frame : mdiArea->subWindowList()) limit_to_area(frame, area);
    }
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        const Qt::WindowType type = window->windowType();
        const bool beside = window->isWindow() && window != this &&
                            (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool);
        if (beside && !window->property(kPlacedProperty).toBool()) {
            window->setProperty(kPlacedProperty, true);  // later showings keep where the user put it
            if (isVisible()) place_new_window(*window);
        }
    }
    // A key press passes the filter once for the window it arrives at and again for every widget
    // it is handed on to; only the first counts.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat() && (key->key() == Qt::Key_CapsLock || key->key() == Qt::Key_NumLock)) {
            lock_keys_.key_pressed(key->key());
            panels_[4]->setEnabled(lock_keys_.caps_lock());
            panels_[5]->setEnabled(lock_keys_.num_lock());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMDIKestrane::mnuFileItem_Click(int index)
{
    switch (index) {
    case 2: open_file_dialog(); break;
    case 6: show_default_window(WindowKind::Cal); break;
    case 7: show_default_window(WindowKind::Uni); break;
    case 8: show_default_window(WindowKind::Ant); break;
    case 9: show_default_window(WindowKind::Constant); break;
    case 11: show_default_window(WindowKind::Initials); break;
    // Exit closes like the close box, so that the child windows' unsaved-changes questions run
    // and a Cancel there keeps the program running.
    case 13: close(); break;
    default: break;
    }
}

void frmMDIKestrane::mnuFileItemP_Click(int index)
{
    if (index >= 0 && index < static_cast<int>(std::size(kNewKinds))) show_default_window(kNewKinds[index]);
}

void frmMDIKestrane::mnuHelpItem_Click(int index)
{
    if (index == 0) show_help(help_file_path());
    if (index == 1) frmAbout::show_modal(this);
}

void frmMDIKestrane::tbrKes_ButtonClick(QAction* button)
{
    const QString caption = button->text().toLower();
    try {
        if (const std::optional<WindowKind> kind = problem_button_kind(caption)) {
            if (within_limits_for(*kind)) show_new_window(*kind);
        } else if (caption == QLatin1String("open")) {
            open_file_dialog();
        } else if (caption == QLatin1String("save")) {
            save_active_child();
        } else if (caption == QLatin1String("calculate")) {
            show_default_window(WindowKind::Cal);
        } else if (caption == QLatin1String("units")) {
            show_default_window(WindowKind::Uni);
        } else if (caption == QLatin1String("const")) {
            show_default_window(WindowKind::Constant);
        } else if (caption == QLatin1String("setup")) {
            show_default_window(WindowKind::Initials);
        }
    } catch (const std::exception& failure) {
        guide_message(
            QStringLiteral("Error %1. %2").arg(failure_number(failure)).arg(QString::fromUtf8(failure.what())));
    }
}

bool frmMDIKestrane::within_limits_for(WindowKind kind)
{
    const std::optional<WindowLimit> limit = window_limit_reached(kind);
    if (!limit) return true;
    const QString reached =
        limit->tables ? QStringLiteral("Only %1 concurrent table regression and analysis problem forms are allowed. ")
                            .arg(kMaxTableForms)
                      : QStringLiteral("Only %1 concurrent problem forms are allowed. ").arg(kMaxProblemForms);
    guide_message(reached + QStringLiteral("\rClose ") + limit->to_close() +
                  QStringLiteral(" to make room for a new one."));
    return false;
}

void frmMDIKestrane::count_problem_forms(int& total, int& table_count) const
{
    total = 0;
    for (const WindowKind kind : kNewKinds) total += count_forms_named(window_class_name(kind));
    table_count = count_forms_named(window_class_name(WindowKind::RGT));
}

QString frmMDIKestrane::WindowLimit::to_close() const
{
    const QString windows = tables ? QStringLiteral("data table windows")
                                   : QStringLiteral("problem windows (nonlinear, linear and differential equations, "
                                                    "data tables, optimization)");
    return QStringLiteral("%1 of the %2 %3 open").arg(open - limit + 1).arg(open).arg(windows);
}

std::optional<frmMDIKestrane::WindowLimit> frmMDIKestrane::window_limit_reached(WindowKind kind) const
{
    if (!is_problem_kind(kind)) return std::nullopt;
    int total = 0;
    int table_count = 0;
    count_problem_forms(total, table_count);
    if (kind == WindowKind::RGT && table_count >= kMaxTableForms) return WindowLimit{true, table_count, kMaxTableForms};
    if (total >= kMaxProblemForms) return WindowLimit{false, total, kMaxProblemForms};
    return std::nullopt;
}

void frmMDIKestrane::open_file_dialog()
{
    try {
        FileDialogRequest request;
        request.filter = QStringLiteral(
            "All Kestrane files (*.kes; *.kgf; *.rtf)|*.kes; *.kgf; *.rtf|Kestrane Problems (*.kes)|*.kes|"
            "Kestrane Graphs (*.kgf)|*.kgf|Kestrane Reports (*.rtf)|*.rtf|Text (*.txt)|*.txt|All file (*.*)|*.*");
        request.file_name = QString();
        const FileDialogResult chosen = dialogs().open_file(request);
        if (chosen.cancelled || chosen.path.isEmpty()) return;
        // The limits are known only once the file is: a report or a graph always opens, and so
        // does a problem that the active window of its kind takes. open_file applies them where
        // a new problem window would open.
        open_file(chosen.path);
    } catch (const std::exception& failure) {
        guide_message(QStringLiteral("Error while trying to open file.\r") + QString::fromUtf8(failure.what()));
    }
}

void frmMDIKestrane::save_active_child()
{
    // The child's own File > Save does the saving: the item its key Ctrl+S runs, as the key would
    // run it, whatever control of the child has the focus.
    if (QWidget* child = active_child()) run_own_shortcut(child, QKeySequence(Qt::CTRL | Qt::Key_S));
}

void frmMDIKestrane::close_all() { close_children(); }

bool frmMDIKestrane::close_children()
{
    // The last opened first, every question asked before any window closes.
    QList<QWidget*> windows;
    const QList<QMdiSubWindow*> frames = mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = frames.crbegin(); it != frames.crend(); ++it)
        if (!(*it)->isHidden() && (*it)->widget()) windows << (*it)->widget();
    // Each question brings its window in front, out of its icon and over the others. A command
    // cancelled at a question leaves that window in front, where the user's answer points, and puts
    // every other window back as it was, in its state and its order.
    struct Place {
        QPointer<QMdiSubWindow> frame;
        Qt::WindowStates state;
    };
    QList<Place> stacking;
    for (QMdiSubWindow* frame : mdiArea->subWindowList(QMdiArea::StackingOrder))
        stacking.push_back({frame, frame->windowState()});
    const Qt::WindowStates own_state = windowState();

    const bool closed = close_together(windows, [this](QWidget& window) {
        QMdiSubWindow* frame = frame_of(&window);
        return frame ? frame->close() : window.close();
    });
    if (closed) return true;
    shown_last_ = nullptr;
    const QPointer<QMdiSubWindow> asked_last = mdiArea->activeSubWindow();
    if (windowState() != own_state && !(own_state & Qt::WindowMinimized)) setWindowState(own_state);
    for (const Place& place : stacking) {
        if (!place.frame || place.frame == asked_last) continue;
        if (place.frame->windowState() != place.state) {
            if (place.state & Qt::WindowMinimized)
                place.frame->showMinimized();
            else if (place.state & Qt::WindowMaximized)
                place.frame->showMaximized();
            else
                place.frame->showNormal();
        }
        place.frame->raise();
    }
    if (asked_last) {
        asked_last->raise();
        if (mdiArea->activeSubWindow() != asked_last) mdiArea->setActiveSubWindow(asked_last);
    }
    return false;
}

void frmMDIKestrane::arrange(int code)
{
    switch (code) {
    case 0: cascade(); break;
    case 1: tile(true); break;
    case 2: tile(false); break;
    case 3: arrange_icons(); break;
    default: break;
    }
}

namespace {

// The least size every one of the windows can take.
QSize least_size_of(const QList<QMdiSubWindow*>& windows)
{
    QSize least(0, 0);
    for (const QMdiSubWindow* frame : windows) least = least.expandedTo(frame->minimumSizeHint().expandedTo(frame->minimumSize()));
    return least;
}

// The least size every one of the windows can take and still show what it is for.
QSize working_size_of_all(const QList<QMdiSubWindow*>& windows)
{
    QSize least(0, 0);
    for (const QMdiSubWindow* frame : windows) least = least.expandedTo(working_size_of(*frame));
    return least;
}

// How far a window's inside lies below its frame's top: the title bar and the border above it.
int title_bar_height(const QMdiSubWindow& frame)
{
    const int inside = frame.widget() ? frame.widget()->y() : 0;
    return std::max(inside, frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &frame));
}

// Where the left end of a title bar is grabbed: what a window placed over it must leave free.
constexpr int kTitleGrip = 120;

}  // namespace

QList<QMdiSubWindow*> frmMDIKestrane::windows_to_arrange() const
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* frame : mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (!frame->isHidden() && !frame->isMinimized()) windows << frame;
    // The active window last: where windows overlap, it lies over the others, not under them.
    if (QMdiSubWindow* active = mdiArea->activeSubWindow(); windows.removeOne(active)) windows << active;
    for (QMdiSubWindow* frame : windows)
        if (frame->isMaximized()) frame->showNormal();
    return windows;
}

void frmMDIKestrane::tile(bool one_above_the_other)
{
    const QRect room = room_above_icons();
    const QList<QMdiSubWindow*> windows = windows_to_arrange();
    if (windows.isEmpty()) return;
    const int n = static_cast<int>(windows.size());
    const QSize least = working_size_of_all(windows);
    // Strips one above the other (or side by side), in as few lines across them as leave every
    // window at least its least size. The windows of a line share its length: each takes its
    // own least length and an equal part of what is left, so one window that needs more (a data
    // table) does not turn the strips into columns.
    const int along = one_above_the_other ? room.height() : room.width();
    const int across = one_above_the_other ? room.width() : room.height();
    const int least_across = one_above_the_other ? least.width() : least.height();
    // Each window's least is its working size: a plot, a few rows of its grid.
    const auto least_along_of = [one_above_the_other](const QMdiSubWindow* frame) {
        const QSize own = working_size_of(*frame);
        return one_above_the_other ? own.height() : own.width();
    };
    for (int lines = 1; lines <= n; ++lines) {
        if (across / lines < least_across) continue;
        bool fits = true;
        for (int line = 0, first = 0; line < lines && fits; ++line) {
            const int count = n / lines + (line < n % lines ? 1 : 0);
            int needed = 0;
            for (int k = 0; k < count; ++k) needed += least_along_of(windows[first + k]);
            fits = needed <= along;
            first += count;
        }
        if (!fits) continue;
        int next = 0;
        for (int line = 0; line < lines; ++line) {
            const int count = n / lines + (line < n % lines ? 1 : 0);
            const int line_start = across * line / lines;
            const int line_size = across * (line + 1) / lines - line_start;
            int needed = 0;
            for (int k = 0; k < count; ++k) needed += least_along_of(windows[next + k]);
            const int spare = along - needed;
            int start = 0;
            for (int k = 0; k < count; ++k, ++next) {
                const int share = spare * (k + 1) / count - spare * k / count;
                const int size = k + 1 == count ? along - start : least_along_of(windows[next]) + share;
                QMdiSubWindow* frame = windows[next];
                if (one_above_the_other)
                    frame->setGeometry(room.left() + line_start, room.top() + start, line_size, size);
                else
                    frame->setGeometry(room.left() + start, room.top() + line_start, size, line_size);
                start += size;
            }
        }
        mdiArea->setActiveSubWindow(windows.back());
        raise_icons();
        return;
    }
    // Too many for the area at their least sizes: overlapping, each title bar in sight.
    cascade_in(room, windows);
}

void frmMDIKestrane::cascade()
{
    const QRect room = room_above_icons();
    const QList<QMdiSubWindow*> windows = windows_to_arrange();
    if (!windows.isEmpty()) cascade_in(room, windows);
}

void frmMDIKestrane::cascade_in(const QRect& room, const QList<QMdiSubWindow*>& given)
{
    // A window that needs more than half the area's height goes first, at the top, where it has
    // the most room; the others are sized for themselves. The active window stays last.
    const auto tall = [&room](const QMdiSubWindow* frame) {
        return frame->minimumSizeHint().expandedTo(frame->minimumSize()).height() > room.height() / 2;
    };
    QList<QMdiSubWindow*> windows;
    QList<QMdiSubWindow*> others;
    for (qsizetype i = 0; i < given.size(); ++i) {
        const bool last = i + 1 == given.size();
        (tall(given[i]) && !last ? windows : others) << given[i];
    }
    const QList<QMdiSubWindow*> sized = others.size() > 1 || windows.isEmpty() ? others : given;
    windows << others;
    const int n = static_cast<int>(windows.size());
    // Every window at least as wide as it can be made; the height shared by the others.
    const QSize least(least_size_of(given).width(), least_size_of(sized).height());
    const int step = title_bar_height(*windows.front());
    // Each window a title bar lower and further right than the one before, and over it. When the
    // area runs out below, a new column starts to the right of every title bar's grip.
    const auto layout = [&](int height) {
        struct {
            int per_column, columns, column_shift, width;
        } l{};
        l.per_column = std::max(1, (room.height() - height) / step + 1);
        l.columns = (n + l.per_column - 1) / l.per_column;
        l.column_shift = (std::min(n, l.per_column) - 1) * step + kTitleGrip;
        l.width = room.width() - (std::min(n, l.per_column) - 1) * step - (l.columns - 1) * l.column_shift;
        return l;
    };
    // As tall as one column of title bars leaves them, and taller, up to the tallest working area
    // (a plot, a few grid rows), as long as the columns that takes leave every window its least
    // width: the window on top shows what it is for.
    const int one_column = std::min(room.height(), std::max(least.height(), room.height() - (n - 1) * step));
    int height = std::max(one_column, std::min(room.height(), working_size_of_all(given).height()));
    while (height - step >= one_column && layout(height).width < least.width()) height -= step;
    const auto [per_column, columns, column_shift, spare_width] = layout(height);
    const int width = std::min(room.width(), std::max(least.width(), spare_width));
    for (int i = 0; i < n; ++i) {
        const int column = i / per_column;
        const int row = i % per_column;
        const int left = std::min(column * column_shift + row * step, std::max(0, room.width() - width));
        windows[i]->setGeometry(room.left() + left, room.top() + row * step, width, height);
        windows[i]->raise();
    }
    mdiArea->setActiveSubWindow(windows.back());
    raise_icons();
}

void frmMDIKestrane::raise_icons()
{
    // Over a window that grew into their band after all (one may keep a height of its own).
    for (QMdiSubWindow* frame : mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (!frame->isHidden() && frame->isMinimized()) frame->raise();
}

QRect frmMDIKestrane::room_above_icons()
{
    const int band = arrange_icons();
    const QRect area = mdiArea->viewport()->rect();
    return area.adjusted(0, 0, 0, -std::min(band, area.height() / 2));
}

int frmMDIKestrane::arrange_icons()
{
    // Along the bottom, row above row, over every window.
    const QRect area = mdiArea->viewport()->rect();
    int left = 0;
    int bottom = area.height();
    int row_height = 0;
    for (QMdiSubWindow* frame : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (frame->isHidden() || !frame->isMinimized()) continue;
        if (left > 0 && left + frame->width() > area.width()) {
            left = 0;
            bottom -= row_height;
            row_height = 0;
        }
        frame->move(left, bottom - frame->height());
        frame->raise();
        left += frame->width();
        row_height = std::max(row_height, frame->height());
    }
    return area.height() - bottom + row_height;
}

void frmMDIKestrane::show_progress(double fraction)
{
    const double done = fraction >= 0.0 ? std::min(fraction, 1.0) : 0.0;  // an undefined fraction shows 0
    const int shown = static_cast<int>(std::nearbyint(done * kProgressSteps));
    const int current = prgMain->value();
    const bool due = !progress_drawn_.isValid() || progress_drawn_.elapsed() >= kProgressRedrawMs;
    if (shown != current && (due || shown == kProgressSteps || shown < current)) {
        prgMain->setValue(shown);  // repaints the bar at once
        progress_drawn_.start();
    }
    QCoreApplication::processEvents();
}

QWidget* frmMDIKestrane::active_child() const
{
    // The current child stays current while a tool window or a dialog has the focus.
    const QMdiSubWindow* frame = mdiArea->currentSubWindow();
    return frame && !frame->isHidden() ? frame->widget() : nullptr;
}

QMdiSubWindow* frmMDIKestrane::frame_of(QWidget* window) const
{
    for (QWidget* w = window; w; w = w->parentWidget())
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) return frame->mdiArea() == mdiArea ? frame : nullptr;
    return nullptr;
}

QWidget* frmMDIKestrane::new_window(WindowKind kind)
{
    QWidget* window = create_window(kind);
    if (!window) {
        note_unavailable(kind);
        return nullptr;
    }
    if (is_child_kind(kind)) add_child(window);
    return window;
}

void frmMDIKestrane::add_child(QWidget* window)
{
    if (frame_of(window)) return;
    QMdiSubWindow* frame = mdiArea->addSubWindow(window);
    window->installEventFilter(new FrameCloser(frame));
    limit_to_area(frame, mdiArea->viewport()->size());
}

// No child window grows beyond the window area, whatever makes it grow (its own layout, a graph
// file's size, the user's hand): a larger one would reach past the edges, out of sight.
void frmMDIKestrane::limit_to_area(QMdiSubWindow* frame, const QSize& area) const
{
    if (area.isEmpty()) return;
    // A least size a window declared gives way too (it is declared again within the new room).
    frame->setMinimumSize(frame->minimumSize().boundedTo(area));
    frame->setMaximumSize(area.expandedTo(frame->minimumSizeHint()));
}

void frmMDIKestrane::show_window(QWidget* window)
{
    if (QMdiSubWindow* frame = frame_of(window)) {
        // A window sized while hidden (a graph from its file) may reach past the area from the
        // place it was given when it was made: it is fitted before it shows, so that its normal
        // place is in sight also when it is shown maximised.
        fit_into_area(frame);
        window->show();
        if (frame->isMinimized())
            frame->showNormal();
        else
            frame->show();
        fit_into_area(frame);
        mdiArea->setActiveSubWindow(frame);
        // The command that showed it may still move the focus, back to the control it ran from
        // (a list, a grid): focus inside another child activates that child and raises it over
        // this one. Once the command has ended, the window shown last is put in front again.
        shown_last_ = frame;
        QTimer::singleShot(0, this, &frmMDIKestrane::put_shown_last_in_front);
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void frmMDIKestrane::put_shown_last_in_front()
{
    const QPointer<QMdiSubWindow> frame = std::exchange(shown_last_, nullptr);
    if (!frame || frame->isHidden() || frame->isMinimized()) return;
    frame->raise();
    if (mdiArea->activeSubWindow() != frame) mdiArea->setActiveSubWindow(frame);
}

// A child window asks for the room its content likes; it never gets more than the window area
// has, or its lower part (and its scroll bar) would lie out of reach.
void frmMDIKestrane::fit_into_area(QMdiSubWindow* frame) const
{
    if (frame->isMaximized() || frame->isMinimized()) return;
    const QSize area = mdiArea->viewport()->size();
    if (area.isEmpty()) return;
    const QSize fitted = frame->size().boundedTo(area);
    if (fitted != frame->size()) frame->resize(fitted);
    const QPoint place = moved_into_area(QRect(frame->pos(), fitted), QRect(QPoint(), area)).topLeft();
    if (place != frame->pos()) frame->move(place);
}

void frmMDIKestrane::place_new_window(QWidget& window) const
{
    const QRect menus = QRect(menuBar()->mapToGlobal(QPoint(0, 0)), menuBar()->size())
                            .united(QRect(tbrKes->mapToGlobal(QPoint(0, 0)), tbrKes->size()));
    const QRect area(mdiArea->viewport()->mapToGlobal(QPoint(0, 0)), mdiArea->viewport()->size());
    const QRect screen = window.screen()->availableGeometry();
    // Before it is first shown the desktop has not framed the window yet: its title bar is taken
    // to be as tall as the main window's.
    QRect frame = window.frameGeometry();
    const int title_bar = geometry().top() - frameGeometry().top();
    const bool framed = frame != window.geometry();
    if (!framed) frame.setTop(frame.top() - title_bar);
    if (window.windowType() == Qt::Dialog && !window.testAttribute(Qt::WA_Moved)) {
        // A dialog would centre itself over its window as it shows; done here the same way, so
        // that the rule about the menus holds for it too.
        const QWidget* over = window.parentWidget() ? window.parentWidget()->window() : nullptr;
        frame.moveCenter(over && over->isVisible() ? over->frameGeometry().center() : screen.center());
    } else if (!window.testAttribute(Qt::WA_Moved)) {
        frame.moveTopLeft(QPoint(area.right() + 1 - frame.width(), area.top()));
        const int step = std::max(title_bar, 24);
        for (bool taken = true; taken;) {
            taken = false;
            for (QWidget* other : QApplication::topLevelWidgets())
                if (other != &window && other->isVisible() && other->property(kPlacedProperty).toBool() &&
                    (other->frameGeometry().topRight() - frame.topRight()).manhattanLength() < step / 2) {
                    frame.translate(-step, step);
                    taken = true;
                }
        }
    }
    if (frame.intersects(menus)) frame.moveTop(menus.bottom() + 1);
    frame = moved_into_area(frame, screen);
    // A window not framed yet is placed by its inside: the desktop then puts the title bar above.
    window.move(framed ? frame.topLeft() : frame.topLeft() + QPoint(0, title_bar));
}

void frmMDIKestrane::note_unavailable(WindowKind kind)
{
    statusBar()->showMessage(
        QStringLiteral("%1 is not available in this version of Kestrane.").arg(window_kind_description(kind)), 8000);
}

void frmMDIKestrane::show_default_window(WindowKind kind)
{
    // Showing the default window again opens nothing; making it anew opens a window like any other.
    if (!existing_default_window(kind) && !within_limits_for(kind)) return;
    QWidget* window = default_window(kind);
    if (!window) {
        note_unavailable(kind);
        return;
    }
    if (is_child_kind(kind)) add_child(window);
    show_window(window);
}

void frmMDIKestrane::show_new_window(WindowKind kind)
{
    if (QWidget* window = new_window(kind)) show_window(window);
}

void bring_to_front(QWidget& window)
{
    const auto not_minimised = [](QWidget& w) {
        if (w.isMinimized()) w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    };
    auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget());
    frmMDIKestrane* main_window = frmMDIKestrane::instance();
    if (frame && main_window && frame->mdiArea() == main_window->mdiArea) {
        if (frame->isHidden()) return;
        not_minimised(*main_window);
        main_window->raise();
        main_window->activateWindow();
        main_window->show_window(&window);
        return;
    }
    if (window.isHidden()) return;
    not_minimised(window);
    window.raise();
    window.activateWindow();
}

void show_normal_state(QWidget* window)
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        if (frame->isMinimized() || frame->isMaximized()) frame->showNormal();
    } else if (window->isMinimized() || window->isMaximized()) {
        window->showNormal();
    }
}

}  // namespace kes
