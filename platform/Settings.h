#pragma once

#include <optional>
#include <string>

// The user's stored preferences, as texts; what they mean is up to the reader.
class Settings {
  public:
    virtual ~Settings() = default;
    virtual std::optional<std::string> value(const std::string& key) const = 0;
    //! Stored at once where the store can be written; otherwise kept until the process ends.
    virtual void setValue(const std::string& key, const std::string& text) = 0;
    //! False when values set now would not outlive the process (a read-only or broken store).
    virtual bool isWritable() const = 0;
    //! Where the values are kept, for messages.
    virtual std::string location() const = 0;
};
