#pragma once

#include <optional>
#include <string>

#include "platform/FrontmostApplication.h"

// The desktop as a whole: which application is in front, and opening documents.
class Workspace {
  public:
    virtual ~Workspace() = default;
    //! The name the user knows the frontmost application by; none when nothing is in front or it has no
    //! name. Called twice a second on the main thread, so it must answer quickly.
    virtual std::optional<std::string> frontmostApplicationName() = 0;
    //! The frontmost application with every name it is known by, told apart from no application in
    //! front at all. As quick as frontmostApplicationName(); a desktop that cannot tell the two apart
    //! keeps this default, which calls a missing name unnamed.
    virtual FrontmostApplication frontmostApplication() {
        auto name = frontmostApplicationName();
        return name ? FrontmostApplication::application(std::move(*name)) : FrontmostApplication::unnamed();
    }
    //! Opens the URL with the user's preferred handler; false when nothing could be launched.
    virtual bool openURL(const std::string& url) = 0;
};
