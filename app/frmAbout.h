#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace kes {

class RichTextView;

// The about box: the program's name and version, a one-line description and the credits.
// Shown modally by the About item of every Help menu; each showing loads it afresh, so the
// year and the version are read again. OK (the default button), Esc and the close box close it.
class frmAbout : public QDialog {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 7335;  // twips
    static constexpr int kClientHeight = 5715;

    explicit frmAbout(QWidget* parent = nullptr);

    // Shows a freshly loaded box and returns when it has been closed.
    static void show_modal(QWidget* parent);

    void cmdOK_Click();

    QLabel* const imgIcon;
    QLabel* const lblTitle;
    QLabel* const lblVersion;
    QLabel* const Label1;
    QPushButton* const cmdOK;
    RichTextView* const txtCredits;

private:
    void Form_Load();
    void build_credits();
};

}  // namespace kes
