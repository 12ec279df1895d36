/*
 * Edits the notify list in a TOML text by inserting or erasing a few bytes, instead of writing the
 * parsed table out again, which would lose comments and layout. The parser supplies the values and
 * the line and column of each node; offsetOf() turns those into byte offsets where the text is
 * cut. A changed text goes through checked(), which parses it again and refuses it unless notify
 * alone differs and has the expected words. A refusal carries an error and no text.
 */
#include "RepBreak/hooks/CodexNotifyMerge.h"

#include <array>
#include <cstdio>
#include <optional>
#include <toml++/toml.h>
#include <vector>

#include "RepBreak/hooks/HookCommand.h"

namespace {

// Stands between RepBreak's two words and the user's own command, so that remove() can tell where
// the user's part begins.
constexpr std::string_view chainMark = "--then";
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

SettingsEdit refused(std::string why) {
    return {{}, std::move(why)};
}

//! The parsed table, or the parser's reason.
std::optional<toml::table> parsed(std::string_view text, std::string* problem) {
    // The parser reports bad input by throwing; here that becomes an empty result, so callers have
    // one way to fail.
    try {
        return toml::parse(text);
    } catch (const toml::parse_error& error) {
        *problem =
            std::string(error.description()) + " (line " + std::to_string(error.source().begin.line) + ")";
    }
    return std::nullopt;
}

//! The notify's words; none when it is missing or not a list of strings.
std::optional<std::vector<std::string>> notifyWords(const toml::table& config) {
    const toml::array* notify = config["notify"].as_array();
    if (!notify) {
        return std::nullopt;
    }
    std::vector<std::string> words;
    for (const toml::node& element : *notify) {
        const std::string* word = element.as_string() ? &element.as_string()->get() : nullptr;
        if (!word) {
            return std::nullopt;
        }
        words.push_back(*word);
    }
    return words;
}

// The path is matched by its last component, so an entry made from another install folder is
// recognised too.
bool ours(const std::vector<std::string>& words) {
    return words.size() >= 2 && HookCommand::namesHook(words[0]) && words[1] == "codex";
}

//! The byte where a parser's line and column (counted in characters, from 1) stand.
std::optional<std::size_t> offsetOf(std::string_view text, toml::source_position position) {
    // The parser does not count a byte order mark.
    std::size_t at = text.starts_with(byteOrderMark) ? byteOrderMark.size() : 0;
    // Each round moves just past the next line feed; a text with too few lines has no such
    // position.
    for (toml::source_index line = 1; line < position.line; ++line) {
        at = text.find('\n', at);
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        ++at;
    }
    for (toml::source_index column = 1; column < position.column; ++column) {
        if (at >= text.size()) {
            return std::nullopt;
        }
        ++at;
        // A column is a whole character, so the UTF-8 continuation bytes (10xxxxxx) after its
        // first byte are skipped with it. In `é = [`, column 5 is the bracket, at byte 5 and not
        // 4, because é takes two bytes.
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
            ++at;
        }
    }
    return at;
}

