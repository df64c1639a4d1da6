#include "platform/ClipboardFake.h"

namespace kes {

ClipboardFake::ClipboardFake() : previous_(&clipboard()) { set_clipboard(this); }

ClipboardFake::~ClipboardFake() { set_clipboard(previous_); }

QString ClipboardFake::text() { return contents; }

void ClipboardFake::set_text(const QString& text) { contents = text; }

void ClipboardFake::set_image(const QImage& picture) { image = picture; }

void ClipboardFake::clear()
{
    contents.clear();
    image = QImage();
    ++clears;
}

}  // namespace kes
