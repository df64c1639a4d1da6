#pragma once

#include "platform/Dialogs.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kes {

class TextFileLines;

// What every problem window does alike with its problem file: the open and save dialogs, the
// failure messages, the two questions before a problem is dropped or written in the older
// layout, and the main window's file and title panels.

// The mark that follows the title on the first line of the problem files of the nonlinear and
// differential equations windows, before the method's digit: the layout's version. The older
// 4.x layout has the title alone.
inline constexpr char kProblemVersionMark[] = " |KESVER05_";

// The save dialog's filter for the older 4.x layout.
inline constexpr int kOlderLayoutFilter = 2;

// The problem file an Open command reads: given_path when use_given_name, else the open
// dialog's choice, proposing current_path; nothing when the dialog is cancelled.
std::optional<QString> problem_file_to_open(bool use_given_name, const QString& given_path,
                                            const QString& current_path);
// The save dialog for a problem file (with the older layout as filter 2), proposing
// current_path and asking before an existing file is replaced.
FileDialogResult ask_problem_file_to_save(const QString& current_path);

// The most characters the title box takes. A file's title line longer than this is refused on
// opening: a title that no box can show or take back is a damaged file, not a title.
inline constexpr int kMaxTitleLength = 32767;

// Why a title read from a file is refused ("the title on the first line is N characters long,
// more than the M a title may have"), or none.
std::optional<QString> title_line_refusal(const QString& title);

// The most characters of a line of a problem file below its title (an equation with its
// comment, a guess, a target): the two cells of a row, each of at most the 32767 characters its
// editor takes, and the " #" between them. A line of megabytes is no row of a problem: shown in
// a grid it would hold the window for seconds, so it is refused on opening.
inline constexpr int kMaxRowLineLength = 2 * 32767 + 2;

// Why a line of a problem file is refused ("line 3 is N characters long, more than the M a row of
// a problem may have"), or none. line_number counts from 1.
std::optional<QString> row_line_refusal(qsizetype line_number, const QString& line);

// How a window says that a file did not open: "Error while trying to open file PATH." with the
// description on a line of its own, or in the bracketed form of the optimization and data table
// windows, "Error while trying to open file PATH (description)". The path is left out when the
// description names it already.
enum class OpenFailureForm { NewLine, Bracketed };
QString open_failure_text(const QString& path, const QString& description,
                          OpenFailureForm form = OpenFailureForm::NewLine);
void tell_open_failed(const QString& path, const QString& description, OpenFailureForm form = OpenFailureForm::NewLine);

// What a problem window's Open made of a file's lines: its own problem, read (fault empty), a
// refusal (fault), or a file of another window's kind (other_kind).
struct ProblemFileVerdict {
    QString fault;
    bool other_kind = false;
};

// Reads the file at path and hands its lines to take, which reads them into the window's
// problem or says why not; a report (report_kind_of its first line) is another kind's file. Only the lines take looks at are decoded, so a file of megabytes is
// not split whole, and the file's bytes are released before this returns: a refused file is not
// kept in memory while its box is up.
ProblemFileVerdict read_problem_lines(const QString& path,
                                      const std::function<ProblemFileVerdict(const TextFileLines&)>& take);

// Ends an Open whose file the window did not take: another kind's file goes to the program's
// general Open (its own window takes it, this one keeps its problem), a refusal is told with
// tell_open_failed in the window's form. True when the window goes on with the problem read.
bool problem_file_taken(const QString& path, const ProblemFileVerdict& verdict,
                        OpenFailureForm form = OpenFailureForm::NewLine);

// "Error while trying to save file.", a line break and the description.
void tell_save_failed(const QString& description);

// Whether the value on a file's last line was cut off with the file. Every save ends every line
// with a line end, so a last line without one may have been cut anywhere in it; its value was
// cut when it reads as nothing (blanks and tabs aside) or as less than was written: a number left
// unfinished ("-", "1e", "1E-") or ending in its point ("0." of 0.1), which no save writes. A
// file written without its last line end whose value is whole (by hand, by a script) is whole.
bool last_value_cut(bool last_line_ended, const QString& value);

// last_value_cut of a problem file's last line, whose value is the text after its last "=" (a
// guess, a bound, an initial or final value, a row's right-hand side). A line holding "#" has
// its value before the " #" a save writes there, whole.
bool last_line_value_cut(const TextFileLines& lines);

// What tell_file_ends_early says of a file whose last value was cut.
QString cut_last_value_text();

// A file that ends before what its own lines promise (its counts, its equations' guesses) opens
// with what it holds, unsaved, so that a Save cannot pass for the file's own content: says so,
// naming the file and what_it_holds ("it holds 2 of the 5 rows ..."). what is "problem" or
// "table".
void tell_file_ends_early(const QString& path, const QString& what_it_holds,
                          const QString& what = QStringLiteral("problem"));

// What a document window's work is known by, as its questions name it: its title and its file's
// path ("" for none), the two the main window's status bar shows; kind is its noun ("Problem",
// "Data table", "Graph").
struct WorkName {
    QString kind;
    QString title;
    QString path;
};

// A question about one window's work, naming the work on a line of its own below it, so that it
// cannot be taken for another window's: "Problem: "Pipe flow", file pipe.kes", or "no title"
// and "not saved to a file yet" for what it lacks.
QString question_naming(const QString& question, const WorkName& work);

// Before a window's unsaved work is dropped (the window closed, on its own, by Close All or by
// Exit; its problem replaced or cleared): brings the window to the front, restored when it is
// minimised, so that the question shows over the work it is about, and asks question, naming the
// work, whether to save it first (Yes, No, Cancel). True to go on: after No, or after Yes once
// save() reports the work saved; a cancelled Save As or a failed write keeps it, as Cancel does.
bool may_drop_unsaved_work(QWidget& window, const WorkName& work, bool saved, const QString& question,
                           const std::function<bool()>& save);

// Asks whether to write the older layout, which loses some of the problem; true for Yes.
bool older_layout_accepted();

// The main window's panels of the active problem: 2 the title or "No Title ", 1 the file's
// name or "No File  ".
void show_problem_panels(const QString& title, const QString& path);

}  // namespace kes
