#pragma once

#include <vector>

#include "platform/MenuItem.h"

// A whole menu, built at once and replaced as a whole.
struct Menu {
    std::vector<MenuItem> items;

    //! The first top-level item with the tag; null when there is none.
    MenuItem* itemWithTag(int tag) {
        for (auto& item : items) {
            if (!item.isSeparator && item.tag == tag) {
                return &item;
            }
        }
        return nullptr;
    }
    const MenuItem* itemWithTag(int tag) const { return const_cast<Menu*>(this)->itemWithTag(tag); }
};
