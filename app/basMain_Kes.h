#pragma once

#include "platform/Dialogs.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace kes {

class SettingsStore;

// ---- Start-up ---------------------------------------------------------------------------

enum class EventLoop {
    Run,   // the program: run the event loop until the program ends
    Skip,  // tests: return as soon as start-up is done
};

// The program's start: settings, the main window and its saved placement, then the command
// line (the arguments joined with single blanks). "calc", "units", "const" or "ant" shows that
// tool alone, and closing it ends the program without the main window's exit steps; anything
// else shows the splash and the main window and opens a non-empty command line as a document
// (a relative name from the current folder), or says that no such file was found.
// Installs the numerical library's message and progress hooks. Returns the event loop's exit
// code, or 0 with EventLoop::Skip.
int Main(const QStringList& arguments, EventLoop event_loop = EventLoop::Run);

// Routes the numerical library's message boxes to the dialogs and its progress to the main
// window's bar, as Main does at start-up (tests of windows that solve do the same).
void install_numerics_hooks();

// Gives the main window its saved size, position and state; a value never saved is written
// from the window as it stands. The second form reads from, and writes into, a store the
// caller has already read.
void restore_main_window_placement();
void restore_main_window_placement(SettingsStore& store);

// The command line of this run, as Main received it.
QString command_line();

// True when the command line is exactly one of the tool words "calc", "units", "const", "ant".
bool tool_alone_start();

// Ends the program when the window is closed (minimising it does not). Main watches the tool
// of a tool-alone start; a tool window opened during such a start (the Antoine window from the
// unit converter) asks for the same. Watching a window again changes nothing.
void end_program_when_closed(QWidget& window);

// A message box titled "Kestrane Guide", as every refusal and failure is shown: critical
// unless another icon is given (values outside their limits are exclamations), after a beep
// when asked.
void guide_message(const QString& text, MsgIcon icon = MsgIcon::Critical, bool beep = false);

// "KESTRANE " with the major and minor version: the main window's caption, the splash and the
// about box show it.
QString program_caption();

// Ends the program at once (no window is asked anything). By default the event loop is left;
// tests install their own function to observe the ending, and an empty one restores the
// default.
void end_program();
void set_program_end(std::function<void()> end);

// ---- Documents --------------------------------------------------------------------------

// The first line of every graph file: the marker and the tag of this program's version.
QString graph_file_first_line();

// What open_file recognises a document as.
enum class DocumentKind {
    Graph,
    RichTextReport,
    PlainTextReport,
    Nonlinear,
    Differential,
    Linear,
    DataTable,
    Optimization,  // opened only by the optimization window's own Open: the user is told so
    Unknown,       // "does not match any of the Kestrane input files format"
    Unreadable,    // too short to tell: "too short to be a Kestrane document"
};

// The rows and columns a problem file's second line gives as a table's size: two numbers greater
// than 0 and nothing else, separated by blanks (and tabs); none for any other line. A number
// beyond the range of a double raises RuntimeError(kOverflow).
struct TableSize {
    double rows = 0;
    double columns = 0;
};
std::optional<TableSize> table_size_of_line(const QString& line);
// True when table_size_of_line finds a size in the line.
bool is_table_size_line(const QString& line);

// True when the lines are those of an optimization problem file: a title, a target function
// (an expression without "=") and, when there are more lines, a problem row with "=" on the third;
// a file of two lines is a problem without rows.
bool is_optimization_problem(const QStringList& lines);

// A report known by the first line of its file, whatever the file is named: a rich-text document
// ("{\rtf" after any blanks), or the head every report of the program begins with, "KESTRANE
// Results", as a report saved as plain text begins. DocumentKind::Unknown for any other line.
DocumentKind report_kind_of(const QString& first_line);

// Recognition of a document from its path and its lines: by the extension after the last "."
// of the file name (any letter case), the first line (graph marker) or the second line
// (problem files, and reports named otherwise: report_kind_of). Problem files need three lines,
// except an optimization problem without rows and a nonlinear problem whose first line carries
// kProblemVersionMark (app/ProblemFiles.h); graphs and reports do not.
DocumentKind recognise_document(const QString& path, const QStringList& lines);

// Opens any document of the program in the window of its kind: a graph or a report in a new
// window; a problem file in the active window of its kind, or a new one. A new window shows only
// once it took the document: one that its window refuses (the window says why) leaves no window
// behind, and an active window that refuses it keeps what it held. A path where nothing is
// does nothing; a folder, a pipe or a device there, a file behind a folder the user may not open
// or one the user may not read (read_refusal), a file too short for any document, and an empty
// file (unless a plain text report), are told, naming the file. Failures and unknown formats are
// told in a message box.
void open_file(const QString& path);

}  // namespace kes
