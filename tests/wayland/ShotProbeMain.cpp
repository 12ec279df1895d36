// Reads screenshots for the end-to-end scripts, which find the panel this way:
//   shot_probe difference before.png after.png  prints "x y width height screen-width screen-height" of the
//                                                rectangle holding every pixel the two differ in
//   shot_probe pixel shot.png x y               prints the pixel's colour as #rrggbb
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
    std::fprintf(stderr, "usage: shot_probe difference before.png after.png | pixel shot.png x y\n");
    return 2;
}
