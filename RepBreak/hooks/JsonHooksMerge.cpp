/*
 * Adds and removes hook entries in a JSON settings text by splicing bytes, so that the user's
 * layout, key order and comments outside the spliced spans stay. The text is read twice:
 * nlohmann's parser gives values to validate and compare, and JsonLayout gives a tree with the
 * byte offset of each entry. An install gathers its insertions from one tree and applies them from
 * the back; a removal cuts one span, reads the text again and repeats until none is left. A
 * changed text is returned only after checked() has parsed it and compared it with the settings
 * from before.
 */
#include "RepBreak/hooks/JsonHooksMerge.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "RepBreak/hooks/HookCommand.h"
#include "RepBreak/hooks/JsonLayout.h"

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
using Node = JsonLayout::Node;
using Format = JsonHooksMerge::Format;

// The offset refers to the text before any insertion, which is why install() has to apply these
// from the highest offset down.
struct Insertion {
    std::size_t at;
    std::string text;
};

//! One entry to add to a container: a member when it has a key.
struct Entry {
    std::optional<std::string> key;
    OrderedJson value;
};

//! The file's own style: its line ending and one level of indentation.
struct Style {
    // These defaults hold when the file gives no usable example, as with `{}`.
    std::string newline = "\n";
    std::string unit = "  ";
};

SettingsEdit refused(std::string why) {
    return {{}, std::move(why)};
}

// Whitespace alone is not valid JSON, but install() takes it for an empty object and remove() has
// nothing to do in it.
bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

//! The parsed text, or the parser's reason.
std::optional<Json> parsed(std::string_view text, const Format& format, std::string* problem) {
    try {
        // The last argument makes the parser skip comments; without it a comment is a syntax
        // error.
        return Json::parse(text, nullptr, true, format.comments);
    } catch (const Json::exception& error) {
        // The library puts its exception's name and number in brackets before the message; only
        // the part after them is of use to the user.
        std::string what = error.what();
        auto bracket = what.find("] ");
        *problem = bracket == std::string::npos ? what : what.substr(bracket + 2);
    }
    return std::nullopt;
}

// The type checks come first because reading a missing key or a non-string through a const value
// isn't allowed. Any path to the hook matches, but just for this format's agent.
bool ourHook(const Json& hook, const Format& format) {
    return hook.is_object() && hook.contains("command") && hook["command"].is_string() &&
           HookCommand::isRepBreaks(hook["command"].get<std::string>(), format.agent);
}

//! The settings without RepBreak's entries and without empty groups, events and hooks, which an install
//! may fill and a removal empty: what must be the same before and after an edit.
Json withoutOurs(Json settings, const Format& format) {
    // Settings without a "hooks" object have nothing to strip and are compared as they are.
    if (!settings.is_object() || !settings.contains("hooks") || !settings["hooks"].is_object()) {
        return settings;
    }
    Json& hooks = settings["hooks"];
    // Erasing from a container gives back the iterator of the next element, so the loops advance
    // only where nothing was erased.
    for (auto event = hooks.begin(); event != hooks.end();) {
        if (event->is_array()) {
            for (auto group = event->begin(); group != event->end();) {
                if (group->is_object() && group->contains("hooks") && (*group)["hooks"].is_array()) {
                    Json& list = (*group)["hooks"];
                    list.erase(std::remove_if(list.begin(), list.end(),
                                              [&format](const Json& hook) { return ourHook(hook, format); }),
                               list.end());
                    // A group emptied just now and one the user had left empty both go. checked()
                    // strips both sides the same way, so `"Stop": []` before an install and
                    // `"Stop": [ours]` after it compare as equal.
                    if (list.empty()) {
                        group = event->erase(group);
                        continue;
                    }
                }
                ++group;
            }
        }
        event = event->is_array() && event->empty() ? hooks.erase(event) : std::next(event);
    }
    if (hooks.empty()) {
        settings.erase("hooks");
    }
    return settings;
}

