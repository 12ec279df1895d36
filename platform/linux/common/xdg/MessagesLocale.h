#pragma once

#include <string>
#include <string_view>
#include <vector>

// The locale messages are shown in, as desktop entries localize by it: language, country, modifier.
class MessagesLocale {
  public:
    //! Parses "ll_CC.ENCODING@modifier"; "C", "POSIX" and empty text mean no localization.
    static MessagesLocale parse(std::string_view text);
    //! The first set of LC_ALL, LC_MESSAGES and LANG decides, as for every POSIX program.
    static MessagesLocale fromEnvironment(const char* lcAll, const char* lcMessages, const char* lang);

    //! The keys to look for, best first: ll_CC@mod, ll_CC, ll@mod, ll.
    const std::vector<std::string>& candidates() const { return keys; }

  private:
    std::vector<std::string> keys;
};
