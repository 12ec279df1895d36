/*
 * Forwards a Qt slot call to the stored function, skipping an empty one.
 */
#include "platform/linux/dbus/DBusSignalRelay.h"

void DBusSignalRelay::relay() {
    if (action) {
        action();
    }
}
