#include "app/Pictures.h"

#include <QApplication>
#include <QHash>
#include <QPushButton>
#include <QResource>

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

QPixmap program_pixmap(const QString& name, QLatin1StringView suffix)
{
    const QString path = program_picture_path(name, suffix);
    const QResource resource(path);
    // The pixels of a binary PPM stored uncompressed are taken from where they lie, and converted
    // once to the screen's format: drawn from their own format at every paint, they went to Qt's
    // pool of threads, which it first had to start.
    if (resource.compressionAlgorithm() == QResource::NoCompression) {
        const QImage pixels = binary_ppm_view(QByteArrayView(resource.data(), resource.size()));
        if (!pixels.isNull()) return QPixmap::fromImage(pixels);
    }
    return QPixmap(path);
}

QImage binary_ppm_view(QByteArrayView bytes)
{
    // "P6", then the width, the height and the largest value, each after white space, and one
    // white space character before the pixels.
    constexpr qsizetype kLargestSide = 65535;
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    qsizetype at = 2;
    const auto number = [&](qsizetype largest) -> qsizetype {  // -1 for none, or for one too large
        const qsizetype blanks = at;
        while (at < bytes.size() && blank(bytes[at])) ++at;
        const qsizetype digits = at;
        qsizetype value = 0;
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && value <= largest)
            value = value * 10 + (bytes[at++] - '0');
        return digits > blanks && at > digits && value <= largest ? value : -1;
    };
    if (!bytes.startsWith("P6")) return {};
    const qsizetype width = number(kLargestSide);
    const qsizetype height = number(kLargestSide);
    const qsizetype largest_value = number(255);
    if (width <= 0 || height <= 0 || largest_value != 255 || at >= bytes.size() || !blank(bytes[at])) return {};
    ++at;
    if (bytes.size() - at < width * height * 3) return {};
    return QImage(reinterpret_cast<const uchar*>(bytes.data() + at), static_cast<int>(width),
                  static_cast<int>(height), width * 3, QImage::Format_RGB888);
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
