#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "RepBreak/history/HistorySummary.h"
#include "RepBreak/history/sqlite/HistoryDatabase.h"

// `repbreak --stats [--json]`: the last days of the workout history on standard output, read without
// starting the application.
class StatsCommand {
  public:
    //! Prints the user's history as a table or as JSON; the exit code.
    static int printUsersHistory(bool json, std::ostream& out, std::ostream& errors);

    //! Reads the history at the path (an absent file is an empty history) as seen on the given day.
    static int run(const std::string& path, const std::string& today, bool json, std::ostream& out,
                   std::ostream& errors);

    static std::string table(const HistorySummary& summary);
    static std::string json(const HistorySummary& summary);
    //! The completed workouts of each agent, one line: "Completed by agent: Claude Code 3, CPU only 2".
    static std::string agentLine(const std::vector<HistoryDatabase::AgentCount>& counts);
    //! The same as a JSON array of {"agent": name or null, "completed": n}.
    static std::string agentJson(const std::vector<HistoryDatabase::AgentCount>& counts);
};
