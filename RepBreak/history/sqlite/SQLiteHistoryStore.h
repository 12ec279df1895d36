#pragma once

#include <memory>
#include <optional>
#include <string>

#include "RepBreak/history/WorkoutHistoryStore.h"
#include "RepBreak/history/sqlite/HistoryDatabase.h"
#include "base/SerialQueue.h"
#include "platform/Console.h"
#include "platform/MainLoop.h"

// The history in an SQLite file, worked on by a thread of its own so the main thread never waits for
// the disk. The first failure (locked, corrupt, read-only, full) gives one log line; from then on the
// store keeps nothing and leaves the file as it is.
class SQLiteHistoryStore final : public WorkoutHistoryStore {
  public:
    struct Ports {
        MainLoop& mainLoop;
        Console& console;
    };

    //! The path may be none (no home): the store is then unusable from the start.
    SQLiteHistoryStore(Ports ports, std::optional<std::string> path);
    //! Finishes the writes already handed over.
    ~SQLiteHistoryStore() override;

    void open(Loaded loaded, Lost lost) override;
    void append(const WorkoutRecord& record, Written written) override;

  private:
    //! On the worker: the one log line and the end of all work.
    void fail(const std::string& reason);
    bool openOnWorker();

    Ports ports;
    std::optional<std::string> path;
    Lost onLost;
    bool failed = false;                                   // worker only
    std::unique_ptr<HistoryDatabase> database;             // worker only
    SerialQueue queue{SerialQueue::AtEnd::finishWaiting};  // last: its end finishes the writes first
};
