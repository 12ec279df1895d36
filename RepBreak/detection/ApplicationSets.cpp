/*
 * Supplies the three lists of application names, starting from built-in defaults and replacing
 * each one for which the settings hold a usable value. A stored string is split at commas, trimmed
 * and checked name by name. One bad name rejects the whole value, so a set is either replaced
 * entirely or left at its defaults.
 */
#include "RepBreak/detection/ApplicationSets.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Well-formed UTF-8 without anything that breaks a line or reorders the text around it.
bool isOneLineName(std::string_view name) {
    auto text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    std::string back;
    text.toUTF8String(back);
    // ICU turns ill-formed UTF-8 into U+FFFD, so text that does not come back byte for byte was
    // malformed. The length is counted in code points, not bytes: 128 accented letters still pass,
    // 129 do not.
    if (back != name || static_cast<std::size_t>(text.countChar32()) > ApplicationSets::longestName) {
        return false;
    }
    // UnicodeString is indexed in UTF-16 units; moveIndex32 steps over both halves of a surrogate
    // pair, so each code point is looked at once.
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        UChar32 c = text.char32At(i);
        int8_t type = u_charType(c);
        if (type == U_CONTROL_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR ||
            u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL)) {
            return false;
        }
    }
    return true;
}

}  // namespace

ApplicationSets ApplicationSets::defaults() {
    // The lists fill the struct by position: targetApps, ideApps, terminalApps.
    return ApplicationSets{
        {"Claude", "ChatGPT"},
        {"Code",
         "Visual Studio Code",
         "VSCodium",
         "Cursor",
         "IntelliJ IDEA",
         "WebStorm",
         "PhpStorm",
         "PyCharm",
         "RubyMine",
         "GoLand",
         "Rider",
         "CLion",
         "DataGrip",
         "Android Studio",
         "Fleet",
         "Zed",
         "Nova",
         "Antigravity",
         "IntelliJ IDEA Community Edition",
         "IntelliJ IDEA Ultimate Edition",
         "IntelliJ IDEA Community",
         "IntelliJ IDEA Ultimate",
         "PyCharm Community Edition",
         "PyCharm Professional Edition",
         "PyCharm Community",
         "PyCharm Professional",
         "Kate",
         "GNOME Builder",
         "Builder",
         "Emacs",
         "Neovim",
         "GVim"},
        {"Terminal",   "iTerm2",         "Ghostty",       "Warp",   "Alacritty",  "kitty",
         "Hyper",      "WezTerm",        "Rio",           "Tabby",  "XTerm",      "UXTerm",
         "Konsole",    "Console",        "Xfce Terminal", "Tilix",  "Terminator", "MATE Terminal",
         "LXTerminal", "QTerminal",      "foot",          "Ptyxis", "Black Box",  "Terminology",
         "Guake",      "Guake Terminal", "Yakuake",       "Contour"},
    };
}

std::optional<std::vector<std::string>> ApplicationSets::parse(std::string_view stored) {
    std::vector<std::string> names;
    while (true) {
        auto comma = stored.find(',');
        // After the last comma find() gives npos, and substr then takes all the rest.
        std::string_view name = trimmed(stored.substr(0, comma));
        if (!name.empty()) {
            // The count is tested before adding, so 200 names are accepted and a 201st rejects the
            // value. Empty pieces are skipped before this and don't count: "Kate, ,Zed" gives Kate
            // and Zed.
            if (!isOneLineName(name) || names.size() == mostNames) {
                return std::nullopt;
            }
            names.emplace_back(name);
        }
        if (comma == std::string_view::npos) {
            break;
        }
        stored.remove_prefix(comma + 1);
    }
    // A value of nothing but commas and blanks is refused, so a set can't be emptied through the
    // settings.
    if (names.empty()) {
        return std::nullopt;
    }
    return names;
}

ApplicationSets ApplicationSets::fromSettings(const Settings& settings, Console& console) {
    ApplicationSets sets = defaults();
    // Each key is paired with a pointer into the local sets, so the loop writes straight into the
    // value that is returned.
    const std::pair<const char*, std::vector<std::string>*> keys[] = {
        {"targetApps", &sets.targetApps}, {"ideApps", &sets.ideApps}, {"terminalApps", &sets.terminalApps}};
    for (const auto& [key, set] : keys) {
        auto stored = settings.value(key);
        if (!stored) {
            // An absent key is the normal case and keeps the defaults without a message.
            continue;
        }
        if (auto names = parse(*stored)) {
            *set = std::move(*names);
        } else {
            console.print(std::string("\u26A0\uFE0F [VibeDetector] The setting ") + key +
                          " is not a list of application names separated by commas; using the default " +
                          key);
        }
    }
    return sets;
}
