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
        return frontmost;
    }
    bool openURL(const std::string& url) override {
        openedURLs.push_back(url);
        return openSucceeds;
    }

    std::optional<std::string> frontmost;
    bool openSucceeds = true;
    std::vector<std::string> openedURLs;
    int lookups = 0;
};