//! How many of the format's events have RepBreak's entry.
std::size_t eventsWithOurs(const Json& settings, const Format& format) {
    // An event counts once however many of RepBreak's entries it has, so the result can be
    // compared with the number of events in the format.
    if (!settings.is_object() || !settings.contains("hooks") || !settings["hooks"].is_object()) {
        return 0;
    }
    const Json& hooks = settings["hooks"];
    return static_cast<std::size_t>(
        std::count_if(format.events.begin(), format.events.end(), [&](const std::string& name) {
            if (!hooks.contains(name) || !hooks[name].is_array()) {
                return false;
            }
            return std::any_of(hooks[name].begin(), hooks[name].end(), [&format](const Json& group) {
                return group.is_object() && group.contains("hooks") && group["hooks"].is_array() &&
                       std::any_of(group["hooks"].begin(), group["hooks"].end(),
                                   [&format](const Json& hook) { return ourHook(hook, format); });
            });
        }));
}

// Uses the ordered type so that the keys are written in the order they are set here; the plain one
// would sort them by name.
OrderedJson groupFor(const std::string& event, const Format& format, const std::string& command) {
    OrderedJson hook{{"type", "command"}, {"command", command}};
    if (!format.name.empty()) {
        hook["name"] = format.name;
    }
    hook["timeout"] = format.timeout;
    if (format.async) {
        hook["async"] = true;
    }
    OrderedJson group = OrderedJson::object();
    // Only tool events get a matcher, and `*` stands for every tool.
    if (std::find(format.toolEvents.begin(), format.toolEvents.end(), event) != format.toolEvents.end()) {
        group["matcher"] = "*";
    }
    // The explicit array() keeps the single hook wrapped in a list, which the settings need even
    // for one hook.
    group["hooks"] = OrderedJson::array({hook});
    return group;
}

// The spaces and tabs that start the line holding this offset, and not past the offset itself. For
// the bracket in `    "Stop": [` that is four spaces.
std::string lineIndent(std::string_view text, std::size_t at) {
    std::size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
    start = start == std::string_view::npos || at == 0 ? 0 : start + 1;
    std::size_t end = start;
    while (end < at && (text[end] == ' ' || text[end] == '\t')) {
        ++end;
    }
    return std::string(text.substr(start, end - start));
}

// A container counts as multiline when a line break stands between its opening bracket and its
// first entry; an empty one has no entry to judge by and does not.
bool multiline(std::string_view text, const Node& container) {
    return container.size() > 0 &&
           text.substr(container.begin, container.entryBegin(0) - container.begin).find('\n') !=
               std::string_view::npos;
}

Style styleOf(std::string_view text, const Node& root) {
    Style style;
    if (text.find("\r\n") != std::string_view::npos) {
        style.newline = "\r\n";
    }
    if (multiline(text, root)) {
        std::string outer = lineIndent(text, root.begin);
        std::string inner = lineIndent(text, root.entryBegin(0));
        // One level is what the first member's indentation has beyond that of the root: with the
        // root at column 0 and `"model"` after four spaces, the unit is four spaces.
        std::string unit = inner.starts_with(outer) ? inner.substr(outer.size()) : "";
        // The JSON writer takes a width and a single fill character, so a mix of tabs and spaces
        // can't be passed on and the default stays.
        if (!unit.empty() && unit.find_first_not_of(unit[0]) == std::string::npos) {
            style.unit = unit;
        }
    }
    return style;
}

std::string written(const Entry& entry, const std::string& indent, const Style& style, bool lines) {
    // In one-line form everything goes on a single line; otherwise the writer indents from column
    // 0 and the loop below shifts its lines to where the entry stands.
    std::string value =
        lines ? entry.value.dump(static_cast<int>(style.unit.size()), style.unit[0]) : entry.value.dump();
    std::string text;
    for (char c : value) {
        // Every line feed here is layout, as the writer escapes those inside strings to `\n`.
        text += c == '\n' ? style.newline + indent : std::string(1, c);
    }
    return entry.key ? Json(*entry.key).dump() + ": " + text : text;
}

