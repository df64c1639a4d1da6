#pragma once

#include "app/MenuItems.h"
#include "app/WorkingArea.h"

#include <QMainWindow>
#include <QString>

class QAction;
class QKeyEvent;
class QMenu;

namespace kes {

class RichTextView;

// The report window: one rich-text report inside the main window, a new instance for every
// report. It saves the report as rich or plain text, prints it, copies from it, arranges the
// main window's children and keeps the main window's file and title panels in step while it is
// the active child. Closing it discards the report without a question.
class frmSolution : public QMainWindow, public WorkingArea {
    Q_OBJECT

public:
    // Loaded, not shown; the caption is "Solution" until the caller sets one.
    explicit frmSolution(QWidget* parent = nullptr);

    // Room for the width of a report's tables when first shown.
    QSize sizeHint() const override;
    // A few lines of the report to read.
    QSize working_size() const override;

    // Stores the three values of a report reopened from a file; the status bar shows them from
    // the window's next activation.
    void update_prog_sol(bool saved, const QString& file_path, const QString& title);

    const QString& report_title() const { return report_title_; }
    const QString& report_path() const { return report_path_; }
    bool report_saved() const { return report_saved_; }

    // ---- Controls
    RichTextView* const txtSolution;
    QMenu* const mnuFile;  // "&Report"
    QMenu* const mnuEdit;
    QMenu* const mnuWindow;
    QMenu* const mnuHelp;

    // Menu items by their index in the menu's control array; nullptr for an unused index.
    QAction* mnuFileItem(int index) const;
    QAction* mnuEditItem(int index) const;
    QAction* mnuWindowItem(int index) const;
    QAction* mnuHelpItem(int index) const;

    // ---- Event handlers
    void Form_Activate();
    // A failure of a Report command is shown in a critical box titled "Error"; the window stays.
    void mnuFileItem_Click(int index);
    // Enables Copy exactly when some text is selected.
    void mnuEdit_Click();
    void mnuEditItem_Click(int index);
    // Arrangement codes 0 to 3; other indexes do nothing.
    void mnuWindowItem_Click(int index);
    void mnuHelpItem_Click(int index);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_menus();
    void Form_Unload();
    void save_report_as();
    void print_report();
    void update_status_panels();

    QString report_title_;
    QString report_path_;
    bool report_saved_ = false;
    QString last_save_name_;  // proposed by the next Save As

    MenuItems file_items_;
    MenuItems edit_items_;
    MenuItems window_items_;
    MenuItems help_items_;
};

// The one way every writer shows a report: a new report window inside the main window, shown
// and active, captioned, with the whole document assigned at once.
frmSolution* show_report(const QString& caption, const QString& rtf_document);

// Registers the report window with the window-kind registry, so that reopened reports come to it.
void register_report_window_kind();

}  // namespace kes
