#pragma once

#include <optional>

#include "base/Time.h"
#include "platform/Settings.h"

// The end of the current snooze, kept in the settings so that a restart within the snooze keeps it.
class SnoozeStore {
  public:
    static constexpr const char* key = "snoozeUntil";

    explicit SnoozeStore(Settings& settings) : settings(settings) {}

    void save(Instant end);
    void clear();
    //! The stored end when it is still ahead of now; an end that passed, or unreadable text, is cleared.
    std::optional<Instant> pending(Instant now);

  private:
    Settings& settings;
};
