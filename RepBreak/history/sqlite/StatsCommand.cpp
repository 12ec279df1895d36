/*
 * Prints the workout history for the command line, as a table or as JSON. printUsersHistory()
 * takes the path from the environment and the day from the clock, then run() reads the file, has
 * HistorySummary work out the figures and picks the format. The agent counts are not part of the
 * summary, so each format adds them separately. The result is an exit status: 0 when something was
 * printed, 1 with a line on `errors` otherwise.
 */
#include "RepBreak/history/sqlite/StatsCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

#include "RepBreak/agents/AgentCall.h"
#include "RepBreak/agents/AgentSessions.h"
#include "RepBreak/history/sqlite/HistoryDatabase.h"
#include "base/LocalTime.h"

namespace {

// Right-aligns: "12" in width 5 gets three spaces before it, and longer text is returned uncut.
// The comparison comes first because the unsigned subtraction would wrap round to a huge count.
std::string padded(const std::string& text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

}  // namespace

int StatsCommand::printUsersHistory(bool json, std::ostream& out, std::ostream& errors) {
    auto path = HistoryDatabase::defaultPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!path) {
        errors << "repbreak: no folder for application data (HOME is not set)\n";
        return 1;
    }
    auto now = std::chrono::system_clock::now();
    return run(*path, LocalTime::format(now, "%Y-%m-%d"), json, out, errors);
}

int StatsCommand::run(const std::string& path, const std::string& today, bool json, std::ostream& out,
                      std::ostream& errors) {
    std::map<std::string, HistoryDay> days;
    std::vector<HistoryDatabase::AgentCount> agents;
    struct stat info {};
    // With no file yet the command still succeeds and shows zeros; a read-only open would report
    // an error for it.
    if (::stat(path.c_str(), &info) == 0) {
        std::string error;
        auto database = HistoryDatabase::open(path, HistoryDatabase::Access::readOnly, error);
        // Each step runs only if the one before gave a result, so `error` tells of the step that
        // failed.
        auto stored = database ? database->days(error) : std::nullopt;
        auto byAgent = stored ? database->agents(error) : std::nullopt;
        if (!stored || !byAgent) {
            errors << "repbreak: cannot read " << path << ": " << error << "\n";
            return 1;
        }
        agents = std::move(*byAgent);
        for (auto& day : *stored) {
            days[day.day] = day;
        }
    }
    HistorySummary summary = HistorySummary::of(days, today);
    if (json) {
        std::string text = StatsCommand::json(summary);
        // json() ends with a closing brace and a line break. Cutting those two characters reopens
        // the object: `"days":[]}` becomes `"days":[],"agents":[]}`. A change to that ending must
        // be matched here.
        out << text.substr(0, text.size() - 2) << ",\"agents\":" << agentJson(agents) << "}\n";
    } else {
        out << table(summary) << agentLine(agents);
    }
    return 0;
}

std::string StatsCommand::agentLine(const std::vector<HistoryDatabase::AgentCount>& counts) {
    std::string text;
    for (const auto& count : counts) {
        // The name comes from the file, so it passes through printable() before it reaches the
        // terminal. A single entry of 2 without an agent gives "CPU only 2".
        text += (text.empty() ? "" : ", ") +
                (count.agent ? AgentCall::shownName(AgentSessions::printable(*count.agent)) : "CPU only") +
                " " + std::to_string(count.completed);
    }
    return "Completed by agent: " + (text.empty() ? std::string("none yet") : text) + "\n";
}

std::string StatsCommand::agentJson(const std::vector<HistoryDatabase::AgentCount>& counts) {
    std::string text = "[";
    for (const auto& count : counts) {
        std::string name = "null";
        if (count.agent) {
            // Whatever the file holds: only names of letters, digits and dashes are shown as they are.
            bool plain = std::all_of(count.agent->begin(), count.agent->end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
            });
            // "codex" is quoted as it is, while a name with a space or a quote becomes "?", so no
            // name can break the JSON. A missing agent stays an unquoted null.
            name = plain ? "\"" + *count.agent + "\"" : "\"?\"";
        }
        // The text starts as "[", so a length above 1 means an entry is already there and a comma
        // is due.
        text += (text.size() > 1 ? "," : "") + std::string("{\"agent\":") + name +
                ",\"completed\":" + std::to_string(count.completed) + "}";
    }
    return text + "]";
}

std::string StatsCommand::table(const HistorySummary& summary) {
    std::string text = "Day         Completed  Skipped  Declined  Unanswered\n";
    for (const HistoryDay& day : summary.lastDays) {
        // The widths follow the heading: 10 characters of date plus 11 end under the last letter
        // of "Completed" at 21, and 9, 10 and 12 more end under the other titles. Heading and
        // widths must change together.
        text += day.day + padded(std::to_string(day.completed), 11) + padded(std::to_string(day.skipped), 9) +
                padded(std::to_string(day.declined), 10) + padded(std::to_string(day.unanswered), 12) + "\n";
    }
    text += "Today: " + std::to_string(summary.today) +
            " completed, streak: " + std::to_string(summary.streak) +
            (summary.streak == 1 ? " day\n" : " days\n");
    return text;
}

std::string StatsCommand::json(const HistorySummary& summary) {
    // Every value is a number or a date made of digits and dashes, so nothing needs escaping.
    std::string text = "{\"today\":" + std::to_string(summary.today) +
                       ",\"streak\":" + std::to_string(summary.streak) + ",\"days\":[";
    for (std::size_t i = 0; i < summary.lastDays.size(); ++i) {
        const HistoryDay& day = summary.lastDays[i];
        // The index is 0 for the first day, which therefore gets no comma before it.
        text += (i ? "," : "") + std::string("{\"day\":\"") + day.day +
                "\",\"completed\":" + std::to_string(day.completed) +
                ",\"skipped\":" + std::to_string(day.skipped) +
                ",\"declined\":" + std::to_string(day.declined) +
                ",\"unanswered\":" + std::to_string(day.unanswered) + "}";
    }
    return text + "]}\n";
}
