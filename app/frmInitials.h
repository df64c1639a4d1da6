#pragma once

#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kes {

// The settings window: the user-editable settings as a tree of categories, one value edited at
// a time, restored to its default, or every value restored at once. It edits the settings
// table in memory; the main window writes the table back at the program's exit because opening
// this window sets settings_changed. One instance, a window of its own beside the main window;
// every opening builds the tree afresh.
class frmInitials : public QWidget {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 7200;  // twips
    // One row more than the design's 4770: the caption and the value take a row of their own
    // below the buttons, so that the longest caption shows whole.
    static constexpr int kClientHeight = 5190;

    // The one instance, made when first asked for.
    static frmInitials& instance();

    // ---- Controls
    QTreeWidget* const tvw;
    QGroupBox* const Frame1;
    QPushButton* const cmdSet;
    QPushButton* const cmdRestore;
    QPushButton* const cmdRestoreAll;
    QLabel* const lblTree;
    QLabel* const lblEq;
    QLineEdit* const txtTreeData;

    // The node with this key (exact case); nullptr when there is none.
    QTreeWidgetItem* node(const QString& key) const;
    static QString node_key(const QTreeWidgetItem& node);
    // "folder", "folder_open" or "data".
    static QString node_image(const QTreeWidgetItem& node);

    // ---- Event handlers
    void tvw_Click();
    void tvw_KeyUp();
    void tvw_Collapse(QTreeWidgetItem* node);
    void tvw_Expand(QTreeWidgetItem* node);
    void cmdSet_Click();
    void cmdRestore_Click();
    void cmdRestoreAll_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Esc closes the window, as it cancels a dialog: every change is already in the table.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmInitials();
    void Form_Load();
    void Form_Unload();
    void build_settings_tree();
    void clear_tree();
    // The chosen node when it is a setting node, else nullptr.
    QTreeWidgetItem* chosen_setting() const;
    // The node's text with its value part replaced by the setting's value.
    static void show_value(QTreeWidgetItem& node, const QString& value);

    bool loaded_ = false;
};

// Registers the settings window as the Setup window of the main window.
void register_settings_window_kind();

}  // namespace kes
