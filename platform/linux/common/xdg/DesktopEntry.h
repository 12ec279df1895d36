#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/common/xdg/MessagesLocale.h"

// The keys of a desktop entry's [Desktop Entry] group that name an application and tie it to windows.
struct DesktopEntry {
    //! No application's name comes near it; a longer one is a hostile file's.
    static constexpr std::size_t longestName = 128;

    std::string type;
    std::optional<std::string> name;
    //! Localized names by locale key ("de", "de_DE", "sr@latin").
    std::map<std::string, std::string, std::less<>> localizedNames;
    std::optional<std::string> startupWMClass;
    bool hidden = false;
    bool noDisplay = false;

    //! Reads the entry from a file's bytes, whatever they hold; none when there is no [Desktop Entry]
    //! group. Values are unescaped; names that are not UTF-8, hold control characters (SafeText) or are
    //! longer than longestName code points are left out.
    static std::optional<DesktopEntry> parse(std::string_view bytes);

    //! The best localized Name for the locale, else Name; none without a Name.
    std::optional<std::string> localizedName(const MessagesLocale& locale) const;
};
