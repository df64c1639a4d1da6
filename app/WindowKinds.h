#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace kes {

// The windows the main window and the document router create without knowing their classes.
// Each window's own library registers its kind before the program starts (app/main.cpp);
// until then the commands that would show it say so in the status bar.
enum class WindowKind {
    NLE,       // nonlinear equations
    LEQ,       // linear equations
    DEQ,       // differential equations
    RGT,       // data table, regression and analysis
    OPT,       // optimization
    Graph,
    Solution,  // report
    Cal,       // calculator
    Uni,       // unit converter
    Constant,  // table of constants
    Ant,       // Antoine equation
    Initials,  // settings
};

// The class name of the kind's windows ("frmNLE"). A registered window class carries it as its
// own name (Q_OBJECT, any namespace), because the window limits count windows by class name.
QString window_class_name(WindowKind kind);
// The kind whose class name the window carries, namespace aside; none for other widgets.
std::optional<WindowKind> kind_of(const QWidget* window);
// What the status bar calls the kind when it is not available ("Nonlinear equations").
QString window_kind_description(WindowKind kind);

// Problem, report and graph windows live inside the main window; the others beside it.
bool is_child_kind(WindowKind kind);
// The five kinds counted against the limit of problem windows.
bool is_problem_kind(WindowKind kind);

// A new window, not shown. The main window puts child kinds into its window area.
using WindowFactory = std::function<QWidget*()>;
// Loads the document at path into the window: nles_open(true, path), open_deq(true, path),
// leq_open(true, path), file_open(true, path) of the data table, file_open(path) of the graph.
// True when the window took the document; false when it did not (a refused file, told by the
// loader; a file handed on to another kind's window; the user's Cancel at the question about
// unsaved work), and then the window holds what it held before.
using DocumentLoader = std::function<bool(QWidget* window, const QString& path)>;
// Fills a report window, already shown and captioned with the path, with a reopened report:
// update_prog_sol(true, path, "KESTRANE Report "), then the file's text (its bytes, decoded as
// decode_text decodes them) as rich text (rich_text) or as plain text in Courier New. bytes are
// the file's start as the caller read it, all of a small file; the window reads the rest of a
// large one from path as it shows it (RichTextView::set_file_text).
using ReportLoader = std::function<void(QWidget* window, const QString& path, const QByteArray& bytes, bool rich_text)>;

struct WindowKindEntry {
    // Required. A kind with a single instance (a tool, the settings window) returns it here.
    WindowFactory create;
    DocumentLoader load;       // the problem kinds and the graph
    ReportLoader load_report;  // the report window
};

// Registers (or replaces) the kind; an entry without create unregisters it.
void register_window_kind(WindowKind kind, WindowKindEntry entry);
void unregister_window_kind(WindowKind kind);
void clear_window_kinds();
// The registered entry; nullptr when the kind is not registered.
const WindowKindEntry* window_kind_entry(WindowKind kind);

// Registers a problem window class: File > New and the toolbar make one, and open_file loads
// documents of the kind into it with its loader (leq_open, open_deq, ...) called as
// (true, path).
template <typename Window>
void register_problem_window_kind(WindowKind kind, bool (Window::*loader)(bool, const QString&))
{
    WindowKindEntry entry;
    entry.create = [] { return new Window; };
    entry.load = [loader](QWidget* window, const QString& path) {
        auto* problem_window = qobject_cast<Window*>(window);
        return problem_window && (problem_window->*loader)(true, path);
    };
    register_window_kind(kind, std::move(entry));
}

// A new window of the kind; nullptr when the kind is not registered.
QWidget* create_window(WindowKind kind);
// The kind's default window, created when there is none; nullptr when not registered.
QWidget* default_window(WindowKind kind);
// The kind's default window when it is open; nullptr when there is none now.
QWidget* existing_default_window(WindowKind kind);

}  // namespace kes
