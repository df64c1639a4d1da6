#pragma once

#include "app/LockKeys.h"
#include "app/MenuItems.h"
#include "app/WindowKinds.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>

#include <optional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class QTimer;
class QToolBar;

namespace kes {

// The main window's size and position (twips) and state: 0 normal, 1 minimised, 2 maximised.
// Size and position are those of the restored (normal) window.
struct WindowPlacement {
    int width = 0;
    int height = 0;
    int top = 0;
    int left = 0;
    int state = 2;
};

// The names the placement is saved under (below kRegistryRoot), in the order start-up reads them.
struct PlacementValue {
    const char* name;
    int WindowPlacement::*member;
};
inline constexpr PlacementValue kPlacementValues[] = {
    {"Window Width", &WindowPlacement::width}, {"Window Height", &WindowPlacement::height},
    {"Window Top", &WindowPlacement::top},     {"Window Left", &WindowPlacement::left},
    {"Window State", &WindowPlacement::state},
};

// The rectangle (a window's inside) itself when the title bar above it lies on a screen within
// reach of the mouse (on the screen's available area for at least a grip's width); otherwise
// moved onto the screen nearest to it, title bar included, so a placement saved on a screen that
// is gone, or damaged, comes back into view.
QRect onto_a_screen(const QRect& rectangle);

// The program's one main window. Problem, report and graph windows open inside its window area;
// tools and dialogs float beside it. It offers the File and Help menus and the toolbar, keeps
// the limits on open problem windows, and carries the status bar, the progress bar and the
// picture lists the child windows use. Closing it closes the child windows first (every one is
// asked before any closes, and a refusal stops the closing with every window left open) and then
// runs the exit steps, which end the program.
class frmMDIKestrane : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kMaxProblemForms = 10;
    static constexpr int kMaxTableForms = 3;
    static constexpr int kProgressSteps = 1000;  // prgMain runs from 0 to this

    // Loaded hidden: MDIForm_Load runs here. The first one made is the program's main window.
    frmMDIKestrane();
    ~frmMDIKestrane() override;

    // The main window; nullptr when there is none.
    static frmMDIKestrane* instance();

    // ---- Controls
    QMdiArea* const mdiArea;
    QToolBar* const tbrKes;
    QProgressBar* const prgMain;

    // Menu items by their index in the menu's control array; nullptr for an unused index.
    QAction* mnuFileItem(int index) const;
    QAction* mnuFileItemP(int index) const;
    QAction* mnuHelpItem(int index) const;
    // Toolbar buttons from 1 to 13, separators included.
    QAction* tbrKes_Button(int index) const;

    // The status bar StbMDI: panels 1 file, 2 title, 3 time, 4 date, 5 Caps Lock, 6 Num Lock.
    void set_status_panel(int panel, const QString& text);
    QString status_panel(int panel) const;
    QLabel* status_panel_label(int panel) const;
    const LockKeys& lock_keys() const { return lock_keys_; }

    // ---- Picture lists: a null icon for a key the list does not hold
    static QIcon imlTraffic(const QString& key);  // "traffic_green", "traffic_red"
    static QIcon imlToolbar(const QString& key);  // "open", "save", "leq", ..., "setup", "copy"
    static QIcon imlTree(const QString& key);     // "folder", "folder_open", "data"
    static QIcon imglst(const QString& key);      // "x_u", "v_u", "x_d", "v_d"
    static QIcon program_icon();
    static QPixmap product_picture();  // the splash window's picture

    // ---- Placement (twips)
    WindowPlacement placement() const;
    void set_placement(const WindowPlacement& placement);
    // Shows the window at its placement, in its state.
    void show_placed();

    // ---- Operations the child windows and the router use
    // Closes every child window, the last opened first, when none refuses: every window is asked
    // before any closes, and a Cancel leaves them all as they were.
    void close_all();
    void open_file_dialog();
    void count_problem_forms(int& total, int& table_count) const;

    // A limit on problem windows that a new window of the kind would pass: kMaxProblemForms
    // problem windows in all, kMaxTableForms of them data tables. Reports and graphs have none.
    struct WindowLimit {
        bool tables = false;  // the limit on data table windows, else the one on problem windows in all
        int open = 0;         // the windows it counts
        int limit = 0;
        // Which windows to close to make room: "1 of the 3 data table windows open".
        QString to_close() const;
    };
    // The limit reached for a new window of the kind; none when one may open now. Where both are
    // reached for a data table, the table limit: closing a table makes room under both.
    std::optional<WindowLimit> window_limit_reached(WindowKind kind) const;
    // Runs the active child window's Ctrl+S item, its own File > Save, as the key would run it
    // whatever control of the child has the focus; nothing without an active child.
    void save_active_child();