std::string basicString(std::string_view word) {
    std::string quoted = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            std::array<char, 8> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\u%04X", static_cast<unsigned>(c));
            quoted += escaped.data();
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// One CRLF anywhere is enough for the new line to end in CRLF.
std::string newlineOf(std::string_view text) {
    return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

//! The edited text once the parser agrees that only the notify changed, and to what it should be.
SettingsEdit checked(const toml::table& before, std::string edited,
                     const std::optional<std::vector<std::string>>& notify) {
    std::string problem;
    std::optional<toml::table> after = parsed(edited, &problem);
    if (!after) {
        return refused("the edit would not be valid TOML: " + problem);
    }
    // Compared on copies with notify taken out, so a difference anywhere else shows. The notify
    // itself is compared with the words the caller expects, where none means that the key must be
    // gone.
    toml::table otherBefore = before;
    toml::table otherAfter = *after;
    otherBefore.erase("notify");
    otherAfter.erase("notify");
    if (otherBefore != otherAfter || notifyWords(*after) != notify) {
        return refused("the edit would have changed more than RepBreak's entry");
    }
    return {std::move(edited), std::nullopt};
}

}  // namespace

SettingsEdit CodexNotifyMerge::install(std::string_view original, const std::string& executable) {
    std::string text(original);
    std::string problem;
    std::optional<toml::table> config = parsed(text, &problem);
    if (!config) {
        return refused("not valid TOML: " + problem);
    }
    std::string ourWords = basicString(executable) + ", " + basicString("codex");
    std::vector<std::string> expected{executable, "codex"};
    if (!config->contains("notify")) {
        // A top-level key must come before the first table: the top of the file is always right.
        std::size_t at = text.starts_with(byteOrderMark) ? byteOrderMark.size() : 0;
        // Goes after a byte order mark, which has to remain the first bytes of the file.
        text.insert(at, "notify = [" + ourWords + "]" + newlineOf(text));
        return checked(*config, std::move(text), expected);
    }
    std::optional<std::vector<std::string>> words = notifyWords(*config);
    if (!words) {
        return refused("its notify is not a list of strings");
    }
    // Already there, under whatever path: the original text goes back, which the caller sees as no
    // change.
    if (ours(*words)) {
        return {std::string(original), std::nullopt};
    }
    std::optional<std::size_t> open = offsetOf(text, config->get("notify")->source().begin);
    // The offset is trusted only if a bracket really stands there; otherwise an insertion would
    // land in the middle of something else.
    if (!open || *open >= text.size() || text[*open] != '[') {
        return refused("its notify could not be found in the text");
    }
    if (words->empty()) {
        text.insert(*open + 1, ourWords);
    } else {
        // `["beep", "x"]` becomes `["/opt/repbreak-hook", "codex", "--then", "beep", "x"]`. The
        // user's words keep their original bytes, as the insertion ends right before them.
        text.insert(*open + 1, ourWords + ", " + basicString(chainMark) + ", ");
        expected.emplace_back(chainMark);
        expected.insert(expected.end(), words->begin(), words->end());
    }
    return checked(*config, std::move(text), expected);
}

SettingsEdit CodexNotifyMerge::remove(std::string_view original) {
    std::string text(original);
    std::string problem;
    std::optional<toml::table> config = parsed(text, &problem);
    if (!config) {
        return refused("not valid TOML: " + problem);
    }
    std::optional<std::vector<std::string>> words = notifyWords(*config);
    if (!words || !ours(*words)) {
        return {text, std::nullopt};
    }
    const toml::array& notify = *config->get("notify")->as_array();
    std::optional<std::size_t> open = offsetOf(text, notify.source().begin);
    if (!open || *open >= text.size() || text[*open] != '[') {
        return refused("its notify could not be found in the text");
    }
    // Nothing but RepBreak's two words: the key goes with its line, from the start of the line
    // with the bracket through the line feed after the list.
    if (words->size() == 2) {
        // The whole line an install wrote.
        std::optional<std::size_t> end = offsetOf(text, notify.source().end);
        std::size_t start = text.rfind('\n', *open);
        start = start == std::string::npos ? (text.starts_with(byteOrderMark) ? byteOrderMark.size() : 0)
                                           : start + 1;
        std::size_t lineEnd = end ? text.find('\n', *end) : std::string::npos;
        lineEnd = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
        text.erase(start, lineEnd - start);
        return checked(*config, std::move(text), std::nullopt);
    }
    // Up to the user's first word: what an install put in front of it.
    bool chained = words->size() >= 4 && (*words)[2] == chainMark;
    // Cuts through "--then" when at least one word follows it, else through "codex". From
    // `["/opt/repbreak-hook", "codex", "--then", "beep"]` the erased part runs from after the
    // bracket to before "beep", leaving `["beep"]`.
    std::optional<std::size_t> cut = offsetOf(text, notify[chained ? 2 : 1].source().end);
    if (!cut) {
        return refused("its notify could not be found in the text");
    }
    // Takes the separator exactly as install() writes it. With another one the cut ends at the
    // word, and checked() decides whether the result still stands.
    std::size_t end = text.compare(*cut, 2, ", ") == 0 ? *cut + 2 : *cut;
    text.erase(*open + 1, end - *open - 1);
    std::vector<std::string> rest(words->begin() + (chained ? 3 : 2), words->end());
    return checked(*config, std::move(text), rest);
}

bool CodexNotifyMerge::installed(std::string_view text) {
    std::string problem;
    std::optional<toml::table> config = parsed(text, &problem);
    std::optional<std::vector<std::string>> words = config ? notifyWords(*config) : std::nullopt;
    return words && ours(*words);
}
