#pragma once

#include <QDialog>
#include <QString>

class QPushButton;

namespace kes {

class RichTextView;

// Measures of the message window's layout, in twips of the client area.
struct MsgLayout {
    int box_width = 0;
    int box_height = 0;
    int ok_left = 0;
    int ok_top = 0;
};

// Where the box and the OK button go for a client area of the given size (twips).
MsgLayout msg_layout(int client_width, int client_height);

// The message window: a short rich-text document (in practice a problem's variable analysis)
// with an OK button, a top-level window of its own beside the main window. One instance;
// closing it unloads it (the text is discarded) and the next display_msg loads it afresh.
class frmMsg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kOkWidth = 972;  // twips
    static constexpr int kOkHeight = 492;
    static constexpr int kClientWidth = 4995;  // when first shown
    static constexpr int kClientHeight = 3525;

    // The one instance.
    static frmMsg& instance();

    // Shows header + rtf_body + closing under `caption`; modal waits until the window closes.
    // A call while the window is open replaces its caption and text and brings it forward.
    void display_msg(const QString& rtf_body, const QString& caption, bool modal);

    // OK, Esc, Enter on the button and the close box all come here.
    void cmdOK_Click();

    RichTextView* const txtMsg;
    QPushButton* const cmdOK;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    frmMsg();
    void Form_Load();
    void Form_Resize();
    void widen_for_longest_line();

    bool loaded_ = false;
};

}  // namespace kes
