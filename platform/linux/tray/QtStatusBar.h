#pragma once

#include <memory>

#include "platform/StatusBar.h"
#include "platform/linux/tray/QtStatusItem.h"

class QtStatusBar final : public StatusBar {
  public:
    explicit QtStatusBar(QtStatusItem::IconForSymbol iconForSymbol)
        : iconForSymbol(std::move(iconForSymbol)) {}

    //! The length has no meaning in a system tray; the icon takes what the tray gives it.
    std::unique_ptr<StatusItem> statusItem(double) override {
        return std::make_unique<QtStatusItem>(iconForSymbol, onMiddleClick);
    }
    //! What a middle click on items made from now on does.
    void setMiddleClickAction(std::function<void()> action) { onMiddleClick = std::move(action); }

  private:
    QtStatusItem::IconForSymbol iconForSymbol;
    std::function<void()> onMiddleClick;
};
