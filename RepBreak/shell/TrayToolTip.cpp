#include "RepBreak/shell/TrayToolTip.h"

#include <vector>

std::string TrayToolTip::text(const std::optional<std::string>& snoozedUntil,
                              const std::optional<HistorySummary>& history, int agentsWorking) {
    std::vector<std::string> lines;
    if (snoozedUntil) {
        lines.push_back("Snoozed until " + *snoozedUntil);
    }
    if (history) {
        int count = history->today;
        lines.push_back(std::to_string(count) + (count == 1 ? " workout today" : " workouts today"));
    }
    if (agentsWorking > 0) {
        lines.push_back(std::to_string(agentsWorking) +
                        (agentsWorking == 1 ? " agent working" : " agents working"));
    }
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : "\n") + line;
    }
    return text.empty() ? "Rep-Break" : text;
}
