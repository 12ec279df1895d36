#pragma once

#include <QString>

// Where the session bus is, read afresh for every connection. libdbus reads DBUS_SESSION_BUS_ADDRESS
// once per process and keeps the server GUID it names, which ties every later connection to that one
// daemon: a session bus restarted on the same socket has a new GUID and refuses the handshake.
namespace SessionBusAddress {

//! The address with every "guid=" key dropped, so any daemon listening there is accepted.
QString withoutServerGuid(const QString& address);
//! DBUS_SESSION_BUS_ADDRESS as it is now, without server GUIDs; empty when unset or empty.
QString current();

}  // namespace SessionBusAddress
