// Any bytes as a desktop file: the reader must not crash, and every name it hands back must be the
// unescaped value of a Name line of the file's [Desktop Entry] group, for the key that was asked for,
// and one bounded line of text without controls.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/common/xdg/DesktopEntry.h"
#include "platform/linux/common/xdg/MessagesLocale.h"
#include "platform/linux/common/xdg/SafeText.h"

namespace {

// Takes the length from the view because the detail need not end in a NUL. The abort is what makes
// the fuzzer record the input as a failure.
[[noreturn]] void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "fuzz_desktop_entry: %s: \"%.*s\"\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

// The two blank sets differ, so a text can lose everything in the second step: "\r" passes the
// leading set " \t", then find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an
// empty view.
std::string_view stripped(std::string_view text, std::string_view leading, std::string_view trailing) {
    auto first = text.find_first_not_of(leading);
    if (first == std::string_view::npos) {
        return {};
    }
    text.remove_prefix(first);
    return text.substr(0, text.find_last_not_of(trailing) + 1);
}

// Replaces an escape by looking its letter up in `from` and taking the character at the same index
// in `to`. An unknown escape or a backslash at the very end stays as it is, so "a\sb\q" becomes "a
// b\q".
std::string unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            char next = value[i + 1];
            std::string_view from = "sntr\\";
            std::string_view to = " \n\t\r\\";
            if (auto at = from.find(next); at != std::string_view::npos) {
                out += to[at];
                // Skips the escape's letter, so an escaped backslash followed by "s" gives a
                // backslash and an "s", not a blank.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// (key, unescaped value) of every Name and Name[...] line of the first [Desktop Entry] group.
struct FileNames {
    bool hasGroup = false;
    // A set of pairs keeps each distinct value of a repeated key, so the checks accept whichever
    // of those lines the reader took.
    std::set<std::pair<std::string, std::string>> lines;
    std::vector<std::string> localeKeys;

    bool holds(const std::string& key, const std::string& value) const {
        return lines.contains({key, value});
    }
};

FileNames namesInFile(std::string_view bytes) {
    FileNames found;
    bool inGroup = false;
    std::size_t start = 0;
    // Start may equal the size, which reads one last empty line; the step past it makes start size
    // + 1 and ends the loop.
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        // Spaces and tabs are blanks at either end; a CR only at the end, where DOS line ends put it.
        std::string_view line = stripped(bytes.substr(start, end - start), " \t", " \t\r");
        start = end + 1;
        if (!line.empty() && line[0] == '[') {
            // Any header after the group ends the search, even a second [Desktop Entry], so later
            // groups add no names.
            if (inGroup) {
                break;
            }
            inGroup = line == "[Desktop Entry]";
            found.hasGroup = found.hasGroup || inGroup;
            continue;
        }
        auto equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos) {
            continue;
        }
        std::string key(stripped(line.substr(0, equals), " \t", " \t\r"));
        if (key == "Name" || (key.starts_with("Name[") && key.ends_with("]"))) {
            if (key != "Name") {
                // Drops the five characters of "Name[" and the closing bracket: "Name[de]" has 8
                // characters, so 2 are taken from index 5, "de".
                found.localeKeys.push_back(key.substr(5, key.size() - 6));
            }
            // Only the first "=" separates, so a value may contain more of them. Blanks are
            // stripped before unescaping, which keeps blanks written as "\s" at either end.
            found.lines.emplace(key, unescape(stripped(line.substr(equals + 1), " \t", " \t\r")));
        }
    }
    return found;
}

// The length limit counts decoded code points, not bytes.
void checkOneLine(const std::string& name) {
    auto points = SafeText::decode(name);
    if (!points || points->empty() || points->size() > DesktopEntry::longestName) {
        fail("a name is not one bounded text of UTF-8", name);
    }
    for (char32_t c : *points) {
        if (SafeText::isControl(c)) {
            fail("a name holds a control character", name);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FileNames file = namesInFile(bytes);
    std::optional<DesktopEntry> entry = DesktopEntry::parse(bytes);
    // Checked in both directions: an entry needs the group, and the group alone is enough for an
    // entry, even with no Name line.
    if (entry.has_value() != file.hasGroup) {
        fail(entry ? "an entry without a [Desktop Entry] group" : "no entry despite the group", bytes);
    }
    if (!entry) {
        return 0;
    }
    if (entry->name) {
        checkOneLine(*entry->name);
        if (!file.holds("Name", *entry->name)) {
            fail("Name is on no Name line", *entry->name);
        }
    }
    for (const auto& [locale, name] : entry->localizedNames) {
        checkOneLine(name);
        if (!file.holds("Name[" + locale + "]", name)) {
            fail("a localized name is on no line of its key", name);
        }
    }

    std::vector<std::string> locales = {"de_DE.UTF-8@euro", "sr_RS@latin", "pt_BR", "fr", "C"};
    if (!file.localeKeys.empty()) {
        locales.push_back(file.localeKeys.front());  // lets the input choose a locale it localizes for
    }
    for (const auto& text : locales) {
        MessagesLocale locale = MessagesLocale::parse(text);
        std::optional<std::string> name = entry->localizedName(locale);
        // Localized lines alone must not yield a name: the answer depends on the plain Name being
        // there, whatever the locale.
        if (name.has_value() != entry->name.has_value()) {
            fail("a localized name exactly when there is a Name", text);
        }
        if (!name) {
            continue;
        }
        // The plain Name is a valid answer for every locale. Which candidate should win is not
        // checked here, only that the value belongs to one of them.
        bool fromAskedKey = file.holds("Name", *name);
        for (const auto& key : locale.candidates()) {
            fromAskedKey = fromAskedKey || file.holds("Name[" + key + "]", *name);
        }
        if (!fromAskedKey) {
            fail("the localized name is on no line of a key the locale asks for", *name);
        }
    }
    return 0;
}
