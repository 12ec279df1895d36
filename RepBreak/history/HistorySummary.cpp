/*
 * Computes the summary from tallies keyed by day text, stepping through the calendar by parsing a
 * day, subtracting and formatting it again.
 */
#include "RepBreak/history/HistorySummary.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace {

std::optional<std::chrono::sys_days> parseDay(std::string_view text) {
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    auto number = [&](std::size_t from, std::size_t length, auto& out) {
        auto [end, error] = std::from_chars(text.data() + from, text.data() + from + length, out);
        // Requires the number to fill its whole field; from_chars alone would accept "1a" as 1.
        return error == std::errc() && end == text.data() + from + length;
    };
    if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d)) {
        return std::nullopt;
    }
    std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
    // Rejects well-formed days that the calendar lacks, such as 30 February.
    if (!date.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days(date);
}

std::string dayText(std::chrono::sys_days days) {
    std::chrono::year_month_day date(days);
    char text[16];
    // The zero padding matters: the result is compared with the map's keys, so "3" in place of
    // "03" would find nothing.
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

}  // namespace

std::optional<std::string> HistorySummary::daysBefore(std::string_view day, int count) {
    auto parsed = parseDay(day);
    if (!parsed) {
        return std::nullopt;
    }
    return dayText(*parsed - std::chrono::days(count));
}

HistorySummary HistorySummary::of(const std::map<std::string, HistoryDay>& days, std::string_view today) {
    HistorySummary summary;
    auto tally = [&](const std::string& day) {
        auto found = days.find(day);
        return found != days.end() ? found->second : HistoryDay{day};
    };
    // Counts down from 13 to 0, which puts the oldest day first. A malformed today adds no days.
    for (int back = shownDays - 1; back >= 0; --back) {
        if (auto day = daysBefore(today, back)) {
            HistoryDay entry = tally(*day);
            entry.day = *day;
            summary.lastDays.push_back(entry);
        }
    }
    summary.today = tally(std::string(today)).completed;
    // A day still without a completed workout does not break the streak. With workouts on the
    // three days before, it is 3 until today's first and 4 after it. A day with skipped or
    // declined workouts alone ends it.
    int back = summary.today > 0 ? 0 : 1;
    for (auto day = daysBefore(today, back); day && tally(*day).completed > 0;
         day = daysBefore(today, ++back)) {
        ++summary.streak;
    }
    return summary;
}
