#include "platform/ScriptedDialogs.h"

#include <QPrinter>

namespace kes {

namespace {

template <typename T>
bool take(std::deque<T>& script, T& answer)
{
    if (script.empty()) return false;
    answer = script.front();
    script.pop_front();
    return true;
}

}  // namespace

ScriptedDialogs::ScriptedDialogs() : previous_(&dialogs()) { set_dialogs(this); }

ScriptedDialogs::~ScriptedDialogs() { set_dialogs(previous_); }

FileDialogResult ScriptedDialogs::chosen(const QString& path, int filter_index)
{
    FileDialogResult result;
    result.cancelled = false;
    result.path = path;
    result.filter_index = filter_index;
    return result;
}

MsgResult ScriptedDialogs::message_box(const MessageBoxRequest& request)
{
    messages.push_back(request);
    MsgResult answer;
    return take(message_answers, answer) ? answer : default_result(request);
}

QString ScriptedDialogs::input_box(const QString& prompt, const QString& title, const QString& default_text)
{
    inputs.push_back({prompt, title, default_text});
    QString answer;
    return take(input_answers, answer) ? answer : QString();
}

FileDialogResult ScriptedDialogs::open_file(const FileDialogRequest& request)
{
    opens.push_back(request);
    FileDialogResult answer;
    return take(open_answers, answer) ? answer : FileDialogResult{};
}

FileDialogResult ScriptedDialogs::save_file(const FileDialogRequest& request)
{
    saves.push_back(request);
    FileDialogResult answer;
    if (!take(save_answers, answer)) return FileDialogResult{};
    // The desktop's dialog appends the extension that follows the chosen filter; do the same.
    if (request.ext_follows_filter) answer.path = with_default_extension(answer.path, request, answer.filter_index);
    return answer;
}

bool ScriptedDialogs::choose_font(QFont& font, const QString&)
{
    ++font_requests;
    return take(font_answers, font);
}

bool ScriptedDialogs::choose_color(QColor& color, const QString&)
{
    ++color_requests;
    return take(color_answers, color);
}

bool ScriptedDialogs::print_setup(QPrinter& printer, const PrintDialogRequest& request)
{
    prints.push_back(request);
    QString pdf;
    if (!take(print_answers, pdf) || pdf.isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
}

}  // namespace kes
