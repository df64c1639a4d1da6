// The problem files of the nonlinear, differential, linear and optimization windows, read as the
// windows read them: bytes, decode_text, split_lines, then the reader the first byte chooses.
// Every reader must answer any file without a crash; a reader that refuses says why; what a
// reader accepts keeps the bounds its header gives; and a problem read, written as the window
// writes it and read again is written the same way again, so opening and saving a file twice
// changes nothing the second time. Then the same file is opened in a window of that kind
// (offscreen, scripted dialogs), one window of each kind living on from file to file: whatever
// the file leaves in the window (its problem, or the one before when the file is refused) is
// saved with Save As, and the save writes its file without a failure; that file opened and saved
// again is written with the same bytes.
#include "app/EquationRows.h"
#include "app/ProblemFiles.h"
#include "app/basGeneral_Lib.h"
#include "deq/DeqProblemFile.h"
#include "deq/frmDEQ.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "fuzz/FuzzSupport.h"
#include "leq/LeqProblemFile.h"
#include "leq/frmLEQ.h"
#include "nle/NleProblem.h"
#include "nle/frmNLE.h"
#include "opt/OptAnalysis.h"
#include "opt/OptProblemFile.h"
#include "opt/frmOPT.h"
#include "platform/TextFile.h"

#include <QLineEdit>

#include <cmath>
#include <cstdint>
#include <functional>

