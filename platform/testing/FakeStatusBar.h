#pragma once

#include <memory>
#include <vector>

#include "platform/StatusBar.h"
#include "platform/testing/FakeStatusItem.h"

// Hands out fake items and keeps a pointer to each for the test; withButton false plays a desktop
// without a tray.
class FakeStatusBar final : public StatusBar {
  public:
    std::unique_ptr<StatusItem> statusItem(double length) override {
        lengths.push_back(length);
        auto item = std::make_unique<FakeStatusItem>(withButton);
        items.push_back(item.get());
        return item;
    }
    FakeStatusItem& latest() { return *items.back(); }

    bool withButton = true;
    std::vector<double> lengths;
    std::vector<FakeStatusItem*> items;
};
