#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <vector>

class QPrinter;

namespace kes {

// The standard dialogs every window asks the user through. Windows never construct Qt dialogs
// for these themselves: they go through dialogs(), so tests can install a scripted fake that
// records each question and answers it.

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgResult { OK, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageBoxRequest {
    QString text;
    QString title;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::OK;
    int default_button = 1;  // 1-based position among the buttons
    bool beep = false;       // sound the bell before showing the box
};

struct FileDialogRequest {
    QString title;
    QString filter;            // "desc|pattern|desc|pattern", e.g. "Kestrane (*.kes)|*.kes"
    int filter_index = 1;      // 1-based filter selected when the dialog opens
    QString default_ext;       // appended when the typed name has no extension
    // Opt-in: the extension appended follows the filter chosen ("Text (*.txt)" gives "txt");
    // a filter without one extension of its own ("*.*") falls back to default_ext.
    bool ext_follows_filter = false;
    QString initial_dir;
    QString file_name;         // name proposed in the dialog
    bool overwrite_prompt = true;  // save: ask before replacing an existing file
};

struct PrintDialogRequest {
    bool page_range = false;  // offer a range of pages
    bool selection = false;   // open with the "Selection" range chosen
};

struct FileDialogResult {
    bool cancelled = true;
    QString path;
    int filter_index = 1;      // 1-based filter the user ended with
};

// The extension a save or open dialog appends to a typed name without one, with the filter
// (1-based) the user has chosen: default_ext, or with ext_follows_filter the filter's own single
// extension when it has one.
QString default_extension(const FileDialogRequest& request, int filter_index);
// The path with that extension appended when its file name has none.
QString with_default_extension(const QString& path, const FileDialogRequest& request, int filter_index);

// The buttons of a message box, left to right, as the results they give.
std::vector<MsgResult> button_results(MsgButtons buttons);
// The result of the request's default button; the first button's when it names none.
MsgResult default_result(const MessageBoxRequest& request);

class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual MsgResult message_box(const MessageBoxRequest& request) = 0;
    // Returns the typed text, or the empty text when the user cancels.
    virtual QString input_box(const QString& prompt, const QString& title, const QString& default_text) = 0;
    virtual FileDialogResult open_file(const FileDialogRequest& request) = 0;
    virtual FileDialogResult save_file(const FileDialogRequest& request) = 0;
    // Both return false when the user cancels; the argument then keeps its value.
    virtual bool choose_font(QFont& font, const QString& title) = 0;
    virtual bool choose_color(QColor& color, const QString& title) = 0;
    // Lets the user choose and set up the printer; false when the user cancels.
    virtual bool print_setup(QPrinter& printer, const PrintDialogRequest& request) = 0;
};

// The installed dialogs (the Qt ones unless a test installed another). set_dialogs(nullptr)
// restores the Qt dialogs; the caller keeps ownership of what it installs.
Dialogs& dialogs();
void set_dialogs(Dialogs* replacement);

}  // namespace kes
