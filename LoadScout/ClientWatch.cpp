#include "LoadScout/ClientWatch.h"

#include <algorithm>

ClientWatch::ClientWatch(sd_bus* bus, std::string sender, Listener& listener)
    : bus(bus), sender(std::move(sender)), listener(listener) {}

ClientWatch::~ClientWatch() {
    sd_bus_slot_unref(ownerQuery);
    sd_bus_slot_unref(departure);  // removes the match, without waiting for the bus
}

bool ClientWatch::isUniqueName(const std::string& name) {
    return name.size() > 1 && name.size() <= 255 && name.front() == ':' &&
           std::all_of(name.begin() + 1, name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '.';
           });
}

bool ClientWatch::start() {
    if (!isUniqueName(sender)) {
        return false;
    }
    // The match goes out first, so a client leaving after the bus answered the question is still seen
    // leaving.
    std::string rule =
        "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
        "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" +
        sender + "'";
    return sd_bus_add_match_async(bus, &departure, rule.c_str(), &ClientWatch::onOwnerChanged,
                                  &ClientWatch::onWatching, this) >= 0 &&
           sd_bus_call_method_async(bus, &ownerQuery, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "GetNameOwner", &ClientWatch::onOwner, this, "s",
                                    sender.c_str()) >= 0;
}

int ClientWatch::onOwnerChanged(sd_bus_message* signal, void* self, sd_bus_error*) {
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(signal, "sss", &name, &oldOwner, &newOwner) >= 0 && newOwner &&
        *newOwner == '\0') {
        auto* watch = static_cast<ClientWatch*>(self);
        watch->listener.clientLeft(watch->sender);
    }
    return 0;
}

int ClientWatch::onWatching(sd_bus_message* reply, void* self, sd_bus_error*) {
    // Refusing the one client, rather than giving up the whole connection as sd-bus does by default.
    if (sd_bus_message_is_method_error(reply, nullptr)) {
        auto* watch = static_cast<ClientWatch*>(self);
        watch->listener.clientRefused(watch->sender);
    }
    return 0;
}

int ClientWatch::onOwner(sd_bus_message* reply, void* self, sd_bus_error*) {
    // It left before its call was read. Any other failure leaves the client to its signal.
    if (sd_bus_message_is_method_error(reply, SD_BUS_ERROR_NAME_HAS_NO_OWNER)) {
        auto* watch = static_cast<ClientWatch*>(self);
        watch->listener.clientLeft(watch->sender);
    }
    return 0;
}
