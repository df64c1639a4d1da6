#include "app/frmSolution.h"

#include "app/ChildActivation.h"
#include "app/ChildShortcuts.h"
#include "app/WindowKinds.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/frmAbout.h"
#include "app/frmMDIKestrane.h"
#include "expr/RuntimeError.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/MsgBox.h"
#include "platform/RichTextView.h"
#include "platform/TextPrinter.h"
#include "platform/RichTextWriter.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>

namespace kes {

namespace {

constexpr int kFileAccessError = 75;

void set_panel(int panel, const QString& text)
{
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) main_window->set_status_panel(panel, text);
}

// The saved form of the box's plain text: CR LF between lines and one after the last. Written
// out in one pass: replacing each line end in place moves the rest of the text every time, which
// takes seconds for a report of a million lines.
QByteArray plain_text_file_bytes(const QString& text)
{
    return (with_crlf_line_ends(text) + QLatin1String("\r\n")).toUtf8();
}

// A failed save leaves any earlier file as it was and raises the file-access error.
void save_report_file(const QString& path, const QByteArray& bytes)
{
    QString reason;
    if (!save_file_atomically(path, bytes, reason))
        throw RuntimeError(kFileAccessError, reason.toStdString());  // names the file and why
}

}  // namespace

frmSolution::frmSolution(QWidget* parent)
    : QMainWindow(parent),
      txtSolution(new RichTextView),
      mnuFile(menuBar()->addMenu(QStringLiteral("&Report"))),
      mnuEdit(menuBar()->addMenu(QStringLiteral("&Edit"))),
      mnuWindow(menuBar()->addMenu(QStringLiteral("&Window"))),
      mnuHelp(menuBar()->addMenu(QStringLiteral("&Help")))
{
    // The box is the whole client area: the window's layout keeps it at (0, 0) with the client
    // area's width and height at every resize.
    setAttribute(Qt::WA_DeleteOnClose);  // a closed report is discarded
    setWindowTitle(QStringLiteral("Solution"));
    setCentralWidget(txtSolution);
    // Paragraphs wrap at the window's width, as they do on the printed page, with their indents.
    txtSolution->setLineWrapMode(QTextEdit::WidgetWidth);
    give_own_shortcuts_priority(this);
    on_window_activation(this, [this] { Form_Activate(); });
    menuBar()->setNativeMenuBar(false);  // the menus belong to this window, not the desktop's bar
    build_menus();
}

QSize frmSolution::sizeHint() const { return {twips_to_pixels(9600), twips_to_pixels(6000)}; }

QSize frmSolution::working_size() const
{
    // Five lines of forty characters of the report's ordinary text.
    const QFontMetrics metrics(txtSolution->font());
    const int frame = 2 * txtSolution->frameWidth();
    const QSize lines(metrics.averageCharWidth() * 40 + frame, metrics.lineSpacing() * 5 + frame);
    return working_size_around(*this, *txtSolution, lines, 0);
}

void frmSolution::build_menus()
{
    const auto file = [this](int index) { mnuFileItem_Click(index); };
    add_menu_item(this, mnuFile, file_items_, 0, QStringLiteral("&Refresh"), file);
    add_menu_item(this, mnuFile, file_items_, 1, QStringLiteral("Save &As..."), file, QKeySequence(Qt::CTRL | Qt::Key_S));
    add_menu_separator(mnuFile, file_items_, 2);
    add_menu_item(this, mnuFile, file_items_, 3, QStringLiteral("&Print..."), file, QKeySequence(Qt::CTRL | Qt::Key_P));
    add_menu_separator(mnuFile, file_items_, 4);
    add_menu_item(this, mnuFile, file_items_, 5, QStringLiteral("&Close"), file);
    add_menu_item(this, mnuFile, file_items_, 6, QStringLiteral("Close All"), file);
    add_menu_separator(mnuFile, file_items_, 7);
    add_menu_item(this, mnuFile, file_items_, 8, QStringLiteral("E&xit"), file);

    const auto edit = [this](int index) { mnuEditItem_Click(index); };
    add_menu_item(this, mnuEdit, edit_items_, 1, QStringLiteral("&Copy"), edit);
    add_menu_item(this, mnuEdit, edit_items_, 2, QStringLiteral("Select All"), edit, QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(mnuEdit, &QMenu::aboutToShow, this, &frmSolution::mnuEdit_Click);

    add_window_menu_items(this, mnuWindow, window_items_, [this](int index) { mnuWindowItem_Click(index); });

    const auto help = [this](int index) { mnuHelpItem_Click(index); };
    add_menu_item(this, mnuHelp, help_items_, 0, QStringLiteral("&Contents"), help, QKeySequence(Qt::Key_F3));
    add_menu_item(this, mnuHelp, help_items_, 1, QStringLiteral("&About..."), help);
}

QAction* frmSolution::mnuFileItem(int index) const { return menu_item(file_items_, index); }
QAction* frmSolution::mnuEditItem(int index) const { return menu_item(edit_items_, index); }
QAction* frmSolution::mnuWindowItem(int index) const { return menu_item(window_items_, index); }
QAction* frmSolution::mnuHelpItem(int index) const { return menu_item(help_items_, index); }

void frmSolution::update_prog_sol(bool saved, const QString& file_path, const QString& title)
{
    report_saved_ = saved;
    report_path_ = file_path;
    report_title_ = title;
}

// ---- Activation and closing

void frmSolution::Form_Activate()
{
    txtSolution->shown_viewport()->update();
    update_status_panels();
}

void frmSolution::update_status_panels()
{
    set_panel(2, report_title_.isEmpty() ? QStringLiteral("KESTRANE Report ") : report_title_);
    set_panel(1, report_path_.isEmpty() ? QStringLiteral("No File  ") : file_title(report_path_));
}

void frmSolution::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) Form_Unload();
}

