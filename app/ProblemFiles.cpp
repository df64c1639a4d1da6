#include "app/ProblemFiles.h"

#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/frmMDIKestrane.h"
#include "numerics/NR_Hooks.h"
#include "platform/MsgBox.h"
#include "platform/TextFile.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace kes {

std::optional<QString> problem_file_to_open(bool use_given_name, const QString& given_path,
                                            const QString& current_path)
{
    if (use_given_name) return given_path;
    FileDialogRequest request;
    request.filter = QStringLiteral("Kestrane (*.kes)|*.kes|Text (*.txt)|*.txt|All file (*.*)|*.*");
    request.default_ext = QStringLiteral("kes");
    request.file_name = current_path;
    const FileDialogResult chosen = dialogs().open_file(request);
    if (chosen.cancelled || chosen.path.isEmpty()) return std::nullopt;
    return chosen.path;
}

FileDialogResult ask_problem_file_to_save(const QString& current_path)
{
    FileDialogRequest request;
    request.filter =
        QStringLiteral("Kestrane (*.kes)|*.kes|Kestrane 4.x (*.kes)|*.kes|Text (*.txt)|*.txt|All file (*.*)|*.*");
    request.default_ext = QStringLiteral("kes");
    request.file_name = current_path;
    request.overwrite_prompt = true;
    return dialogs().save_file(request);
}

std::optional<QString> title_line_refusal(const QString& title)
{
    if (title.size() <= kMaxTitleLength) return std::nullopt;
    return QStringLiteral("the title on the first line is %1 characters long, more than the %2 a title may have")
        .arg(title.size())
        .arg(kMaxTitleLength);
}

std::optional<QString> row_line_refusal(qsizetype line_number, const QString& line)
{
    if (line.size() <= kMaxRowLineLength) return std::nullopt;
    return QStringLiteral("line %1 is %2 characters long, more than the %3 a row of a problem may have")
        .arg(line_number)
        .arg(line.size())
        .arg(kMaxRowLineLength);
}

QString open_failure_text(const QString& path, const QString& description, OpenFailureForm form)
{
    const QString head = QStringLiteral("Error while trying to open file") +
                         (path.isEmpty() || description.contains(path) ? QString() : u' ' + path);
    if (form == OpenFailureForm::Bracketed) return head + QStringLiteral(" (") + description + u')';
    return head + QStringLiteral(".\r") + description;
}

void tell_open_failed(const QString& path, const QString& description, OpenFailureForm form)
{
    guide_message(open_failure_text(path, description, form));
}

ProblemFileVerdict read_problem_lines(const QString& path,
                                      const std::function<ProblemFileVerdict(const TextFileLines&)>& take)
{
    QByteArray bytes;
    if (!read_file_bytes(path, bytes)) return {read_refusal(path)};
    const TextFileLines lines(std::move(bytes));
    // A report is no window's problem, whatever it is named: the report window shows it.
    if (report_kind_of(lines.value(0)) != DocumentKind::Unknown) return {{}, true};
    return take(lines);
}

bool problem_file_taken(const QString& path, const ProblemFileVerdict& verdict, OpenFailureForm form)
{
    if (verdict.other_kind) {
        open_file(path);  // open_file refuses a file it sent to this window itself
        return false;
    }
    if (!verdict.fault.isEmpty()) {
        tell_open_failed(path, verdict.fault, form);
        return false;
    }
    return true;
}

void tell_save_failed(const QString& description)
{
    guide_message(QStringLiteral("Error while trying to save file.") + u'\r' + description);
}

bool last_value_cut(bool last_line_ended, const QString& value)
{
    if (last_line_ended) return false;
    const QString number = trim_blanks_and_tabs(value);
    if (number.isEmpty()) return true;
    // Only a number tells what it lacks: a text or an expression may end anywhere.
    static const QRegularExpression number_shaped(QStringLiteral("^[+-]?[0-9]*\\.?[0-9]*([Ee][+-]?[0-9]*)?$"));
    if (!number_shaped.match(number).hasMatch()) return false;
    return !is_numeric_text(number) || number.endsWith(u'.');
}

bool last_line_value_cut(const TextFileLines& lines)
{
    if (lines.isEmpty()) return false;
    const QString last = lines.at(lines.size() - 1);
    if (last.contains(u'#') || !last.contains(u'=')) return false;
    return last_value_cut(lines.last_line_ended(), last.mid(last.lastIndexOf(u'=') + 1));
}

QString cut_last_value_text() { return QStringLiteral("its last line breaks off inside its value"); }

void tell_file_ends_early(const QString& path, const QString& what_it_holds, const QString& what)
{
    guide_message(QStringLiteral("The file %1 ends early: %2. What it holds is shown, and the %3 is marked unsaved.")
                      .arg(QFileInfo(path).fileName(), what_it_holds, what),
                  MsgIcon::Exclamation);
}

QString question_naming(const QString& question, const WorkName& work)
{
    // A file writes "No Title " for a work without one, which comes back as its title: it is
    // still a work without a title. Blanks at a title's ends are no part of its name.
    const QString named = trim_blanks(work.title);
    const QString title = named.isEmpty() || named == QLatin1String("No Title") ? QStringLiteral("no title")
                                                                                : u'"' + named + u'"';
    const QString file =
        work.path.isEmpty() ? QStringLiteral("not saved to a file yet")
                            : QStringLiteral("file ") + file_title(work.path).chopped(1);  // without its blank
    return question + QStringLiteral("\r\r") + work.kind + QStringLiteral(": ") + title + QStringLiteral(", ") + file;
}

bool may_drop_unsaved_work(QWidget& window, const WorkName& work, bool saved, const QString& question,
                           const std::function<bool()>& save)
{
    if (saved) return true;
    bring_to_front(window);
    switch (msg_box(question_naming(question, work), MsgIcon::Question, QLatin1String(kGuideTitle),
                    MsgButtons::YesNoCancel)) {
    case MsgResult::Yes: return save();
    case MsgResult::No: return true;
    default: return false;
    }
}

bool older_layout_accepted()
{
    return msg_box(QStringLiteral("Saving as older Kestrane format may result in losing some formatting data. Do you "
                                  "want to continue ?"),
                   MsgIcon::Question, QLatin1String(kGuideTitle), MsgButtons::YesNo) == MsgResult::Yes;
}

void show_problem_panels(const QString& title, const QString& path)
{
    frmMDIKestrane* main_window = frmMDIKestrane::instance();
    if (!main_window) return;
    main_window->set_status_panel(2, title.isEmpty() ? QStringLiteral("No Title ") : title);
    main_window->set_status_panel(1, path.isEmpty() ? QStringLiteral("No File  ") : file_title(path));
}

}  // namespace kes