//! The entries added at the end of the container, in the way its last entry is written.
Insertion appended(std::string_view text, const Node& container, const std::vector<Entry>& entries,
                   const Style& style) {
    std::string added;
    // An empty container has no entry to copy the style from, so the new ones go on lines of their
    // own, one level deeper than the line with the bracket.
    if (container.size() == 0) {
        std::string outer = lineIndent(text, container.begin);
        std::string indent = outer + style.unit;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            added += (i > 0 ? "," : "") + style.newline + indent + written(entries[i], indent, style, true);
        }
        std::string_view inside = text.substr(container.begin + 1, container.end - container.begin - 2);
        // `{}` needs a line break before its closing bracket. When the brackets already stand on
        // separate lines, that break is there and another would leave a blank line.
        if (inside.find('\n') == std::string_view::npos) {
            added += style.newline + outer;
        }
        return {container.begin + 1, added};
    }
    std::size_t last = container.size() - 1;
    bool lines = multiline(text, container);
    // New entries line up with the last one and go right behind it, comma first, ahead of any
    // space or comment that follows it. `[1]` style stays on one line: `[a]` becomes `[a, b]`.
    std::string indent = lineIndent(text, container.entryBegin(last));
    for (const Entry& entry : entries) {
        added += lines ? "," + style.newline + indent + written(entry, indent, style, true)
                       : ", " + written(entry, indent, style, false);
    }
    return {container.entryEnd(last), added};
}

// Asks of the positioned tree what eventsWithOurs() asks of the parsed values, so that an event
// which has the entry isn't given a second one.
bool hasOurHook(const Node& list, const Format& format) {
    return list.kind == Node::Kind::array &&
           std::any_of(list.elements.begin(), list.elements.end(), [&](const Node& group) {
               const JsonLayout::Member* hooks = group.member("hooks");
               return hooks &&
                      std::any_of(hooks->value.elements.begin(), hooks->value.elements.end(),
                                  [&](const Node& hook) {
                                      const JsonLayout::Member* command = hook.member("command");
                                      return command && command->value.kind == Node::Kind::string &&
                                             HookCommand::isRepBreaks(command->value.text, format.agent);
                                  });
           });
}

// Handles three depths: no "hooks" at all gets one whole member; an event that is absent gets a
// new list; an event whose list lacks the entry gets one more group at its end.
std::vector<Insertion> insertions(std::string_view text, const Node& root, const Format& format,
                                  const std::string& command) {
    Style style = styleOf(text, root);
    const JsonLayout::Member* hooks = root.member("hooks");
    if (!hooks) {
        OrderedJson all = OrderedJson::object();
        for (const std::string& event : format.events) {
            all[event] = OrderedJson::array({groupFor(event, format, command)});
        }
        return {appended(text, root, {{"hooks", all}}, style)};
    }
    std::vector<Insertion> found;
    // Absent events are collected and added in one go. As separate insertions they would share one
    // offset, and in an empty "hooks" they would have no commas between them.
    std::vector<Entry> missing;
    for (const std::string& event : format.events) {
        const JsonLayout::Member* list = hooks->value.member(event);
        if (!list) {
            missing.push_back({event, OrderedJson::array({groupFor(event, format, command)})});
        } else if (!hasOurHook(list->value, format)) {
            found.push_back(
                appended(text, list->value, {{std::nullopt, groupFor(event, format, command)}}, style));
        }
    }
    if (!missing.empty()) {
        found.push_back(appended(text, hooks->value, missing, style));
    }
    return found;
}

//! Why the settings cannot take RepBreak's entries; none when they can.
std::optional<std::string> unfit(const Json& settings, const Node& root, const Format& format) {
    if (!settings.is_object()) {
        return std::string("its top level is not an object");
    }
    // Parsed values keep one of two equal keys, so duplicates show only in the tree. With two it
    // would be open which of them an agent reads, and the edit could land in the other.
    if (root.count("hooks") > 1) {
        return std::string("it has \"hooks\" more than once");
    }
    const JsonLayout::Member* hooks = root.member("hooks");
    if (!hooks) {
        return std::nullopt;
    }
    if (hooks->value.kind != Node::Kind::object) {
        return std::string("its \"hooks\" is not an object");
    }
    // Only this format's events are checked, since an install touches no others; a user's event of
    // another shape doesn't stand in the way.
    for (const std::string& event : format.events) {
        const JsonLayout::Member* list = hooks->value.member(event);
        if (hooks->value.count(event) > 1 || (list && list->value.kind != Node::Kind::array)) {
            return "its \"hooks\" → \"" + event + "\" is not one array";
        }
    }
    return std::nullopt;
}

