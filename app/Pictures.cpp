#include "app/Pictures.h"

#include <QApplication>
#include <QHash>
#include <QPushButton>

#include <utility>

// Resources of a static library are registered by hand, outside any namespace.
static void register_pictures() { Q_INIT_RESOURCE(kestrane); }

namespace kes {

namespace {

// Made pictures by name, held from the first one made until the application goes (while it can
// still take them back). Held through a plain pointer: a static hash could be gone before the
// application, in whatever order the program's statics end.
template <typename Key>
QHash<Key, QIcon>*& held_pictures()
{
    static QHash<Key, QIcon>* pictures = nullptr;
    return pictures;
}

template <typename Key>
QHash<Key, QIcon>& made_pictures()
{
    QHash<Key, QIcon>*& pictures = held_pictures<Key>();
    if (!pictures) {
        pictures = new QHash<Key, QIcon>;
        qAddPostRoutine([] { delete std::exchange(held_pictures<Key>(), nullptr); });
    }
    return *pictures;
}

}  // namespace

QString program_picture_path(const QString& name, QLatin1StringView suffix)
{
    static const bool registered = (register_pictures(), true);
    (void)registered;
    return QStringLiteral(":/kestrane/%1.%2").arg(name, suffix);
}

QIcon program_picture(const QString& name)
{
    QHash<QString, QIcon>& pictures = made_pictures<QString>();
    const auto found = pictures.constFind(name);
    if (found != pictures.constEnd()) return found.value();
    return pictures.insert(name, QIcon(program_picture_path(name))).value();
}

QIcon standard_picture(QStyle::StandardPixmap picture)
{
    QHash<int, QIcon>& pictures = made_pictures<int>();
    const auto found = pictures.constFind(picture);
    if (found != pictures.constEnd()) return found.value();
    return pictures.insert(picture, QApplication::style()->standardIcon(picture)).value();
}

QPushButton* picture_button(QStyle::StandardPixmap picture, const QString& tip)
{
    auto* button = new QPushButton;
    button->setIcon(standard_picture(picture));
    button->setToolTip(tip);
    return button;
}

}  // namespace kes
