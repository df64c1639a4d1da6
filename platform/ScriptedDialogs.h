#pragma once

#include "platform/Dialogs.h"

#include <deque>
#include <vector>

namespace kes {

// A stand-in for the dialogs in tests: it records every question and answers from scripts
// queued in advance. An unscripted message box answers with its default button, an unscripted
// input box with the empty text (Cancel), an unscripted file, font, colour or print dialog is
// cancelled.
// Installs itself on construction and restores the previous dialogs on destruction.
class ScriptedDialogs : public Dialogs {
public:
    struct InputRequest {
        QString prompt;
        QString title;
        QString default_text;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Scripts, consumed in order.
    std::deque<MsgResult> message_answers;
    std::deque<QString> input_answers;
    std::deque<FileDialogResult> open_answers;
    std::deque<FileDialogResult> save_answers;
    std::deque<QFont> font_answers;
    std::deque<QColor> color_answers;
    // The PDF file the chosen printer writes to; an empty text cancels the print dialog.
    std::deque<QString> print_answers;

    // What was asked, in order.
    std::vector<MessageBoxRequest> messages;
    std::vector<InputRequest> inputs;
    std::vector<FileDialogRequest> opens;
    std::vector<FileDialogRequest> saves;
    int font_requests = 0;
    int color_requests = 0;
    std::vector<PrintDialogRequest> prints;

    // Convenience for scripting a chosen file.
    static FileDialogResult chosen(const QString& path, int filter_index = 1);

    MsgResult message_box(const MessageBoxRequest& request) override;
    QString input_box(const QString& prompt, const QString& title, const QString& default_text) override;
    FileDialogResult open_file(const FileDialogRequest& request) override;
    FileDialogResult save_file(const FileDialogRequest& request) override;
    bool choose_font(QFont& font, const QString& title) override;
    bool choose_color(QColor& color, const QString& title) override;
    bool print_setup(QPrinter& printer, const PrintDialogRequest& request) override;

private:
    Dialogs* previous_;
};

}  // namespace kes