void frmSolution::Form_Unload()
{
    set_panel(1, QStringLiteral("No File  "));
    set_panel(2, QStringLiteral("No Title  "));
}

// ---- Menus

void frmSolution::mnuFileItem_Click(int index)
{
    try {
        frmMDIKestrane* main_window = frmMDIKestrane::instance();
        switch (index) {
        case 0: txtSolution->shown_viewport()->repaint(); break;
        case 1: save_report_as(); break;
        case 3: print_report(); break;
        case 5: close(); break;
        case 6:
            if (main_window) main_window->close_all();
            break;
        case 8:
            // As the close box: the child windows close first, and any of them may stop it.
            if (main_window) main_window->close();
            break;
        default: break;
        }
    } catch (const std::exception& failure) {
        msg_box(QString::fromUtf8(failure.what()), MsgIcon::Critical, QStringLiteral("Error"));
    }
}

void frmSolution::save_report_as()
{
    FileDialogRequest request;
    request.filter = QStringLiteral("Rich text (*.rtf)|*.rtf|Text (*.txt)|*.txt|All file (*.*)|*.*");
    request.default_ext = QStringLiteral("rtf");
    request.ext_follows_filter = true;  // a name typed under "Text" becomes name.txt
    request.file_name = last_save_name_;
    const FileDialogResult chosen = dialogs().save_file(request);
    if (chosen.cancelled || chosen.path.isEmpty()) return;
    last_save_name_ = chosen.path;

    // The form follows the file's own name (a folder's name does not count), ".txt" tested
    // first and in exact letter case; any other name gets the rich text, as ".rtf" does.
    const QString name = QFileInfo(chosen.path).fileName();
    const QByteArray bytes = name.contains(QLatin1String(".txt")) ? plain_text_file_bytes(txtSolution->plain_text())
                                                                   : rtf_file_bytes(txtSolution->rtf_text());
    save_report_file(chosen.path, bytes);
    report_path_ = chosen.path;
    report_saved_ = true;
}

void frmSolution::print_report()
{
    // A report shown as numbered lines prints up to a limit: beyond it the user is told so
    // before the print dialog, and asked to select a part.
    const QString refusal = txtSolution->print_refusal();
    if (!refusal.isEmpty()) {
        guide_message(refusal, MsgIcon::Exclamation);
        return;
    }
    PrintDialogRequest request;
    request.page_range = false;
    request.selection = txtSolution->has_selection();
    QPrinter printer(QPrinter::HighResolution);
    use_print_margins(printer);
    if (!dialogs().print_setup(printer, request)) return;
    // What is printed follows the box's selection, whatever range was chosen in the dialog.
    txtSolution->print_selection(&printer);
}

void frmSolution::mnuEdit_Click()
{
    edit_items_.at(1)->setEnabled(txtSolution->has_selection());
    edit_items_.at(2)->setEnabled(true);
}

void frmSolution::mnuEditItem_Click(int index)
{
    if (index == 1) txtSolution->copy_selection();
    if (index == 2) txtSolution->select_all();
}

void frmSolution::mnuWindowItem_Click(int index)
{
    if (index > 3) return;
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) main_window->arrange(index);
}

void frmSolution::mnuHelpItem_Click(int index)
{
    if (index == 0) show_help(help_file_path());
    if (index == 1) frmAbout::show_modal(this);
}

// ---- Showing reports

frmSolution* show_report(const QString& caption, const QString& rtf_document)
{
    auto* report = new frmSolution;
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) {
        main_window->add_child(report);
        main_window->show_window(report);
    } else {
        report->show();
    }
    report->setWindowTitle(caption);
    report->txtSolution->set_rtf(rtf_document);
    return report;
}

void register_report_window_kind()
{
    WindowKindEntry entry;
    entry.create = [] { return new frmSolution; };
    entry.load_report = [](QWidget* window, const QString& path, const QByteArray& bytes, bool rich_text) {
        auto* report = qobject_cast<frmSolution*>(window);
        if (!report) return;
        report->update_prog_sol(true, path, QStringLiteral("KESTRANE Report "));
        report->txtSolution->set_file_text(path, bytes, rich_text);  // plain text in Courier New
    };
    register_window_kind(WindowKind::Solution, std::move(entry));
}

}  // namespace kes
