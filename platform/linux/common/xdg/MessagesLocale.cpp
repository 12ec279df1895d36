/*
 * Turns a locale name into the list of keys under which a translation may stand, most specific
 * first. fromEnvironment() picks the value and parse() takes it apart; an empty list means
 * untranslated text.
 */
#include "platform/linux/common/xdg/MessagesLocale.h"

MessagesLocale MessagesLocale::parse(std::string_view text) {
    MessagesLocale locale;
    std::string_view modifier;
    // The modifier comes after the encoding, so it is cut off first; cutting at the dot first
    // would lose it. "sr_RS.UTF-8@latin" gives sr_RS@latin, sr_RS, sr@latin, sr.
    if (auto at = text.find('@'); at != std::string_view::npos) {
        modifier = text.substr(at + 1);
        text = text.substr(0, at);
    }
    if (auto dot = text.find('.'); dot != std::string_view::npos) {
        text = text.substr(0, dot);
    }
    std::string_view language = text;
    std::string_view country;
    if (auto underscore = text.find('_'); underscore != std::string_view::npos) {
        language = text.substr(0, underscore);
        country = text.substr(underscore + 1);
    }
    if (language.empty() || language == "C" || language == "POSIX") {
        return locale;
    }
    std::string base(language);
    std::string withCountry = country.empty() ? std::string() : base + "_" + std::string(country);
    std::string mod = modifier.empty() ? std::string() : "@" + std::string(modifier);
    if (!withCountry.empty() && !mod.empty()) {
        locale.keys.push_back(withCountry + mod);
    }
    if (!withCountry.empty()) {
        locale.keys.push_back(withCountry);
    }
    if (!mod.empty()) {
        locale.keys.push_back(base + mod);
    }
    locale.keys.push_back(base);
    return locale;
}

MessagesLocale MessagesLocale::fromEnvironment(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* value : {lcAll, lcMessages, lang}) {
        // An empty variable counts as unset, but "C" is a value and ends the search.
        if (value != nullptr && *value != '\0') {
            return parse(value);
        }
    }
    return MessagesLocale{};
}
