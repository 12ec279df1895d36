#pragma once

#include <optional>
#include <string>

// The user's stored preferences, as texts; what they mean is up to the reader.
class Settings {
  public:
    virtual ~Settings() = default;
    virtual std::optional<std::string> value(const std::string& key) const = 0;
    //! Stored at once.
    virtual void setValue(const std::string& key, const std::string& text) = 0;
};