//! The span that takes entry i out of the container: with the comma and space before it (after it, for
//! the first), or the whole inside when it is the only one.
std::pair<std::size_t, std::size_t> withoutEntry(const Node& container, std::size_t i) {
    if (container.size() == 1) {
        return {container.begin + 1, container.end - 1};
    }
    // From `[a, b]`, taking b removes `, b` and taking a removes `a, `, so one comma goes with the
    // entry and the list remains valid.
    if (i > 0) {
        return {container.entryEnd(i - 1), container.entryEnd(i)};
    }
    return {container.entryBegin(0), container.entryBegin(1)};
}

bool ourHookNode(const Node& hook, const Format& format) {
    const JsonLayout::Member* command = hook.member("command");
    return command && command->value.kind == Node::Kind::string &&
           HookCommand::isRepBreaks(command->value.text, format.agent);
}

// all_of is true for an empty list, so emptiness is ruled out first: an empty group of the user's
// is not taken for RepBreak's. A group that also holds a hook of the user's isn't either, and then
// only the single hook goes.
bool ourGroupNode(const Node& group, const Format& format) {
    const JsonLayout::Member* hooks = group.member("hooks");
    return hooks && hooks->value.kind == Node::Kind::array && !hooks->value.elements.empty() &&
           std::all_of(hooks->value.elements.begin(), hooks->value.elements.end(),
                       [&format](const Node& hook) { return ourHookNode(hook, format); });
}

bool ourEventNode(const Node& list, const Format& format) {
    return list.kind == Node::Kind::array && !list.elements.empty() &&
           std::all_of(list.elements.begin(), list.elements.end(),
                       [&format](const Node& group) { return ourGroupNode(group, format); });
}

//! The next span to take out, widest first: the whole "hooks" when it holds only ours, else an event, a
//! group or a single hook.
std::optional<std::pair<std::size_t, std::size_t>> nextRemoval(const Node& root, const Format& format) {
    // Goes through all members instead of asking for one, so a repeated "hooks" is cleaned out as
    // well.
    for (std::size_t h = 0; h < root.members.size(); ++h) {
        const Node& hooks = root.members[h].value;
        if (root.members[h].key != "hooks" || hooks.kind != Node::Kind::object || hooks.members.empty()) {
            continue;
        }
        // Taking the widest span first leaves no empty shells behind: when an install added the
        // whole "hooks", the whole member goes, rather than its hooks one by one down to `"hooks":
        // {}`.
        if (std::all_of(
                hooks.members.begin(), hooks.members.end(),
                [&format](const JsonLayout::Member& event) { return ourEventNode(event.value, format); })) {
            return withoutEntry(root, h);
        }
        // Visits every event in the file, not just the format's list, so entries under an event
        // that the list no longer has are still found.
        for (std::size_t e = 0; e < hooks.members.size(); ++e) {
            const Node& list = hooks.members[e].value;
            if (ourEventNode(list, format)) {
                return withoutEntry(hooks, e);
            }
            for (std::size_t g = 0; list.kind == Node::Kind::array && g < list.elements.size(); ++g) {
                if (ourGroupNode(list.elements[g], format)) {
                    return withoutEntry(list, g);
                }
                const JsonLayout::Member* inner = list.elements[g].member("hooks");
                for (std::size_t k = 0;
                     inner && inner->value.kind == Node::Kind::array && k < inner->value.size(); ++k) {
                    if (ourHookNode(inner->value.elements[k], format)) {
                        return withoutEntry(inner->value, k);
                    }
                }
            }
        }
    }
    return std::nullopt;
}

