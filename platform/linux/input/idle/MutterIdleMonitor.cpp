/*
 * Feeds IdleInputMonitors from Mutter's watches over D-Bus. The constructor subscribes to
 * WatchFired before it adds the idle watch, and each idle report arms a one-shot active watch
 * whose firing calls resumed(). The two watch ids are the shared state: fired() compares signals
 * with them, and 0 stands for no watch.
 */
#include "platform/linux/input/idle/MutterIdleMonitor.h"

#include <QDBusMessage>
#include <QDBusReply>

namespace {

constexpr const char* path = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* interfaceName = "org.gnome.Mutter.IdleMonitor";
constexpr int callTimeoutMs = 2000;

}  // namespace

MutterIdleMonitor::MutterIdleMonitor(QDBusConnection bus, IdleInputMonitors& monitors)
    : bus(bus), monitors(monitors), watcher(service, bus, QDBusServiceWatcher::WatchForUnregistration) {
    // The ids die with the service that gave them out; once they are 0, the destructor sends no
    // RemoveWatch for them.
    connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        idleWatch = activeWatch = 0;
        this->monitors.stop();
    });
    bus.connect(service, path, interfaceName, "WatchFired", this, SLOT(fired(uint)));
    idleWatch =
        addWatch("AddIdleWatch", {QVariant::fromValue<qulonglong>(IdleInputMonitors::idleTimeout.count())});
    if (idleWatch == 0) {
        return;
    }
    // A watch added while the user is idle fires only after the next input and silence.
    auto call = QDBusMessage::createMethodCall(service, path, interfaceName, "GetIdletime");
    QDBusReply<qulonglong> idle = bus.call(call, QDBus::Block, callTimeoutMs);
    // With 400 ms of silence already behind us no signal would report it, so the idle state is
    // entered by hand.
    if (idle.isValid() && idle.value() >= static_cast<qulonglong>(IdleInputMonitors::idleTimeout.count())) {
        monitors.idled();
        armUserActive();
    }
}

MutterIdleMonitor::~MutterIdleMonitor() {
    for (std::uint32_t id : {idleWatch, activeWatch}) {
        if (id != 0) {
            auto call = QDBusMessage::createMethodCall(service, path, interfaceName, "RemoveWatch");
            call << id;
            bus.call(call, QDBus::NoBlock);
        }
    }
}

std::uint32_t MutterIdleMonitor::addWatch(const char* method, const QList<QVariant>& arguments) {
    auto call = QDBusMessage::createMethodCall(service, path, interfaceName, method);
    call.setArguments(arguments);
    // Blocks for up to two seconds; an error or a timeout becomes 0, the id for no watch.
    QDBusReply<uint> id = bus.call(call, QDBus::Block, callTimeoutMs);
    return id.isValid() ? id.value() : 0;
}

void MutterIdleMonitor::armUserActive() {
    activeWatch = addWatch("AddUserActiveWatch", {});
}

void MutterIdleMonitor::fired(uint id) {
    // A watch that is not armed holds 0, so this id would match it below.
    if (id == 0) {
        return;
    }
    if (id == idleWatch) {
        monitors.idled();
        armUserActive();
    } else if (id == activeWatch) {
        activeWatch = 0;
        monitors.resumed();
    }
}
