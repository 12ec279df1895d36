#include "platform/linux/instance/InstanceHandOver.h"

#include <optional>
#include <utility>

bool InstanceHandOver::handedOver(ApplicationBus& bus, const QString& busName,
                                  ApplicationBus::ActionHandler onAction,
                                  ApplicationBus::SnoozeQuery snoozeEnd, std::ostream& out) {
    if (bus.claim(std::move(onAction), std::move(snoozeEnd)) != ApplicationBus::Claim::taken) {
        return false;
    }
    // A holder that does not answer leaves the call to its timeout: this start still ends.
    bool shown =
        ApplicationBus::send(busName, "show-trainer", std::nullopt) == ApplicationBus::Delivery::done;
    out << (shown ? "Rep-Break is already running: showing its trainer" : "Rep-Break is already running")
        << std::endl;
    return true;
}
