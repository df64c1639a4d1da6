#include "tools/ToolControls.h"

#include "platform/KeyCodes.h"

#include <QKeyEvent>

namespace kes {

int typed_char_of(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return 0;
    return typed_char(static_cast<const QKeyEvent*>(event));
}

bool is_copy_key(const QEvent* event) { return typed_char_of(event) == 3; }

QFont courier_new()
{
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

}  // namespace kes
