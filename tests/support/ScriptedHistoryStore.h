#pragma once

#include <optional>
#include <vector>

#include "RepBreak/history/WorkoutHistoryStore.h"
#include "platform/MainLoop.h"

// A history store that answers the read with the days given (none: unusable) on the next main-loop turn,
// and keeps every record appended, saying so at once (or that it was not kept, once `failWrites` is set).
class ScriptedHistoryStore final : public WorkoutHistoryStore {
  public:
    explicit ScriptedHistoryStore(MainLoop& loop) : loop(loop) {}
    void open(Loaded loaded, Lost lost) override {
        onLost = std::move(lost);
        loop.post([loaded, days = stored] { loaded(days); });
    }
    void append(const WorkoutRecord& record, Written written) override {
        if (!failWrites) {
            records.push_back(record);
        }
        written(!failWrites);
    }

    MainLoop& loop;
    std::optional<std::vector<HistoryDay>> stored = std::vector<HistoryDay>{};
    std::vector<WorkoutRecord> records;
    bool failWrites = false;
    Lost onLost;
};
