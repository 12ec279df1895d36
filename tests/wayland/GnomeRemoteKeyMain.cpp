// Types keys into the GNOME session on $DBUS_SESSION_BUS_ADDRESS through a Mutter RemoteDesktop session,
// which lives as long as this process's bus connection; for the end-to-end script. Arguments: key codes.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <linux/input-event-codes.h>

namespace {

// Serves as bus name and also as the interface of the manager object that creates sessions.
const char* service = "org.gnome.Mutter.RemoteDesktop";
const char* sessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";

// Blocks until the answer is in, which keeps key events in order. An error reply or a timeout
// gives false.
bool call(QDBusConnection& bus, const QString& path, const char* method,
          const QList<QVariant>& arguments = {}) {
    auto message = QDBusMessage::createMethodCall(service, path, sessionInterface, method);
    message.setArguments(arguments);
    return bus.call(message).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto create =
        QDBusMessage::createMethodCall(service, "/org/gnome/Mutter/RemoteDesktop", service, "CreateSession");
    QDBusReply<QDBusObjectPath> session = bus.call(create);
    if (!session.isValid() || !call(bus, session.value().path(), "Start")) {
        std::fprintf(stderr, "no RemoteDesktop session\n");
        return 1;
    }
    // The first keys of a new session are lost while Mutter sets up its virtual keyboard and the focused
    // client takes the keymap (measured: the first two of "echo hello", one still after a 0.5 s pause):
    // a Shift pressed and released, then a pause.
    for (bool pressed : {true, false}) {
        call(bus, session.value().path(), "NotifyKeyboardKeycode",
             {static_cast<uint>(KEY_LEFTSHIFT), pressed});
    }
    QThread::msleep(600);
    for (int i = 1; i < argc; ++i) {
        auto key = static_cast<uint>(std::atoi(argv[i]));
        for (bool pressed : {true, false}) {
            if (!call(bus, session.value().path(), "NotifyKeyboardKeycode", {key, pressed})) {
                std::fprintf(stderr, "the key was refused\n");
                return 1;
            }
        }
    }
    call(bus, session.value().path(), "Stop");
    return 0;
}
