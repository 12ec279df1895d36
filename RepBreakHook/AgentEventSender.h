#pragma once

#include <chrono>
#include <string>

#include "interface/AgentEvent.h"

// Hands one agent event to the running application on the session bus: a call that wants no answer and
// starts nothing, given up when the bus has not taken it within the time allowed (a bus that never
// answers our greeting holds no one).
class AgentEventSender {
  public:
    //! `busName`: the application's name, such as dev.repbreak.RepBreak; its object is the name as a path.
    explicit AgentEventSender(std::string busName);

    //! True once the call was written to the bus; false without a bus or when the time ran out.
    bool send(const AgentEvent& event, std::chrono::milliseconds allowed) const;

  private:
    std::string busName;
    std::string objectPath;
};