namespace {

QStringList lines_of(const QByteArray& bytes) { return kes::split_lines(kes::decode_text(bytes)); }

QByteArray crlf_joined(const QStringList& lines) { return (lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8(); }

// A name the analysis accepts. The file layouts put names before markers such as "(0)=", so
// only such names are sure to be found again; the analysis refuses the others before a solve.
bool is_name(const QString& text) { return kes::is_valid_variable_name(kes::trim_blanks(text).toStdString()); }

// ---- Nonlinear equations

// The window's problem after opening the file, as its save hands it to the writer.
QByteArray nle_saved(const kes::NleFileContent& content)
{
    kes::NleProblemFile problem;
    problem.title = content.title;
    problem.method = content.method.value_or(1);
    problem.rows = content.rows;
    problem.lower_text = content.lower_text;
    problem.upper_text = content.upper_text;
    return kes::nle_file_bytes(problem, kes::NleFileLayout::Current);
}

void check_nle(const QStringList& lines)
{
    const kes::NleFileContent content = kes::read_nle_file(lines);
    if (!content.fault.isEmpty()) return;  // refused: a line longer than a row may be
    if (content.method) KES_CONTRACT(*content.method >= 0 && *content.method <= 3);
    bool names_read_back = true;
    for (const kes::NleRow& row : content.rows) {
        KES_CONTRACT(!row.equation.contains(u'#'));
        if (kes::is_implicit_row(row.equation))
            names_read_back = names_read_back && is_name(kes::implicit_name_text(row.equation));
        else
            KES_CONTRACT(row.guess == QLatin1String(kes::kNotApplicable));
    }
    if (!names_read_back) return;
    const QByteArray once = nle_saved(content);
    KES_CONTRACT(nle_saved(kes::read_nle_file(lines_of(once))) == once);
}

// ---- Differential equations

// The window's grid and boxes after opening the file, as its save hands them to the writer.
kes::DeqProblemContent deq_window_content(const kes::DeqFileProblem& problem)
{
    kes::DeqProblemContent content;
    content.title = problem.title;
    content.method = problem.method.value_or(0);
    content.indep_var = problem.indep_var.value_or(QString());
    content.initial_value = problem.initial_value.value_or(QString());
    content.final_value = problem.final_value.value_or(QString());
    for (const kes::DeqFileEquation& equation : problem.differential)
        content.rows.push_back({kes::differential_equation_row(equation.name, content.indep_var, equation.expression),
                                equation.initial_value, equation.comment});
    for (const kes::DeqFileEquation& equation : problem.explicit_equations)
        content.rows.push_back({kes::explicit_equation_row(equation.name, equation.expression), QStringLiteral("n.a."),
                                equation.comment});
    return content;
}

void check_deq(const QStringList& lines)
{
    kes::DeqFileProblem problem;
    QString fault;
    if (!kes::read_deq_problem(lines, problem, fault)) {
        KES_CONTRACT(!fault.isEmpty());
        return;
    }
    KES_CONTRACT(problem.differential.size() <= kes::kMaxDeqEquationsOfAKind);
    KES_CONTRACT(problem.explicit_equations.size() <= kes::kMaxDeqEquationsOfAKind);
    if (problem.method) KES_CONTRACT(*problem.method >= 0 && *problem.method <= 4);

    bool names_read_back = is_name(problem.indep_var.value_or(QString()));
    for (const auto* equations : {&problem.differential, &problem.explicit_equations})
        for (const kes::DeqFileEquation& equation : *equations) names_read_back = names_read_back && is_name(equation.name);
    if (!names_read_back) return;
    const QStringList once = kes::deq_problem_file_lines(deq_window_content(problem), kes::DeqFileLayout::Current);
    kes::DeqFileProblem again;
    KES_CONTRACT(kes::read_deq_problem(lines_of(crlf_joined(once)), again, fault));
    KES_CONTRACT(kes::deq_problem_file_lines(deq_window_content(again), kes::DeqFileLayout::Current) == once);
}

// ---- Linear equations

// A coefficient or constant as the reader leaves it: a finite number, without blanks around it.
bool is_number_text(const QString& text)
{
    return kes::is_numeric_text(text) && kes::trim_blanks_and_tabs(text) == text &&
           std::isfinite(kes::leading_number(text));
}

void check_leq(const QStringList& lines)
{
    kes::LeqProblemFile problem;
    try {
        problem = kes::read_leq_file(lines);
    } catch (const kes::LeqFileError& fault) {
        KES_CONTRACT(fault.what()[0] != '\0');
        return;
    }
    const int n = problem.n;
    KES_CONTRACT(n >= kes::LeqProblemFile::kMinEquations && n <= kes::LeqProblemFile::kMaxEquations);
    KES_CONTRACT(!problem.var_names || problem.var_names->size() >= n);
    KES_CONTRACT(problem.rows.size() == static_cast<std::size_t>(n) && problem.beta.size() == n);
    for (const QStringList& row : problem.rows) {
        KES_CONTRACT(row.size() == n);
        for (const QString& text : row) KES_CONTRACT(is_number_text(text));
    }
    for (const QString& text : problem.beta) KES_CONTRACT(is_number_text(text));

    // Read back whole: the layout with names when the file gave them, else the older one.
    const kes::LeqLayout layout = problem.var_names ? kes::LeqLayout::Current : kes::LeqLayout::Version4;
    kes::LeqProblemFile again;
    try {
        again = kes::read_leq_file(lines_of(kes::leq_file_bytes(problem, layout)));
    } catch (const kes::LeqFileError&) {
        KES_CONTRACT(!"a written problem reads back");
    }
    KES_CONTRACT(again.title == problem.title && again.n == n && again.var_names == problem.var_names);
    KES_CONTRACT(again.rows == problem.rows && again.beta == problem.beta);
}

// ---- Optimization

void check_opt(const QStringList& lines)
{
    kes::OptFileProblem problem;
    QString fault;
    if (!kes::read_opt_problem(lines, problem, fault)) {
        bool long_line = false;
        for (const QString& line : lines) long_line = long_line || line.size() > kes::kMaxRowLineLength;
        KES_CONTRACT(!fault.isEmpty() && (lines.size() - 2 > kes::kMaxOptFileRows || long_line));
        return;
    }
    KES_CONTRACT(problem.title.has_value() == !lines.isEmpty());
    KES_CONTRACT(problem.target.has_value() == (lines.size() > 1));
    KES_CONTRACT(problem.rows.size() <= static_cast<std::size_t>(kes::kMaxOptFileRows));
    for (std::size_t i = 0; i < problem.rows.size(); ++i)
        KES_CONTRACT(problem.rows[i].number == QString::number(i + 1));

    // The window writes every row it shows, and an untitled problem as "No Title ".
    const QString title = problem.title.value_or(QString());
    const QString target = problem.target.value_or(QString());
    const std::vector<kes::OptGridRow> rows = kes::opt_rows_to_write(problem.rows);
    kes::OptFileProblem again;
    KES_CONTRACT(kes::read_opt_problem(lines_of(crlf_joined(kes::opt_problem_file_lines(title, target, rows))), again, fault));
    KES_CONTRACT(again.title == (title.isEmpty() ? QStringLiteral("No Title ") : title) && again.target == target);
    KES_CONTRACT(again.rows.size() == rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        KES_CONTRACT(again.rows[i].text == rows[i].text && again.rows[i].comment == rows[i].comment);
}

// ---- The windows

// One window of a kind: how it opens a file by name, how its Save As runs, and the texts of its
// boxes that must be numbers to be saved (a search bound that is no number is not written as the
// number it begins with; its save is refused and says so).
struct ProblemWindow {
    std::function<void(const QString&)> open;
    std::function<void()> save_as;
    std::function<QStringList()> number_boxes = [] { return QStringList(); };
};

// A save refused because a box holds text that is no number, in the words the refusal uses.
bool refused_for_a_box(const QString& message, const QStringList& boxes)
{
    if (!message.contains(QLatin1String("boundary guess is not a number: change it, then save again."))) return false;
    for (const QString& box : boxes)
        if (!kes::trim_blanks(box).isEmpty() && !kes::start_value_number(box)) return true;
    return false;
}

ProblemWindow problem_window(int kind)
{
    static kes::frmNLE* nle = new kes::frmNLE;
    static kes::frmDEQ* deq = new kes::frmDEQ;
    static kes::frmLEQ* leq = new kes::frmLEQ;
    static kes::frmOPT* opt = new kes::frmOPT;
    switch (kind) {
    case 0:
        return {[](const QString& path) { nle->nles_open(true, path); }, [] { nle->save_problem_as(); },
                [] { return QStringList{nle->txtnle_min_ini_guess->text(), nle->txtnle_max_ini_guess->text()}; }};
    case 1: return {[](const QString& path) { deq->open_deq(true, path); }, [] { deq->save_problem_as(); }};
    case 2: return {[](const QString& path) { leq->leq_open(true, path); }, [] { leq->save_problem_as(); }};
    default: return {[](const QString& path) { opt->opt_open(true, path); }, [] { opt->save_problem_as(); }};
    }
}

void check_window_saves(int kind, const QByteArray& bytes)
{
    kes::ScriptedDialogs* dialogs = &kes::fuzz::window_harness_dialogs();
    const QString path = kes::fuzz::written_file(QStringLiteral("problem.kes"), bytes);
    const ProblemWindow window = problem_window(kind);
    window.open(path);
    dialogs->messages.clear();
    const QString saved_path = kes::fuzz::answer_next_save(*dialogs, QStringLiteral("saved.kes"));
    window.save_as();
    KES_CONTRACT(dialogs->save_answers.empty());
    for (const kes::MessageBoxRequest& message : dialogs->messages) {
        if (!message.text.startsWith(QLatin1String("Error while trying to save file."))) continue;
        KES_CONTRACT(refused_for_a_box(message.text, window.number_boxes()));
        dialogs->messages.clear();
        return;
    }
    const QByteArray once = kes::fuzz::written_bytes(saved_path);
    KES_CONTRACT(!once.isEmpty());
    // What was saved, opened and saved again, is written the same. (A nonlinear problem of no
    // rows is saved as its title alone, which opens as no problem.)
    if (once.count("\r\n") < 2) return;
    dialogs->messages.clear();
    window.open(saved_path);
    KES_CONTRACT(dialogs->messages.empty());
    const QString again_path = kes::fuzz::answer_next_save(*dialogs, QStringLiteral("saved_again.kes"));
    window.save_as();
    KES_CONTRACT(dialogs->messages.empty());
    KES_CONTRACT(kes::fuzz::written_bytes(again_path) == once);
    dialogs->messages.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 65536) return 0;
    const int kind = data[0] % 4;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QStringList lines = lines_of(bytes);
    try {
        switch (kind) {
        case 0: check_nle(lines); break;
        case 1: check_deq(lines); break;
        case 2: check_leq(lines); break;
        case 3: check_opt(lines); break;
        }
    } catch (const kes::RuntimeError& error) {
        // The readers answer a bad file with their own refusal, never the expression engine's error.
        std::fprintf(stderr, "RuntimeError %d: %s\n", error.number(), error.description().c_str());
        KES_CONTRACT(!"a reader raises no RuntimeError");
    }
    check_window_saves(kind, bytes);
    return 0;
}
