// Problem files, the recent-file list and the problem as text on the clipboard.

#include "deq/frmDEQ.h"

#include "app/EquationRows.h"
#include "app/ProblemFiles.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/frmMDIKestrane.h"
#include "deq/DeqProblemFile.h"
#include "numerics/NR_Hooks.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/Grid.h"
#include "platform/MsgBox.h"
#include "platform/TextFile.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <exception>

namespace kes {

bool frmDEQ::open_deq(bool use_given_name, const QString& path)
{
    // If the user refuses to drop unsaved work, nothing is opened.
    if (!may_drop_unsaved(QStringLiteral("Problem not saved. Do you wish to save it now ?"))) return false;

    const std::optional<QString> chosen = problem_file_to_open(use_given_name, path, problem_path_);
    // An empty result means no file was chosen, and the window stays as it is.
    if (!chosen) return false;
    const QString& file_name = *chosen;

    // The whole file is read and checked before anything changes: a file that fails leaves the
    // window's problem, path and saved state as they were.
    DeqFileProblem problem;
    const ProblemFileVerdict verdict =
        read_problem_lines(file_name, [&problem](const TextFileLines& lines) -> ProblemFileVerdict {
            // A second line that does not begin with "d(" gives a verdict whose second member is
            // true; a file with fewer than two lines is still read as a problem file.
            if (lines.size() >= 2 && !lines.at(1).startsWith(QLatin1String("d("))) return {{}, true};
            QString fault;
            // The fault is cleared when reading succeeds, so an empty fault means the file was
            // read.
            if (read_deq_problem(lines, problem, fault)) fault.clear();
            return {fault};
        });
    if (!problem_file_taken(file_name, verdict)) return false;

    reset_problem_fields();
    // A file that names no method keeps the method that was already selected.
    if (problem.method) cmbMethod->setCurrentIndex(*problem.method);
    problem_title_ = problem.title;
    // Set as typing would set them, before the grid is filled: the rename finds no rows.
    if (problem.indep_var) txtIndVar->setText(*problem.indep_var);
    if (problem.initial_value) txtInitVal->setText(*problem.initial_value);
    if (problem.final_value) txtFinalVal->setText(*problem.final_value);

    const int differential = static_cast<int>(problem.differential.size());
    const int total = differential + static_cast<int>(problem.explicit_equations.size());
    // Leaves room for every equation and one empty row, with at least 11 rows: 5 equations give 11
    // rows and 15 equations give 16.
    grdDiffEq->setRows(std::max(total + 1, kMinGridRows));
    number_rows(1, grdDiffEq->Rows() - 1);
    int row = 1;
    // All differential rows are written first, then all explicit rows, each group in the order the
    // file gives it.
    for (const DeqFileEquation& equation : problem.differential) {
        grdDiffEq->setTextMatrix(
            row, 1, differential_equation_row(equation.name, txtIndVar->text(), equation.expression));
        grdDiffEq->setTextMatrix(row, 2, equation.initial_value);
        grdDiffEq->setTextMatrix(row++, 3, equation.comment);
    }
    for (const DeqFileEquation& equation : problem.explicit_equations) {
        grdDiffEq->setTextMatrix(row, 1, explicit_equation_row(equation.name, equation.expression));
        // An explicit row has no initial value, so its value cell gets "n.a." as the grid's rule
        // requires.
        grdDiffEq->setTextMatrix(row, 2, QStringLiteral("n.a."));
        grdDiffEq->setTextMatrix(row++, 3, equation.comment);
    }

    problem_path_ = file_name;
    // A file cut short opens with what it holds, as a problem still to be saved.
    problem_saved_ = problem.ends_early.isEmpty();
    update_status_panels();
    update_num_vars();
    add_recent_file(file_name);
    if (!problem.ends_early.isEmpty()) tell_file_ends_early(file_name, problem.ends_early);
    return true;
}

bool frmDEQ::save_problem()
{
    // Nothing is written while the problem counts as saved.
    if (problem_saved_) return true;
    if (problem_path_.isEmpty()) {
        save_problem_as();
        // The result is problem_saved_, which stays false when the dialog was cancelled or the
        // write failed.
        return problem_saved_;
    }
    write_problem_file(problem_path_);
    update_status_panels();
    return problem_saved_;
}

void frmDEQ::save_problem_as()
{
    const FileDialogResult chosen = ask_problem_file_to_save(problem_path_);
    if (chosen.cancelled || chosen.path.isEmpty()) return;
    // The older-layout filter writes only if older_layout_accepted agrees; any other filter writes
    // the current layout.
    if (chosen.filter_index == kOlderLayoutFilter)
        write_problem_file_4x(chosen.path);
    else
        write_problem_file(chosen.path);
    update_status_panels();
    refresh_recent_files_menu();
}

void frmDEQ::write_problem_file(const QString& path) { write_problem(path, false); }

void frmDEQ::write_problem_file_4x(const QString& path)
{
    if (older_layout_accepted()) write_problem(path, true);
}

void frmDEQ::write_problem(const QString& path, bool older_layout)
{
    DeqProblemContent content;
    content.title = problem_title_;
    content.method = cmbMethod->currentIndex();
    // Every row below the header is passed, empty ones included; deq_problem_file_lines builds the
    // lines from them.
    for (int row = 1; row < grdDiffEq->Rows(); ++row)
        content.rows.push_back(
            {grdDiffEq->TextMatrix(row, 1), grdDiffEq->TextMatrix(row, 2), grdDiffEq->TextMatrix(row, 3)});
    content.indep_var = txtIndVar->text();
    content.initial_value = txtInitVal->text();
    content.final_value = txtFinalVal->text();
    const QStringList lines =
        deq_problem_file_lines(content, older_layout ? DeqFileLayout::Older4x : DeqFileLayout::Current);

    const QString crlf = QStringLiteral("\r\n");
    QString error;
    // The text is UTF-8, with each line, the last included, ended by CRLF. On failure, the path,
    // the saved state and the recent list stay as they were.
    if (!save_file_atomically(path, (lines.join(crlf) + crlf).toUtf8(), error)) {
        tell_save_failed(error);
        return;
    }
    problem_path_ = path;
    problem_saved_ = true;
    add_recent_file(path);
}

// ---- Recent files

void frmDEQ::add_recent_file(const QString& path) { recent_.add(path); }

void frmDEQ::refresh_recent_files_menu() { recent_.refresh(); }

void frmDEQ::open_recent_file(int index)
{
    // open_deq is given the stored path and true, so no file dialog appears; its result is not
    // used.
    recent_.open_item(index, [this](const QString& path) { open_deq(true, path); });
}

// ---- The problem as text

void frmDEQ::copy_problem_text()
{
    try {
        const QString nl = QStringLiteral("\r\n");
        QString text = QStringLiteral("Kestrane DEQ Program") + nl;
        // The title line and the path line are added only when they are not blank.
        if (!trim_blanks(problem_title_).isEmpty()) text += nl + problem_title_;
        if (!trim_blanks(problem_path_).isEmpty()) text += nl + QStringLiteral("File: ") + problem_path_;
        text += nl;
        for (int row = 1; row < grdDiffEq->Rows(); ++row) {
            const QString equation = grdDiffEq->TextMatrix(row, 1);
            // Stops at the first blank equation, as count_equations does.
            if (trim_blanks(equation).isEmpty()) break;
            // For example, "[2] " followed by the row's equation text.
            text += nl + QStringLiteral("[%1] ").arg(row) + equation;
            const QString initial_value = grdDiffEq->TextMatrix(row, 2);
            // Only numeric text is listed, so the "n.a." of explicit rows is left out.
            if (is_numeric_text(initial_value)) text += nl + QStringLiteral("    Initial value: ") + initial_value;
            const QString comment = grdDiffEq->TextMatrix(row, 3);
            if (!comment.isEmpty()) text += nl + QStringLiteral("    ") + comment;
        }
        text += nl;
        text += nl + QStringLiteral("Independent variable: ") + txtIndVar->text();
        if (is_numeric_text(txtInitVal->text())) text += nl + QStringLiteral("Initial value: ") + txtInitVal->text();
        if (is_numeric_text(txtFinalVal->text())) text += nl + QStringLiteral("Final value: ") + txtFinalVal->text();
        clipboard().set_text(text);
    } catch (const std::exception& failure) {
        // A std::exception raised while the text is built is shown in a box, and the clipboard is
        // then not set.
        msg_box(QString::fromUtf8(failure.what()), MsgIcon::Critical, QStringLiteral("Error"));
    }
}

}  // namespace kes
