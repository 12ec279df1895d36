#pragma once

#include <memory>

#include "platform/StatusItem.h"

// The desktop's status area.
class StatusBar {
  public:
    //! The item's width adapts to what it shows.
    static constexpr double variableLength = -1;

    virtual ~StatusBar() = default;
    virtual std::unique_ptr<StatusItem> statusItem(double length) = 0;
};
