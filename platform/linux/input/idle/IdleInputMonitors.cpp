/*
 * Turns reports of idleness and activity into key events. While input counts as active, a
 * repeating 200 ms timer delivers keyDown through the registry; idled() stops it and sends one
 * keyUp, and resumed() starts it again.
 */
#include "platform/linux/input/idle/IdleInputMonitors.h"

IdleInputMonitors::IdleInputMonitors() {
    beat.setInterval(heartbeat);
    QObject::connect(&beat, &QTimer::timeout, &beat, [this] { registry.deliver(EventMask::keyDown); });
    // A new source knows nothing yet: count the user as active until it reports idleness.
    beat.start();
}

void IdleInputMonitors::idled() {
    if (stopped) {
        return;
    }
    beat.stop();
    registry.deliver(EventMask::keyUp);
}

void IdleInputMonitors::resumed() {
    if (stopped) {
        return;
    }
    // Sent at once, because the restarted timer first fires a full 200 ms later.
    registry.deliver(EventMask::keyDown);
    beat.start();
}

void IdleInputMonitors::stop() {
    stopped = true;
    beat.stop();
}

std::optional<InputMonitors::Handle> IdleInputMonitors::addGlobalMonitor(std::uint64_t mask,
                                                                         Handler handler) {
    return registry.add(mask, std::move(handler));
}

void IdleInputMonitors::removeMonitor(Handle handle) {
    registry.remove(handle);
}
