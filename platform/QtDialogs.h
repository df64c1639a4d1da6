#pragma once

#include "platform/Dialogs.h"

#include <QStringList>

namespace kes {

// The real dialogs, shown modally over the active window.
class QtDialogs : public Dialogs {
public:
    MsgResult message_box(const MessageBoxRequest& request) override;
    QString input_box(const QString& prompt, const QString& title, const QString& default_text) override;
    FileDialogResult open_file(const FileDialogRequest& request) override;
    FileDialogResult save_file(const FileDialogRequest& request) override;
    bool choose_font(QFont& font, const QString& title) override;
    bool choose_color(QColor& color, const QString& title) override;
    bool print_setup(QPrinter& printer, const PrintDialogRequest& request) override;
};

// The program's texts break lines with a lone carriage return, as well as CR LF and LF; Qt
// breaks them only at line feeds, so each break becomes one line feed.
QString qt_display_text(QString text);

// "desc|pattern|desc|pattern" as Qt name filters ("desc (pattern)"), in the same order.
// A pattern "*.*" means every file, which on Linux is "*".
QStringList qt_name_filters(const QString& filter);

}  // namespace kes