//! The edited text once a real parser agrees that only RepBreak's entries changed.
SettingsEdit checked(const Json& before, std::string edited, const Format& format, bool installing) {
    std::string problem;
    std::optional<Json> after = parsed(edited, format, &problem);
    // Both sides are compared without RepBreak's entries, so any other value that was lost, added
    // or changed refuses the edit.
    if (!after || withoutOurs(*after, format) != withoutOurs(before, format)) {
        return refused("the edit would have changed more than RepBreak's entries");
    }
    std::size_t ours = eventsWithOurs(*after, format);
    // An install must leave the entry in every event of the format, a removal in none of them.
    if (installing ? ours != format.events.size() : ours != 0) {
        return refused("RepBreak's entries could not be placed");
    }
    return {std::move(edited), std::nullopt};
}

}  // namespace

// Each tool event has to be in the event list too, as that list alone decides what is written.
// installed() asks for all of these events, so after a name is added here an earlier install
// counts as incomplete until install() runs again and fills the gap.
JsonHooksMerge::Format JsonHooksMerge::claude() {
    return {"claude",
            {"UserPromptSubmit", "PreToolUse", "PostToolUse", "Stop", "Notification", "SessionEnd"},
            {"PreToolUse", "PostToolUse"},
            false,
            5,
            true,
            ""};
}

// Unlike the other format, this one gives its hook a name, which groupFor() writes into the entry.
JsonHooksMerge::Format JsonHooksMerge::gemini() {
    return {"gemini",
            {"BeforeAgent", "BeforeTool", "AfterTool", "AfterAgent", "Notification", "SessionEnd"},
            {"BeforeTool", "AfterTool"},
            true,
            5000,
            false,
            "repbreak"};
}

SettingsEdit JsonHooksMerge::install(std::string_view original, const Format& format,
                                     const std::string& command) {
    // A new or blank file starts as an empty object, so the same insertion code serves it.
    std::string text = blank(original) ? std::string("{}\n") : std::string(original);
    std::string problem;
    std::optional<Json> settings = parsed(text, format, &problem);
    if (!settings) {
        return refused("not valid JSON: " + problem);
    }
    std::optional<Node> root = JsonLayout::read(text, format.comments);
    if (!root) {
        return refused("not valid JSON");
    }
    // Checked before any offset is worked out, because insertions() takes for granted that "hooks"
    // is an object and its events are arrays.
    if (std::optional<std::string> why = unfit(*settings, *root, format)) {
        return refused(*why);
    }
    std::vector<Insertion> edits = insertions(text, *root, format, command);
    // Every event already has its entry, so the text goes back untouched and the caller doesn't
    // write the file.
    if (edits.empty()) {
        return {std::string(original), std::nullopt};
    }
    // From the back to the front, so that an insertion at 120 leaves an offset of 40 valid; the
    // other way round, every later offset would be off by the length inserted.
    std::sort(edits.begin(), edits.end(), [](const Insertion& a, const Insertion& b) { return a.at > b.at; });
    for (const Insertion& edit : edits) {
        text.insert(edit.at, edit.text);
    }
    return checked(*settings, std::move(text), format, true);
}

SettingsEdit JsonHooksMerge::remove(std::string_view original, const Format& format) {
    std::string text(original);
    if (blank(text)) {
        return {text, std::nullopt};
    }
    std::string problem;
    std::optional<Json> settings = parsed(text, format, &problem);
    if (!settings) {
        return refused("not valid JSON: " + problem);
    }
    // One span at a time, each found anew in the text the last one left.
    for (int step = 0; step < 10000; ++step) {
        std::optional<Node> root = JsonLayout::read(text, format.comments);
        if (!root) {
            return refused("not valid JSON");
        }
        auto span = nextRemoval(*root, format);
        if (!span) {
            // No cut was made when the text still equals the original, so there is nothing to
            // verify; else the result is held against the settings parsed before the first cut.
            return text == original ? SettingsEdit{text, std::nullopt}
                                    : checked(*settings, std::move(text), format, false);
        }
        text.erase(span->first, span->second - span->first);
    }
    return refused("too many entries to remove");
}

// True only when every event of the format has the entry, so a partly edited file counts as not
// installed, as does a text that doesn't parse.
bool JsonHooksMerge::installed(std::string_view text, const Format& format) {
    std::string problem;
    std::optional<Json> settings = parsed(text, format, &problem);
    return settings && eventsWithOurs(*settings, format) == format.events.size();
}
