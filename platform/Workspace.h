#pragma once

#include <optional>
#include <string>

// The desktop as a whole: which application is in front, and opening documents.
class Workspace {
  public:
    virtual ~Workspace() = default;
    //! The name the user knows the frontmost application by; none when nothing is in front or it has no
    //! name. Called twice a second on the main thread, so it must answer quickly.
    virtual std::optional<std::string> frontmostApplicationName() = 0;
    //! Opens the URL with the user's preferred handler; false when nothing could be launched.
    virtual bool openURL(const std::string& url) = 0;
};
