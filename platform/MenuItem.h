#pragma once

#include <string>
#include <vector>

// One entry of a menu as plain data; the tray renders it. An item with a submenu opens it instead of
// running an action.
struct MenuItem {
    std::string title;
    //! The menu owner's code for what the item does when chosen; 0 for nothing.
    int action = 0;
    //! A lower-case letter used with the platform's command modifier; empty for none.
    std::string keyEquivalent;
    int tag = 0;
    bool isSeparator = false;
    bool isExplicitlyDisabled = false;
    bool isChecked = false;
    std::vector<MenuItem> submenu;

    static MenuItem separator() {
        MenuItem item;
        item.isSeparator = true;
        return item;
    }
    bool hasSubmenu() const { return !submenu.empty(); }
    bool hasAction() const { return action != 0; }
    //! Items without an action show disabled, except those that open a submenu.
    bool isEnabled() const { return !isSeparator && !isExplicitlyDisabled && (hasAction() || hasSubmenu()); }
};
