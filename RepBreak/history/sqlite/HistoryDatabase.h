#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RepBreak/history/HistoryDay.h"
#include "RepBreak/history/WorkoutRecord.h"

struct sqlite3;

// The workout history in an SQLite file. Opening brings the schema (PRAGMA user_version) up to date,
// one transaction per step; it never deletes or replaces a file it cannot use; a read-only look takes an
// older schema as it is. One thread at a time.
class HistoryDatabase {
  public:
    enum class Access { readWrite, readOnly };
    static constexpr int schemaVersion = 2;
    //! Completed workouts by agent.
    struct AgentCount {
        std::optional<std::string> agent;  // none: the CPU told, or recorded before agents were
        int completed = 0;
        bool operator==(const AgentCount&) const = default;
    };

    //! The open database, or none with the reason in `error`. readOnly never creates nor migrates.
    static std::unique_ptr<HistoryDatabase> open(const std::string& path, Access access, std::string& error);
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase&) = delete;
    HistoryDatabase& operator=(const HistoryDatabase&) = delete;

    //! Appends the record in a transaction of its own; false with the reason in `error`.
    bool insert(const WorkoutRecord& record, std::string& error);
    //! The tallies of every day, oldest first.
    std::optional<std::vector<HistoryDay>> days(std::string& error);
    //! The completed workouts of each agent, none's first, then by name.
    std::optional<std::vector<AgentCount>> agents(std::string& error);
    //! Every record, oldest first.
    std::optional<std::vector<WorkoutRecord>> records(std::string& error);
    int version(std::string& error);

    //! `$XDG_DATA_HOME/RepBreak/history.sqlite`, with ~/.local/share where XDG_DATA_HOME is unset or
    //! relative; none without a home.
    static std::optional<std::string> defaultPath(const char* xdgDataHome, const char* home);

  private:
    explicit HistoryDatabase(sqlite3* db) : db(db) {}
    bool migrate(std::string& error);
    bool execute(const char* sql, std::string& error);
    std::string message() const;

    sqlite3* db;
};
