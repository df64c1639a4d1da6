#include "platform/QtDialogs.h"

#include "platform/Beep.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>

#include <algorithm>
#include <vector>

namespace kes {

namespace {

QMessageBox::StandardButton qt_button(MsgResult result)
{
    switch (result) {
    case MsgResult::OK: return QMessageBox::Ok;
    case MsgResult::Cancel: return QMessageBox::Cancel;
    case MsgResult::Yes: return QMessageBox::Yes;
    case MsgResult::No: return QMessageBox::No;
    case MsgResult::Retry: return QMessageBox::Retry;
    case MsgResult::Abort: return QMessageBox::Abort;
    case MsgResult::Ignore: return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon qt_icon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The result when the box is closed without a button: Cancel where there is one, else the
// last button (No for Yes/No, OK alone).
MsgResult escape_result(const std::vector<MsgResult>& results)
{
    const bool has_cancel = std::find(results.begin(), results.end(), MsgResult::Cancel) != results.end();
    return has_cancel ? MsgResult::Cancel : results.back();
}

// The desktop draws a dialog's title in its title bar beside the window's icon and its buttons; a
// box as narrow as a short message would cut the title ("Kestra... Guide"). The box is made wide
// enough for the title in a bold font and room for the icon and three buttons, each as wide as the
// bar is tall.
int title_room(const QWidget& dialog, const QString& title)
{
    QFont bold = dialog.font();
    bold.setBold(true);
    const int icon_and_buttons = 4 * dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QFontMetrics(bold).horizontalAdvance(title) + icon_and_buttons;
}

void leave_room_for_title(QMessageBox& box, const QString& title)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    grid->addItem(new QSpacerItem(title_room(box, title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

void configure(QFileDialog& dialog, const FileDialogRequest& request, const QStringList& filters)
{
    // A dialog without a title of its own is titled as the desktop titles one, rather than with
    // the program's name.
    const bool saving = dialog.acceptMode() == QFileDialog::AcceptSave;
    dialog.setWindowTitle(!request.title.isEmpty() ? request.title
                          : saving                 ? QStringLiteral("Save As")
                                                   : QStringLiteral("Open"));
    dialog.setNameFilters(filters);
    if (request.filter_index >= 1 && request.filter_index <= filters.size())
        dialog.selectNameFilter(filters.at(request.filter_index - 1));
    const auto follow_filter = [&dialog, &request, filters](const QString& chosen) {
        dialog.setDefaultSuffix(default_extension(request, static_cast<int>(filters.indexOf(chosen)) + 1));
    };
    follow_filter(dialog.selectedNameFilter());
    if (request.ext_follows_filter) QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow_filter);
    if (!request.initial_dir.isEmpty()) dialog.setDirectory(request.initial_dir);
    if (!request.file_name.isEmpty()) dialog.selectFile(request.file_name);
}

FileDialogResult run(QFileDialog& dialog, const QStringList& filters)
{
    FileDialogResult result;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return result;
    result.cancelled = false;
    result.path = dialog.selectedFiles().constFirst();
    result.filter_index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (result.filter_index < 1) result.filter_index = 1;
    return result;
}

}  // namespace

QString qt_display_text(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QStringList qt_name_filters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts.at(i).trimmed();
        QString patterns = parts.at(i + 1).trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        // Qt takes the patterns from the trailing parentheses of the filter text.
        const qsizetype open = desc.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && desc.endsWith(QLatin1Char(')'))) desc = desc.left(open).trimmed();
        result << QStringLiteral("%1 (%2)").arg(desc, patterns);
    }
    return result;
}

MsgResult QtDialogs::message_box(const MessageBoxRequest& request)
{
    if (request.beep) beep();
    QMessageBox box(qt_icon(request.icon), request.title, qt_display_text(request.text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    const std::vector<MsgResult> results = button_results(request.buttons);
    for (const MsgResult result : results) box.addButton(qt_button(result));
    box.setDefaultButton(qt_button(default_result(request)));
    leave_room_for_title(box, request.title);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    for (const MsgResult result : results)
        if (clicked == box.button(qt_button(result))) return result;
    return escape_result(results);
}

QString QtDialogs::input_box(const QString& prompt, const QString& title, const QString& default_text)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setLabelText(qt_display_text(prompt));
    dialog.setTextValue(default_text);
    // The proposed text (a problem's title) shows whole, up to most of the screen's width.
    if (auto* box = dialog.findChild<QLineEdit*>()) {
        constexpr int kTextMargins = 16;  // the box's frame, its text margins and the caret
        const int needed = box->fontMetrics().horizontalAdvance(default_text) + kTextMargins;
        box->setMinimumWidth(std::min(needed, box->screen()->availableGeometry().width() * 3 / 4));
    }
    // Its title shows whole too ("Modify Variable Value" over a short prompt).
    if (auto* box = dialog.findChild<QLineEdit*>()) {
        const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
        box->setMinimumWidth(std::max(box->minimumWidth(), title_room(dialog, title) - margins.left() - margins.right()));
    }
    // The text shows selected, so that what is typed replaces it (a refused answer asked again).
    if (auto* box = dialog.findChild<QLineEdit*>()) box->selectAll();
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

FileDialogResult QtDialogs::open_file(const FileDialogRequest& request)
{
    const QStringList filters = qt_name_filters(request.filter);
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    configure(dialog, request, filters);
    return run(dialog, filters);
}

FileDialogResult QtDialogs::save_file(const FileDialogRequest& request)
{
    const QStringList filters = qt_name_filters(request.filter);
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwrite_prompt);
    configure(dialog, request, filters);
    return run(dialog, filters);
}

bool QtDialogs::choose_font(QFont& font, const QString& title)
{
    bool accepted = false;
    const QFont chosen = QFontDialog::getFont(&accepted, font, QApplication::activeWindow(), title);
    if (accepted) font = chosen;
    return accepted;
}

bool QtDialogs::choose_color(QColor& color, const QString& title)
{
    const QColor chosen = QColorDialog::getColor(color, QApplication::activeWindow(), title);
    if (!chosen.isValid()) return false;
    color = chosen;
    return true;
}

bool QtDialogs::print_setup(QPrinter& printer, const PrintDialogRequest& request)
{
    // The dialog opens with the printer's range chosen.
    printer.setPrintRange(request.selection ? QPrinter::Selection : QPrinter::AllPages);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, request.page_range);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, request.selection);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace kes
