/*
 * Filters text on its way to another console. print first tries sampleVerdict, and a sample goes
 * out only when its verdict differs from the last one. Other text is looked up by its exact
 * wording in a map: the first showing goes out, and repeats are counted until endMinute prints the
 * count from the main loop. The state sits behind a shared_ptr so that a pending timer can hold it
 * weakly, and one mutex guards the map and the verdict, also while output is written.
 */
#include "platform/linux/console/CondensedConsole.h"

#include <charconv>
#include <cstdlib>

#include "base/WeakCallback.h"

namespace {

constexpr std::string_view samplePrefix = "🔍 [CPU] ";

// Skips the spaces itself, as from_chars takes no leading whitespace. Whatever follows the number
// is ignored, so "12.5% |" reads as 12.5; a missing marker or no number gives none.
std::optional<double> numberAt(std::string_view text, std::string_view after) {
    std::size_t at = text.find(after);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(at + after.size());
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    double value = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    return error == std::errc() ? std::optional(value) : std::nullopt;
}

}  // namespace

CondensedConsole::CondensedConsole(Console& output, MainLoop& loop)
    : state(std::make_shared<State>(output, loop)) {}

CondensedConsole::~CondensedConsole() {
    std::lock_guard lock(state->mutex);
    for (const auto& [text, shown] : state->shown) {
        if (shown.held > 0) {
            state->output.print(repeatedText(text, shown.held));
        }
    }
}

std::optional<std::string> CondensedConsole::sampleVerdict(std::string_view text) {
    if (!text.starts_with(samplePrefix)) {
        return std::nullopt;
    }
    std::optional<double> cpu = numberAt(text, samplePrefix);
    std::optional<double> threshold = numberAt(text, "| threshold:");
    std::size_t app = text.find("| app: ");
    // A line with the prefix but without one of these parts has no verdict, and print then treats
    // it as ordinary text.
    if (!cpu || !threshold || app == std::string_view::npos) {
        return std::nullopt;
    }
    // The load and how long it was held change with every sample; what they lead to does not.
    return std::string(*cpu >= *threshold ? "above" : "below") + std::string(text.substr(app));
}

std::string CondensedConsole::repeatedText(std::string_view text, int count) {
    return std::string(text) + " (" + std::to_string(count) + (count == 1 ? " more time" : " more times") +
           " in the last minute)";
}

void CondensedConsole::print(std::string_view text) {
    std::lock_guard lock(state->mutex);
    if (std::optional<std::string> verdict = sampleVerdict(text)) {
        if (verdict != state->verdict) {
            state->verdict = std::move(verdict);
            state->output.print(text);
        }
        return;
    }
    MonotonicInstant now = state->loop.monotonicNow();
    // Must come before the lookup: an entry whose minute passed without a repeat is removed here,
    // so the same text counts as new below and is shown again.
    state->dropQuiet(now);
    auto [entry, added] = state->shown.try_emplace(std::string(text), Shown{now});
    if (added) {
        state->output.print(text);
        return;
    }
    // Only the first repeat sets a timer; later ones just raise the count. Shown at 0 s and
    // repeated at 20 s and 50 s, a text gets a timer of 40 s and then prints "2 more times".
    if (entry->second.held++ == 0) {
        // From any thread: the main loop schedules the end of the minute.
        Seconds left = window - (now - entry->second.at);
        MainLoop& loop = state->loop;
        loop.post([&loop, left, end = whileAlive(std::weak_ptr(state), [key = entry->first](State& locked) {
                                    locked.endMinute(key);
                                })] { loop.postAfter(left, end); });
    }
}

void CondensedConsole::State::endMinute(const std::string& text) {
    std::lock_guard lock(mutex);
    auto entry = shown.find(text);
    if (entry == shown.end() || entry->second.held == 0) {
        return;
    }
    output.print(repeatedText(text, entry->second.held));
    // The count was a showing of its own: the next minute starts with it.
    entry->second = Shown{loop.monotonicNow()};
}

void CondensedConsole::State::dropQuiet(MonotonicInstant now) {
    // Entries with a held count stay even when their minute is over, since endMinute still has to
    // print them.
    std::erase_if(shown, [now](const auto& entry) {
        return entry.second.held == 0 && now - entry.second.at >= window;
    });
}
