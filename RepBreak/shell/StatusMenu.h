#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/Menu.h"

// The status item's menu, built whole from the state it shows.
namespace StatusMenu {

inline constexpr int statusLineTag = 100;
inline constexpr std::array<int, 6> triggerDurations{15, 30, 45, 60, 90, 120};

//! `snoozedUntil` is the formatted end time while snoozed; `workoutTriggerDuration` is none without a
//! detector.
Menu build(const std::optional<std::string>& snoozedUntil, std::optional<double> workoutTriggerDuration);

}  // namespace StatusMenu
