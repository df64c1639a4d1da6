// Build step: writes an opaque picture as a binary PPM ("P6", width, height, 255, then the rows of
// red, green and blue bytes). The program's first picture is kept in that raw form inside the
// program, so that starting it maps the pixels instead of inflating and unfiltering a PNG; the
// PNG stays the picture's editable source.
//
//   ppm_from_png <picture.png> <picture.ppm>

#include <QImage>
#include <QSaveFile>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ppm_from_png <picture.png> <picture.ppm>\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    QImage picture(source);
    if (picture.isNull()) {
        std::fprintf(stderr, "ppm_from_png: %s is no picture that can be read\n", argv[1]);
        return 1;
    }
    // A PPM has no transparency: a see-through pixel would come out in whatever colour it hides.
    if (picture.hasAlphaChannel()) {
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                if (qAlpha(row[x]) != 255) {
                    std::fprintf(stderr, "ppm_from_png: %s is not opaque at (%d, %d)\n", argv[1], x, y);
                    return 1;
                }
            }
        }
    }
    picture = picture.convertToFormat(QImage::Format_RGB888);

    QSaveFile out(target);  // a failed step leaves no half-written picture for the next build
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "ppm_from_png: cannot write %s\n", argv[2]);
        return 1;
    }
    out.write(QStringLiteral("P6\n%1 %2\n255\n").arg(picture.width()).arg(picture.height()).toLatin1());
    const qsizetype row_bytes = 3 * static_cast<qsizetype>(picture.width());
    for (int y = 0; y < picture.height(); ++y)
        out.write(reinterpret_cast<const char*>(picture.constScanLine(y)), row_bytes);
    if (!out.commit()) {
        std::fprintf(stderr, "ppm_from_png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
