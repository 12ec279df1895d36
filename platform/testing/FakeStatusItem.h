/*
 * Stores what the application sets on its status item, and lets a test act as the user. setMenu()
 * replaces the whole menu, setItemTitle() edits the installed one in place, and find() and
 * statusLine() read it back. choose() passes a found item to the action handler, so it needs both
 * a menu and a handler to succeed.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/StatusItem.h"

// A status item whose menu the test reads and whose items the test chooses.
class FakeStatusItem final : public StatusItem {
  public:
    explicit FakeStatusItem(bool withButton) : withButton(withButton) {}

    bool hasButton() const override { return withButton; }
    void setImage(const std::string& symbolName, const std::string& accessibilityDescription) override {
        imageSymbol = symbolName;
        imageDescription = accessibilityDescription;
    }
    void setToolTip(const std::string& text) override { toolTip = text; }
    void setMenu(Menu newMenu) override {
        installed = std::move(newMenu);
        ++menusInstalled;
    }
    const Menu* menu() const override { return installed ? &*installed : nullptr; }
    void setItemTitle(int tag, const std::string& title) override {
        // Without a menu or a matching tag the title is dropped. menusInstalled stays as it is, so
        // a test can tell a retitle from a rebuilt menu.
        if (installed) {
            if (MenuItem* item = installed->itemWithTag(tag)) {
                item->title = title;
            }
        }
    }
    void setActionHandler(ActionHandler handler) override { onAction = std::move(handler); }

    //! Chooses the item the way the user would; false when no item has that title or it is disabled.
    bool choose(const std::string& title) {
        const MenuItem* item = installed ? find(installed->items, title) : nullptr;
        if (!item || !item->isEnabled() || !onAction) {
            return false;
        }
        // Copied because the handler may install a new menu, which could destroy the item behind
        // the pointer.
        MenuItem chosen = *item;
        onAction(chosen);
        return true;
    }
    // Searches depth first, an item's submenu before the next item, so the first of two equal
    // titles wins even if it is disabled.
    const MenuItem* find(const std::vector<MenuItem>& items, const std::string& title) const {
        for (auto& item : items) {
            if (!item.isSeparator && item.title == title) {
                return &item;
            }
            if (const MenuItem* inner = find(item.submenu, title)) {
                return inner;
            }
        }
        return nullptr;
    }
    //! The status line's title, or none without a menu.
    std::optional<std::string> statusLine(int tag = 100) const {
        const MenuItem* item = installed ? installed->itemWithTag(tag) : nullptr;
        return item ? std::optional(item->title) : std::nullopt;
    }

    bool withButton;
    std::optional<std::string> imageSymbol;
    std::optional<std::string> imageDescription;
    std::optional<std::string> toolTip;
    std::optional<Menu> installed;
    int menusInstalled = 0;
    ActionHandler onAction;
};
