#pragma once

#include <optional>
#include <string>

#include "platform/Console.h"

class AppDelegate;

// The actions other processes may ask the running instance for (the command line, a launcher), by name.
namespace RemoteActions {

//! Runs the named action and logs it; why it is refused, if it is: an unknown one, minutes for an action
//! without, or snooze's minutes missing or out of range.
std::optional<std::string> run(AppDelegate& delegate, Console& console, const std::string& name,
                               std::optional<int> minutes);

}  // namespace RemoteActions
