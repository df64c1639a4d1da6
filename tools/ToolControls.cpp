#include "tools/ToolControls.h"

#include "platform/KeyCodes.h"
#include "platform/Twips.h"

#include <QKeyEvent>
#include <QLayout>
#include <QWidget>

namespace kes {

int typed_char_of(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return 0;
    return typed_char(static_cast<const QKeyEvent*>(event));
}

bool is_copy_key(const QEvent* event) { return typed_char_of(event) == 3; }

void set_window_height(QWidget& window, int twips)
{
    if (QLayout* layout = window.layout()) layout->activate();
    window.resize(window.width(), twips_to_pixels(twips));
}

QFont courier_new()
{
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

}  // namespace kes
