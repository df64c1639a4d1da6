// Problem files, the recent-file list, printing and the sample problems of the optimization
// window.

#include "opt/frmOPT.h"

#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/ProblemFiles.h"
#include "opt/OptProblemFile.h"
#include "opt/OptSamples.h"
#include "platform/Dialogs.h"
#include "platform/Grid.h"
#include "platform/MsgBox.h"
#include "platform/TextFile.h"
#include "platform/TextPrinter.h"

#include <QPlainTextEdit>
#include <QPrinter>

#include <exception>

namespace kes {

namespace {

// True for a file of another window: a nonlinear, differential or linear equations problem, a
// data table or a graph. Taken as an optimization problem, its first equation would become the
// target and a Save would write it over in this window's layout, which its own window no longer
// reads. A file that is none of these (a title alone, a target the parser refuses) stays this
// window's.
bool is_other_problem_kind(const TextFileLines& lines)
{
    // By the lines alone: this window's files may be named anything.
    DocumentKind kind = DocumentKind::Unknown;
    try {
        kind = recognise_document(QString(), lines.first(3));
    } catch (const std::exception&) {
        return false;  // a size line beyond numbers: no table, and no file of another window either
    }
    switch (kind) {
    case DocumentKind::Nonlinear:
    case DocumentKind::Differential:
    case DocumentKind::DataTable:
    case DocumentKind::Graph:
        return true;
    case DocumentKind::Linear: {
        // A constant target ("5") is a number too: a linear problem's third line holds the names
        // of its unknowns or a row of coefficients, never an equation.
        const QString third = lines.value(2);
        return third.startsWith(QLatin1String("varsnames==")) || !third.contains(u'=');
    }
    default:
        return false;
    }
}

}  // namespace

void frmOPT::opt_open(bool use_given_name, const QString& path)
{
    if (!may_drop_unsaved(QStringLiteral("Problem not saved. Do you wish to save it now ?"))) return;

    const std::optional<QString> chosen = problem_file_to_open(use_given_name, path, problem_path_);
    if (!chosen) return;
    const QString& file_name = *chosen;

    // The whole file is read and checked before anything changes: a file that fails leaves the
    // window's problem, path and saved state as they were.
    OptFileProblem problem;
    const ProblemFileVerdict verdict =
        read_problem_lines(file_name, [&problem](const TextFileLines& lines) -> ProblemFileVerdict {
            if (is_other_problem_kind(lines)) return {{}, true};
            QString fault;
            if (read_opt_problem(lines, problem, fault)) fault.clear();
            return {fault};
        });
    if (!problem_file_taken(file_name, verdict, OpenFailureForm::Bracketed)) return;

    clean_grid();
    if (problem.title) problem_title_ = *problem.title;
    if (problem.target) set_target_text(*problem.target);
    int row = 1;
    for (const OptGridRow& read : problem.rows) {
        grdOPT->setTextMatrix(row, 0, read.number);
        grdOPT->setTextMatrix(row, 1, read.text);
        grdOPT->setTextMatrix(row++, 2, read.comment);
    }
    problem_path_ = file_name;
    // A file cut short opens with what it holds, as a problem still to be saved.
    problem_saved_ = problem.ends_early.isEmpty();
    update_status_panels();
    update_num_vars(false);
    add_recent_file(file_name);
    if (!problem.ends_early.isEmpty()) tell_file_ends_early(file_name, problem.ends_early);
}

bool frmOPT::save_problem()
{
    if (problem_saved_) return true;
    if (problem_path_.isEmpty())
        save_problem_as();
    else
        write_problem_file(problem_path_);
    update_status_panels();
    return problem_saved_;
}

void frmOPT::save_problem_as()
{
    FileDialogRequest request;
    // The problem filter without the older layout: this file has only the one.
    request.filter = QStringLiteral("Kestrane (*.kes)|*.kes|Text (*.txt)|*.txt|All file (*.*)|*.*");
    request.default_ext = QStringLiteral("kes");
    request.file_name = problem_path_;
    request.overwrite_prompt = true;
    const FileDialogResult chosen = dialogs().save_file(request);
    if (!chosen.cancelled && !chosen.path.isEmpty()) write_problem_file(chosen.path);
    update_status_panels();
}

void frmOPT::write_problem_file(const QString& path)
{
    const std::vector<OptGridRow> rows = opt_rows_to_write(grid_rows());
    if (const std::optional<QString> reason = opt_rows_not_writable(rows)) {
        tell_save_failed(*reason);
        return;
    }
    const QStringList lines = opt_problem_file_lines(problem_title_, target_text(), rows);
    const QString crlf = QStringLiteral("\r\n");
    QString error;
    if (!save_file_atomically(path, (lines.join(crlf) + crlf).toUtf8(), error)) {
        tell_save_failed(error);
        return;
    }
    problem_title_ = lines.first();  // an untitled problem is "No Title " from now on
    problem_path_ = path;
    problem_saved_ = true;
    add_recent_file(path);
}

void frmOPT::update_status_panels() { show_problem_panels(problem_title_, problem_path_); }

// ---- Recent files

void frmOPT::add_recent_file(const QString& path) { recent_.add(path); }

void frmOPT::refresh_recent_files_menu() { recent_.refresh(); }

void frmOPT::open_recent_file(int index)
{
    recent_.open_item(index, [this](const QString& path) { opt_open(true, path); });
}

// ---- Printing

QStringList frmOPT::problem_printout() const
{
    QStringList lines{QStringLiteral("Kestrane OPT Program"), QString()};
    if (!trim_blanks(problem_title_).isEmpty()) lines << problem_title_;
    if (!trim_blanks(problem_path_).isEmpty()) lines << QStringLiteral("File: ") + problem_path_;
    lines << QString() << QStringLiteral("Target Function:") << target_text() << QString();
    // Only the rows that hold something, each under its own number in the grid: the empty rows
    // up to the grid's last would fill pages with bare numbers.
    for (int row = 1; row < kGridRows; ++row) {
        const QString equation = grdOPT->TextMatrix(row, 1);
        const QString comment = grdOPT->TextMatrix(row, 2);
        if (trim_blanks(equation).isEmpty() && trim_blanks(comment).isEmpty()) continue;
        lines << QStringLiteral("[%1] ").arg(row) + equation;
        if (!trim_blanks(comment).isEmpty()) lines << QStringLiteral("    ") + comment;
    }
    lines << QString();
    return lines;
}

void frmOPT::print_problem()
{
    QPrinter printer(QPrinter::HighResolution);
    use_print_margins(printer);
    if (!dialogs().print_setup(printer, PrintDialogRequest())) return;
    QString error;
    if (!print_text_lines(printer, problem_printout(), error))
        msg_box(error, MsgIcon::Critical, QStringLiteral("Error"));
}

// ---- Sample problems

void frmOPT::mnuSample1_Click() { run_sample(1); }
void frmOPT::mnuSample2_Click() { run_sample(2); }
void frmOPT::mnuSample3_Click() { run_sample(3); }

void frmOPT::run_sample(int number)
{
    if (!may_drop_unsaved(QStringLiteral("Previous problem was not saved. Do you wish to save it now ?")))
        return;
    clean_grid();
    const OptSample& sample = opt_sample(number);
    set_target_text(sample.target);
    for (int k = 1; k <= sample.rows.size(); ++k) {
        grdOPT->setTextMatrix(k, 0, QString::number(k));
        grdOPT->setTextMatrix(k, 1, sample.rows.at(k - 1));
    }
    problem_title_ = sample.title;
    problem_saved_ = true;
    problem_path_.clear();
    update_status_panels();
    update_num_vars(false);
}

}  // namespace kes
