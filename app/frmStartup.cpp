#include "app/frmStartup.h"

#include "app/basMain_Kes.h"
#include "app/frmMDIKestrane.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace kes {

frmStartup::frmStartup(QWidget* main_window)
    : QWidget(main_window, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Picture1(new QLabel(this)),
      lblMain(new QLabel(this)),
      tmrStartup(new QTimer(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Never the active window, so that no box takes the splash as its parent.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Any box or dialog the program shows closes the splash, which would otherwise stay on top
    // of it and leave the program looking frozen.
    qApp->installEventFilter(this);
    Picture1->setPixmap(frmMDIKestrane::product_picture());
    Picture1->installEventFilter(this);
    // The caption lies over the picture; clicks go through it to the picture.
    lblMain->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont caption_font(QStringLiteral("Times New Roman"), 26, QFont::Bold);
    lblMain->setFont(caption_font);
    // Its colour in its palette: a style sheet would give the label a style of its own, made at
    // every start for one colour.
    QPalette caption_colours = lblMain->palette();
    caption_colours.setColor(QPalette::WindowText, QColor(0xf4, 0xf1, 0xe4));
    lblMain->setPalette(caption_colours);
    tmrStartup->setSingleShot(true);
    tmrStartup->setInterval(kDisplayMilliseconds);
    connect(tmrStartup, &QTimer::timeout, this, &frmStartup::tmrStartup_Timer);
    Form_Load(main_window);
}

void frmStartup::Form_Load(QWidget* main_window)
{
    Picture1->adjustSize();
    setFixedSize(Picture1->size());
    if (main_window) main_window->setWindowTitle(program_caption());
    lblMain->setText(program_caption());
    lblMain->adjustSize();
    lblMain->move(twips_to_pixels(360), twips_to_pixels(300));
    Picture1->update();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    tmrStartup->start();
}

void frmStartup::Picture1_Click() { close(); }

void frmStartup::Picture1_DblClick() { close(); }

void frmStartup::tmrStartup_Timer() { close(); }

bool frmStartup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched != this) {
        const auto* shown = qobject_cast<QWidget*>(watched);
        if (shown && shown->isWindow() && (shown->windowType() == Qt::Dialog || shown->windowType() == Qt::Sheet)) {
            qApp->removeEventFilter(this);
            close();
            return QWidget::eventFilter(watched, event);
        }
    }
    if (watched == Picture1) {
        if (event->type() == QEvent::MouseButtonRelease) Picture1_Click();
        if (event->type() == QEvent::MouseButtonDblClick) Picture1_DblClick();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kes
