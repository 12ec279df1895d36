/*
 * Collects the parts that have something to say as separate lines, then joins them with line
 * breaks. The snooze comes first, then today's count, then the working agents.
 */
#include "RepBreak/shell/TrayToolTip.h"

#include <vector>

std::string TrayToolTip::text(const std::optional<std::string>& snoozedUntil,
                              const std::optional<HistorySummary>& history, int working) {
    std::vector<std::string> lines;
    if (snoozedUntil) {
        lines.push_back("Snoozed until " + *snoozedUntil);
    }
    if (history) {
        int count = history->today;
        // A read history shows even at zero: "0 workouts today", but "1 workout today".
        lines.push_back(std::to_string(count) + (count == 1 ? " workout today" : " workouts today"));
    }
    if (working > 0) {
        lines.push_back(agentsWorking(working));
    }
    std::string text;
    for (const std::string& line : lines) {
        // The break goes before each line but the first, so none trails.
        text += (text.empty() ? "" : "\n") + line;
    }
    return text.empty() ? "Rep-Break" : text;
}

std::string TrayToolTip::agentsWorking(int count) {
    return std::to_string(count) + (count == 1 ? " agent working" : " agents working");
}
