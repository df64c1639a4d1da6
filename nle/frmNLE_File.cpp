// The nonlinear equations window: the problem file, the text copy and the examples.

#include "nle/frmNLE.h"

#include "app/ProblemFiles.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "nle/NleExamples.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/Grid.h"
#include "platform/MsgBox.h"
#include "platform/TextFile.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

namespace kes {

// ---- Reading

bool frmNLE::nles_open(bool use_given_name, const QString& file_name)
{
    if (!may_drop_unsaved(QStringLiteral("Problem not saved. Do you wish to save it now ?"))) return false;
    const std::optional<QString> chosen = problem_file_to_open(use_given_name, file_name, problem_path);
    if (!chosen) return false;
    const QString& path = *chosen;

    // All of the file is read and taken apart before the window changes, so a file that
    // cannot be read leaves the problem, its file and its saved state as they were.
    NleFileContent content;
    const ProblemFileVerdict verdict =
        read_problem_lines(path, [&content, &path](const TextFileLines& lines) -> ProblemFileVerdict {
            if (lines.size() < 2) return {QStringLiteral("The file holds no equation: ") + path};
            if (!is_nle_problem_line(lines[1])) return {{}, true};
            content = read_nle_file(lines);
            const std::optional<QString> title_refusal = title_line_refusal(content.title);
            const QString refusal = title_refusal ? *title_refusal : content.fault;
            if (!refusal.isEmpty()) content = {};  // nothing of a refused file is kept while its box is up
            return {refusal};
        });
    if (!problem_file_taken(path, verdict)) return false;

    if (content.method) cmbMethod->setCurrentIndex(*content.method);  // the guesses keep their suffixes
    clear_roots_grid();
    const int count = static_cast<int>(content.rows.size());
    set_row_count(std::max(count + 1, kMinGridRows));
    for (int k = 1; k <= count; ++k) {
        const NleRow& row = content.rows[static_cast<std::size_t>(k - 1)];
        grdRoots->setTextMatrix(k, 0, QString::number(k));
        grdRoots->setTextMatrix(k, 1, row.equation);
        grdRoots->setTextMatrix(k, 2, row.guess);
        grdRoots->setTextMatrix(k, 3, row.comment);
    }
    if (content.has_range) {
        txtnle_min_ini_guess->setText(content.lower_text);
        txtnle_max_ini_guess->setText(content.upper_text);
        nle_min_ini_guess = content.lower;
        nle_max_ini_guess = content.upper;
    }
    problem_title = content.title;
    problem_path = path;
    // A file cut short opens with what it holds, as a problem still to be saved.
    set_problem_saved(content.ends_early.isEmpty());
    update_status_panels();
    update_num_vars();
    add_recent_file(path);
    if (!content.ends_early.isEmpty()) tell_file_ends_early(path, content.ends_early);
    return true;
}

// ---- Writing

bool frmNLE::save_problem()
{
    if (problem_saved_) return true;
    const bool saved = problem_path.isEmpty() ? save_problem_as() : write_problem_file(problem_path);
    update_status_panels();
    return saved;
}

bool frmNLE::save_problem_as()
{
    const FileDialogResult chosen = ask_problem_file_to_save(problem_path);
    if (chosen.cancelled || chosen.path.isEmpty()) return false;
    const bool written = chosen.filter_index == kOlderLayoutFilter ? write_problem_file_4x(chosen.path)
                                                                   : write_problem_file(chosen.path);
    update_status_panels();
    return written;
}

bool frmNLE::write_problem_file(const QString& path) { return write_problem(path, NleFileLayout::Current); }

bool frmNLE::write_problem_file_4x(const QString& path)
{
    return older_layout_accepted() && write_problem(path, NleFileLayout::Older);
}

bool frmNLE::write_problem(const QString& path, NleFileLayout layout)
{
    NleProblemFile problem;
    problem.title = problem_title.isEmpty() ? QStringLiteral("No Title ") : problem_title;
    problem.method = cmbMethod->currentIndex();
    problem.rows = grid_rows();
    problem.lower_text = txtnle_min_ini_guess->text();
    problem.upper_text = txtnle_max_ini_guess->text();
    if (const std::optional<QString> unwritable = nle_problem_not_writable(problem)) {
        tell_save_failed(*unwritable);
        return false;
    }
    QString error;
    if (!save_file_atomically(path, nle_file_bytes(problem, layout), error)) {
        tell_save_failed(error);
        return false;
    }
    problem_title = problem.title;
    problem_path = path;
    set_problem_saved(true);
    add_recent_file(path);
    return true;
}

// ---- Copy

void frmNLE::copy_problem_text()
{
    try {
        clipboard().set_text(nle_problem_listing(problem_title, problem_path, grid_rows(),
                                                 txtnle_min_ini_guess->text(), txtnle_max_ini_guess->text()));
    } catch (const std::exception& failure) {
        msg_box(QString::fromUtf8(failure.what()), MsgIcon::Critical, QStringLiteral("Error"));
    }
}

// ---- Examples

void frmNLE::load_example(int number)
{
    if (!may_drop_unsaved(QStringLiteral("Previous problem was not saved. Do you wish to save it now ?"))) return;
    clear_roots_grid();
    const NleExample& example = nle_example(number);
    set_row_count(example.grid_rows);
    for (int i = 1; i < example.grid_rows; ++i) grdRoots->setTextMatrix(i, 0, QString::number(i));
    int i = 0;
    for (const NleRow& row : example.rows) {
        ++i;
        grdRoots->setTextMatrix(i, 1, row.equation);
        grdRoots->setTextMatrix(i, 2, row.guess);
        grdRoots->setTextMatrix(i, 3, row.comment);
    }
    // After the rows: each box's change runs the analysis, which keeps bounds only for a
    // single implicit equation.
    if (!example.lower_text.isEmpty()) {
        txtnle_min_ini_guess->setText(example.lower_text);
        txtnle_max_ini_guess->setText(example.upper_text);
    }
    // An example is an unchanged problem without a file: saving it asks for a name.
    problem_title = example.title;
    set_problem_saved(true);
    problem_path.clear();
    update_status_panels();
    update_num_vars();
}

}  // namespace kes
