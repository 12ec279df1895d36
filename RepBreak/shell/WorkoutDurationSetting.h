#pragma once

#include <optional>
#include <string>

#include "platform/Settings.h"

// The stored trigger duration behind the settings window's slider, under "workoutDuration". Whatever is
// stored, readers only ever see a usable number of seconds.
class WorkoutDurationSetting {
  public:
    static constexpr const char* key = "workoutDuration";
    static constexpr double defaultValue = 30.0;
    static constexpr double minimum = 15.0;
    static constexpr double maximum = 120.0;
    static constexpr double step = 15.0;

    explicit WorkoutDurationSetting(Settings& settings) : settings(settings) {}

    //! The stored value made usable: 30 when absent or not a number, the nearest bound when out of range.
    double value() const { return sanitized(settings.value(key)); }
    //! Stores the value, brought into range first.
    void setValue(double seconds);
    //! False when a value set now lasts only until the process ends.
    bool isSaved() const { return settings.isWritable(); }
    std::string location() const { return settings.location(); }

    static double sanitized(const std::optional<std::string>& stored);
    //! 30 for NaN, the nearest bound outside the range, else the value.
    static double usable(double seconds);

  private:
    Settings& settings;
};
