#include "app/frmMsg.h"

#include "app/basReport.h"
#include "platform/RichTextView.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace kes {

MsgLayout msg_layout(int client_width, int client_height)
{
    MsgLayout layout;
    layout.box_width = client_width;
    layout.box_height = client_height - frmMsg::kOkHeight - 100;
    if (layout.box_height <= 0)
        layout.box_height = 10;
    layout.ok_top = layout.box_height + 50;
    layout.ok_left = static_cast<int>(std::nearbyint((client_width - frmMsg::kOkWidth) / 2.0));
    if (layout.ok_left <= 0)
        layout.ok_left = 10;
    return layout;
}

frmMsg& frmMsg::instance()
{
    static frmMsg* the_window = new frmMsg;  // top-level, lives for the whole run
    return *the_window;
}

frmMsg::frmMsg() : QDialog(nullptr), txtMsg(new RichTextView(this)), cmdOK(new QPushButton(tr("OK"), this))
{
    setAttribute(Qt::WA_QuitOnClose, false);  // an open message never keeps the program running
    cmdOK->setDefault(true);
    cmdOK->resize(twips_to_pixels(kOkWidth), twips_to_pixels(kOkHeight));
    connect(cmdOK, &QPushButton::clicked, this, &frmMsg::cmdOK_Click);
    setTabOrder(cmdOK, txtMsg);
}

void frmMsg::Form_Load()
{
    setWindowTitle(QStringLiteral("Msg"));
    resize(twips_to_pixels(kClientWidth), twips_to_pixels(kClientHeight));
    loaded_ = true;
}

void frmMsg::display_msg(const QString& rtf_body, const QString& caption, bool modal)
{
    if (!loaded_)
        Form_Load();
    setWindowTitle(caption);
    txtMsg->set_rtf(rtf_document(rtf_body));
    widen_for_longest_line();
    if (modal) {
        if (isVisible())
            hide();  // modality takes effect only when the window is shown again
        cmdOK->setFocus();
        exec();
        return;
    }
    show();
    raise();
    activateWindow();
    cmdOK->setFocus();
}

void frmMsg::widen_for_longest_line()
{
    // The lines do not wrap: a warning longer than the design width would be cut at the right
    // edge. The window opens wide enough for its longest line, and never wider than the screen.
    if (txtMsg->shows_lines()) return;  // a text too large to lay out scrolls instead
    const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, txtMsg);
    const int needed = static_cast<int>(std::ceil(txtMsg->document()->idealWidth())) + 2 * txtMsg->frameWidth() +
                       scroll_bar;
    int width = std::max(this->width(), needed);
    QScreen* shown_on = screen();
    if (const QWidget* active = QApplication::activeWindow(); active && active != this) shown_on = active->screen();
    if (shown_on) {
        const QRect room = shown_on->availableGeometry();
        const int frame = frameGeometry().width() - geometry().width();
        width = std::min(width, room.width() - std::max(frame, 0));
        if (width > this->width()) {
            resize(width, height());
            // Within the screen: a widened window that would reach past its right edge moves left.
            const QRect placed = frameGeometry();
            if (isVisible() && placed.right() > room.right())
                move(std::max(room.left(), x() - (placed.right() - room.right())), y());
        }
    }
}

void frmMsg::cmdOK_Click()
{
    txtMsg->set_rtf(QString());
    loaded_ = false;
    done(QDialog::Accepted);
}

void frmMsg::reject()
{
    cmdOK_Click();  // OK is the cancel button too
}

void frmMsg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void frmMsg::Form_Resize()
{
    const MsgLayout layout = msg_layout(pixels_to_twips(width()), pixels_to_twips(height()));
    txtMsg->setGeometry(0, 0, twips_to_pixels(layout.box_width), twips_to_pixels(layout.box_height));
    cmdOK->move(twips_to_pixels(layout.ok_left), twips_to_pixels(layout.ok_top));
}

}  // namespace kes
