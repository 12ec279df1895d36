/*
 * Parses the bytes of a desktop entry line by line and picks a name for a locale. parse() skips
 * everything before the [Desktop Entry] group and stops at the next group header; names pass
 * through usableName(), which drops those unfit for display. On duplicates the first usable Name,
 * localized name and StartupWMClass stay, while the last Type, Hidden and NoDisplay win.
 * localizedName() then works on what was kept.
 */
#include "platform/linux/common/xdg/DesktopEntry.h"

#include "platform/linux/common/xdg/SafeText.h"

namespace {

std::string_view trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    // The carriage return goes only at the end, so files with CRLF line ends read like those with
    // LF.
    while (!text.empty() && (isSpace(text.back()) || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string unescaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                // An unknown escape stays as written: "\x" remains two characters, while "A\sB"
                // becomes "A B".
                out += '\\';
                out += value[i];
        }
    }
    return out;
}

// A name ends up in log lines and the menu: one line of text in its own reading order, or nothing.
std::optional<std::string> usableName(std::string_view raw) {
    if (!SafeText::decode(raw)) {
        return std::nullopt;
    }
    std::string name = unescaped(raw);
    // Decoded again after unescaping, because an escape can bring in a control character the raw
    // text did not show: "A\nB" written with a backslash turns into two lines. The length is
    // counted in code points here, so 128 pass and 129 do not.
    auto points = SafeText::decode(name);
    if (!points || points->empty() || points->size() > DesktopEntry::longestName) {
        return std::nullopt;
    }
    for (char32_t c : *points) {
        if (SafeText::isControl(c)) {
            return std::nullopt;
        }
    }
    return name;
}

bool isTrue(std::string_view value) {
    return value == "true" || value == "1";
}

}  // namespace

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view bytes) {
    DesktopEntry entry;
    bool inGroup = false;
    bool sawGroup = false;
    while (!bytes.empty()) {
        auto end = bytes.find('\n');
        std::string_view line = trimmed(bytes.substr(0, end));
        // A last line without a newline is still read; the rest then becomes empty and ends the
        // loop.
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            if (inGroup) {
                break;  // the entry's own group is over; later groups are actions and the like
            }
            inGroup = line == "[Desktop Entry]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup) {
            continue;
        }
        auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        std::string_view key = trimmed(line.substr(0, equals));
        // Split at the first equals sign, so "Name=a=b" has the value "a=b".
        std::string_view value = trimmed(line.substr(equals + 1));
        if (key == "Type") {
            entry.type = unescaped(value);
        } else if (key == "Name") {
            if (!entry.name) {
                // An unusable name leaves this empty, so a later Name line may still fill it.
                entry.name = usableName(value);
            }
        } else if (key.starts_with("Name[") && key.ends_with("]") && key.size() > 6) {
            // "Name[de]" has 8 characters: 2 from position 5 give "de". The size check above
            // leaves out "Name[]", whose locale would be empty.
            std::string locale(key.substr(5, key.size() - 6));
            if (auto name = usableName(value); name && !entry.localizedNames.contains(locale)) {
                entry.localizedNames.emplace(std::move(locale), std::move(*name));
            }
        } else if (key == "StartupWMClass") {
            if (!entry.startupWMClass && !value.empty()) {
                entry.startupWMClass = unescaped(value);
            }
        } else if (key == "Hidden") {
            entry.hidden = isTrue(value);
        } else if (key == "NoDisplay") {
            entry.noDisplay = isTrue(value);
        }
    }
    if (!sawGroup) {
        return std::nullopt;
    }
    return entry;
}

std::optional<std::string> DesktopEntry::localizedName(const MessagesLocale& locale) const {
    // Localized names alone do not count: without a plain Name there is no answer.
    if (!name) {
        return std::nullopt;
    }
    // The first candidate with a stored name wins; a translation dropped in parsing is absent, so
    // the next candidate gets its turn.
    for (const auto& key : locale.candidates()) {
        if (auto found = localizedNames.find(key); found != localizedNames.end()) {
            return found->second;
        }
    }
    return name;
}
