// Saves KWin's whole workspace as a PNG through its ScreenShot2 interface (the test compositor allows it to
// every caller with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1); for the end-to-end script.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QImage>
#include <QVariantMap>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kwin_screenshot out.png\n");
        return 2;
    }
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return 1;
    }
    auto call = QDBusMessage::createMethodCall("org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                               "org.kde.KWin.ScreenShot2", "CaptureWorkspace");
    call << QVariantMap{} << QVariant::fromValue(QDBusUnixFileDescriptor(pipeEnds[1]));
    QDBusReply<QVariantMap> reply = QDBusConnection::sessionBus().call(call);
    close(pipeEnds[1]);
    if (!reply.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(reply.error().message()));
        return 1;
    }
    const QVariantMap& results = reply.value();
    // The message still holds a copy of the write end: read the image's size, not up to the end.
    const qsizetype expected = static_cast<qsizetype>(results["stride"].toInt()) * results["height"].toInt();
    QByteArray pixels;
    char buffer[65536];
    for (ssize_t got; pixels.size() < expected && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        pixels.append(buffer, got);
    }
    QImage image(reinterpret_cast<const uchar*>(pixels.constData()), results["width"].toInt(),
                 results["height"].toInt(), results["stride"].toInt(),
                 static_cast<QImage::Format>(results["format"].toInt()));
    return !image.isNull() && pixels.size() >= image.sizeInBytes() && image.save(argv[1]) ? 0 : 1;
}
