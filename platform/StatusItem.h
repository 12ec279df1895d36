#pragma once

#include <functional>
#include <string>

#include "platform/Menu.h"
#include "platform/MenuItem.h"

// The application's icon in the desktop's status area, with its menu.
class StatusItem {
  public:
    using ActionHandler = std::function<void(const MenuItem& chosen)>;

    virtual ~StatusItem() = default;
    //! False when the desktop has nowhere to show the item: nothing can be shown or chosen then.
    virtual bool hasButton() const = 0;
    //! Shows the named symbol as the icon; the description is what assistive technology reads.
    virtual void setImage(const std::string& symbolName, const std::string& accessibilityDescription) = 0;
    //! What the item says when the pointer rests on it.
    virtual void setToolTip(const std::string& text) = 0;
    //! Installs the menu, dropping the previous one.
    virtual void setMenu(Menu menu) = 0;
    //! The installed menu; null before the first setMenu().
    virtual const Menu* menu() const = 0;
    //! Retitles the installed menu's item with the tag in place.
    virtual void setItemTitle(int tag, const std::string& title) = 0;
    //! Called on the main thread with the item the user chose.
    virtual void setActionHandler(ActionHandler handler) = 0;
};
