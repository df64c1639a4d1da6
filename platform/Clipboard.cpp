#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kes {

namespace {

class QtClipboard : public Clipboard {
public:
    QString text() override { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); }
    void set_text(const QString& text) override { QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard); }
    void set_image(const QImage& image) override { QGuiApplication::clipboard()->setImage(image, QClipboard::Clipboard); }
    void clear() override { QGuiApplication::clipboard()->clear(QClipboard::Clipboard); }
};

Clipboard* installed = nullptr;

}  // namespace

Clipboard& clipboard()
{
    static QtClipboard qt_clipboard;
    return installed ? *installed : qt_clipboard;
}

void set_clipboard(Clipboard* replacement) { installed = replacement; }

}  // namespace kes
