#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Workspace.h"

// The frontmost application is whatever the test says; opened URLs are recorded.
class FakeWorkspace final : public Workspace {
  public:
    std::optional<std::string> frontmostApplicationName() override {
        ++lookups;
        return nothingInFront ? std::nullopt : frontmost;
    }
    FrontmostApplication frontmostApplication() override {
        ++lookups;
        if (nothingInFront) {
            return FrontmostApplication::none();
        }
        return frontmost ? FrontmostApplication::application(*frontmost, untranslatedName)
                         : FrontmostApplication::unnamed();
    }
    bool openURL(const std::string& url) override {
        openedURLs.push_back(url);
        return openSucceeds;
    }

    //! The shown name; none stands for a window that cannot be named.
    std::optional<std::string> frontmost;
    std::optional<std::string> untranslatedName;
    //! No application in front at all; outranks `frontmost`.
    bool nothingInFront = false;
    bool openSucceeds = true;
    std::vector<std::string> openedURLs;
    int lookups = 0;
};