    // Arrangement codes: 0 cascade, 1 tile horizontally, 2 tile vertically, 3 arrange icons;
    // other codes do nothing.
    void arrange(int code);

    // The fraction done (0 to 1) on prgMain, then pending events run once, at every call. A
    // repaint of the bar costs far more than a step of the work that reports, so the bar follows
    // at most every kProgressRedrawMs; it shows the end (1) and a new start (a lower value) at once.
    static constexpr int kProgressRedrawMs = 40;
    void show_progress(double fraction);

    // The active child window's own widget; nullptr when none.
    QWidget* active_child() const;
    // A new window of the kind, not shown; a child kind is placed in the window area. When the
    // kind is not registered, nothing is made, the status bar says so and the result is nullptr.
    QWidget* new_window(WindowKind kind);
    // Puts a child window into the window area, without showing it (nothing when it is already
    // there). Problem windows that make report, graph or table windows of their own use this.
    void add_child(QWidget* window);
    // Shows a window and brings it forward: a child inside the window area, activated, and in
    // front again once the command that showed it has ended, whatever that command did with the
    // focus after showing it.
    void show_window(QWidget* window);
    // Tells in the status bar that the kind's window is not part of this program yet.
    void note_unavailable(WindowKind kind);
    // Shows or hides the status bar by the setting general_show_status_bar.
    void show_status_bar_as_set();

    // ---- Event handlers
    void MDIForm_Load();
    // The exit steps: placement and (when the settings window was opened) the settings are
    // written, then the program ends.
    void MDIForm_Unload();
    void mnuFileItem_Click(int index);
    void mnuFileItemP_Click(int index);
    void mnuHelpItem_Click(int index);
    void tbrKes_ButtonClick(QAction* button);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_menus();
    void build_toolbar();
    void build_status_bar();
    void update_clock_and_locks();
    QMdiSubWindow* frame_of(QWidget* window) const;
    void fit_into_area(QMdiSubWindow* frame) const;
    void limit_to_area(QMdiSubWindow* frame, const QSize& area) const;
    // A window beside the main window (a tool, the settings, a dialog), as it is first shown: a
    // dialog centred over its window, a window without a place of its own at the top right of the
    // window area, clear of the others opened there. Whichever would cover the menu or the toolbar
    // is moved below them, and each stays on the screen as far as it fits.
    void place_new_window(QWidget& window) const;
    // Closes the child windows, the last opened first, once every one has agreed to close (the
    // questions about unsaved work come first, each window asked in turn): a Cancel at any of
    // them, or a window that refuses, leaves every window open. True when none is left open.
    bool close_children();
    // The child window show_window showed last, raised and activated again (see show_window).
    void put_shown_last_in_front();
    void show_default_window(WindowKind kind);
    void show_new_window(WindowKind kind);
    bool within_limits_for(WindowKind kind);
    // The shown, not minimised children, the active one last; maximised ones set back to normal.
    QList<QMdiSubWindow*> windows_to_arrange() const;
    // The open, not minimised children one above the other, or side by side, in as many lines as
    // leave each its least size; cascaded when the area cannot hold them so.
    void tile(bool one_above_the_other);
    // Each a title bar lower and further right than the one before, and over it.
    void cascade();
    void cascade_in(const QRect& room, const QList<QMdiSubWindow*>& windows);
    // The icons arranged, and the window area above them.
    QRect room_above_icons();
    // Minimised children lined up along the bottom, over the other windows; the height of the
    // band they take (0 with none).
    int arrange_icons();
    void raise_icons();

    MenuItems file_items_;
    MenuItems new_items_;
    MenuItems help_items_;
    QLabel* panels_[6] = {};
    QTimer* clock_ = nullptr;
    LockKeys lock_keys_;
    WindowPlacement placement_;
    QElapsedTimer progress_drawn_;  // since prgMain last took a new value
    QPointer<QMdiSubWindow> shown_last_;  // by show_window, until the command that showed it ends
};

// Brings a shown window to the front, as a question about its work needs it: a child of the main
// window activated in the window area (restored when minimised, the main window too), a window
// on its own raised and activated (restored when minimised). A hidden window stays hidden.
void bring_to_front(QWidget& window);

// Sets a minimised or maximised window (its frame in the window area, or the window itself when it
// stands alone) back to its normal state, as a problem window does before it solves.
void show_normal_state(QWidget* window);

}  // namespace kes
