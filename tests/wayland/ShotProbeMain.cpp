// Reads screenshots for the end-to-end scripts, which find the panel this way:
//   shot_probe difference before.png after.png  prints "x y width height screen-width screen-height" of the
//                                                rectangle holding every pixel the two differ in
//   shot_probe pixel shot.png x y               prints the pixel's colour as #rrggbb
//   shot_probe detail shot.png x y width height prints how many of the rectangle's 2x2 blocks (from x,y)
//                                                are not of one colour: none where a picture of half the
//                                                resolution was enlarged, pixel by pixel, to fill it
#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QImage load(const char* path) {
    return QImage(QString::fromLocal8Bit(path)).convertToFormat(QImage::Format_RGB32);
}

int difference(const QImage& before, const QImage& after) {
    if (before.isNull() || after.isNull() || before.size() != after.size()) {
        std::fprintf(stderr, "two readable screenshots of one size are needed\n");
        return 1;
    }
    QRect changed;
    for (int y = 0; y < before.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < before.width(); ++x) {
            if (a[x] != b[x]) {
                changed |= QRect(x, y, 1, 1);
            }
        }
    }
    std::printf("%d %d %d %d %d %d\n", changed.x(), changed.y(), changed.width(), changed.height(),
                before.width(), before.height());
    return 0;
}

int detail(const QImage& shot, const QRect& area) {
    if (shot.isNull() || !shot.rect().contains(area)) {
        std::fprintf(stderr, "a readable screenshot holding the rectangle is needed\n");
        return 1;
    }
    int mixed = 0;
    for (int y = area.top(); y + 1 <= area.bottom(); y += 2) {
        for (int x = area.left(); x + 1 <= area.right(); x += 2) {
            QRgb corner = shot.pixel(x, y);
            if (shot.pixel(x + 1, y) != corner || shot.pixel(x, y + 1) != corner ||
                shot.pixel(x + 1, y + 1) != corner) {
                ++mixed;
            }
        }
    }
    std::printf("%d\n", mixed);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "difference") == 0) {
        return difference(load(argv[2]), load(argv[3]));
    }
    if (argc == 5 && std::strcmp(argv[1], "pixel") == 0) {
        QImage shot = load(argv[2]);
        QPoint at(std::atoi(argv[3]), std::atoi(argv[4]));
        if (!shot.valid(at)) {
            std::fprintf(stderr, "no such pixel\n");
            return 1;
        }
        std::printf("%s\n", qPrintable(QColor(shot.pixel(at)).name()));
        return 0;
    }
    if (argc == 7 && std::strcmp(argv[1], "detail") == 0) {
        return detail(load(argv[2]),
                      QRect(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])));
    }
    std::fprintf(
        stderr,
        "usage: shot_probe difference before.png after.png | pixel shot.png x y | detail shot.png x y "
        "width height\n");
    return 2;
}
