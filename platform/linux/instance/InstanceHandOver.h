#pragma once

#include <QString>
#include <ostream>

#include "platform/linux/instance/ApplicationBus.h"

// One running instance a session: a start takes the application's bus name and serves its actions there;
// a start that finds the name taken asks its holder to show the trainer, says so, and is to end.
class InstanceHandOver {
  public:
    //! True when another process holds `busName`: it was asked to show its trainer and `out` has a line
    //! that says whether it did. False when this process took the name for the handlers, or there is no
    //! session bus to take it on.
    static bool handedOver(ApplicationBus& bus, const QString& busName,
                           ApplicationBus::ActionHandler onAction, ApplicationBus::SnoozeQuery snoozeEnd,
                           std::ostream& out);
};
