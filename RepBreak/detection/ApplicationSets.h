#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.h"
#include "platform/Settings.h"

// The names of the applications the detector watches, in three sets: AI desktop applications, IDEs and
// terminals in which Claude's command-line tool may run. The user may replace each set in the settings,
// as names separated by commas under the key of the set's name.
struct ApplicationSets {
    static constexpr std::size_t longestName = 128;
    static constexpr std::size_t mostNames = 200;

    std::vector<std::string> targetApps;
    std::vector<std::string> ideApps;
    std::vector<std::string> terminalApps;

    //! The desktop applications, IDEs and terminals people use on macOS and on Linux.
    static ApplicationSets defaults();
    //! The defaults, with each set whose key is stored replaced by the stored names; a value that is not
    //! such a list keeps that set's defaults, with one line on the console.
    static ApplicationSets fromSettings(const Settings& settings, Console& console);
    //! The names of a stored value: trimmed, empty ones left out; none when the value is not a list of
    //! at most mostNames names of one line each, at most longestName characters long.
    static std::optional<std::vector<std::string>> parse(std::string_view stored);
};
