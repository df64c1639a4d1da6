#pragma once

#include <QImage>
#include <QString>

namespace kes {

// The system clipboard: plain text, and pictures. Windows reach it only through clipboard(), so tests can
// install ClipboardFake and never touch the desktop's clipboard.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // The plain text on the clipboard; the empty text when it holds none.
    virtual QString text() = 0;
    virtual void set_text(const QString& text) = 0;
    virtual void set_image(const QImage& image) = 0;
    virtual void clear() = 0;
};

// The installed clipboard (the desktop's unless a test installed another). set_clipboard(nullptr)
// restores the desktop's; the caller keeps ownership of what it installs.
Clipboard& clipboard();
void set_clipboard(Clipboard* replacement);

}  // namespace kes
