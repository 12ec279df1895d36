#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "RepBreak/history/HistoryDay.h"
#include "RepBreak/history/WorkoutRecord.h"

// Where the workout history is kept. Calls return at once; the work happens elsewhere, and results
// arrive as main-loop tasks.
class WorkoutHistoryStore {
  public:
    //! The tallies of every day stored, or none when the store cannot be used.
    using Loaded = std::function<void(std::optional<std::vector<HistoryDay>> days)>;
    using Lost = std::function<void()>;
    //! Whether the record was kept.
    using Written = std::function<void(bool kept)>;

    virtual ~WorkoutHistoryStore() = default;
    //! Opens the store and reads it; `lost` runs once if the store later becomes unusable.
    virtual void open(Loaded loaded, Lost lost) = 0;
    //! Keeps the record, after every record appended before it; `written` says whether it was kept.
    virtual void append(const WorkoutRecord& record, Written written) = 0;
};
