#pragma once

#include <optional>
#include <string>

#include "RepBreak/history/HistorySummary.h"

// The tray icon's tooltip: one line per part, each translated on its own where it is shown.
namespace TrayToolTip {

//! The snooze's end as shown, today's workouts once the history is read, and the agents' sessions that work;
//! the name alone without any.
std::string text(const std::optional<std::string>& snoozedUntil, const std::optional<HistorySummary>& history,
                 int working);

//! "1 agent working", "2 agents working".
std::string agentsWorking(int count);

}  // namespace TrayToolTip
