#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RepBreak/history/HistorySummary.h"
#include "RepBreak/history/WorkoutHistoryStore.h"
#include "RepBreak/workout/WorkoutJournal.h"
#include "base/Published.h"
#include "platform/Console.h"
#include "platform/MainLoop.h"
#include "platform/Timer.h"

// Records how each workout ends and keeps the summary the settings window and the tray show.
// A prompt offered to the user and answered neither way is recorded as unanswered, once, when the
// detector says the user is back (a key press, another application in front), with the whole time it
// waited. Main thread only.
class WorkoutHistory final : public WorkoutJournal, public std::enable_shared_from_this<WorkoutHistory> {
  public:
    struct Ports {
        MainLoop& mainLoop;
        Console& console;
        WorkoutHistoryStore& store;
    };

    static std::shared_ptr<WorkoutHistory> create(Ports ports);
    WorkoutHistory(const WorkoutHistory&) = delete;
    WorkoutHistory& operator=(const WorkoutHistory&) = delete;

    //! Opens the store; the summary includes what it holds once it has been read.
    void open();
    //! Follows the detector's wait for the user to see them come back to an unanswered prompt.
    void watch(Published<bool>& awaitingUser);
    //! A workout prompt was announced to the user (panel and notification). Kept only while the
    //! detector awaits the user: one that comes back before the announcement has nothing to answer.
    void promptOffered();
    //! Which agent each record is put down to, asked as it is recorded; none: no agent.
    void attributeTo(std::function<std::optional<std::string>()> agentNow) {
        attribution = std::move(agentNow);
    }

    void exerciseCompleted(const Exercise& exercise) override;
    void exerciseSkipped(const Exercise& exercise) override;
    void promptAccepted() override;
    void promptDeclined() override;

    //! None while there is no history: before the store was read, or when it cannot be used.
    Published<std::optional<HistorySummary>> summary;

  private:
    explicit WorkoutHistory(Ports ports);
    void awaitingChanged(bool awaiting);
    void record(WorkoutRecord record);
    void recordExercise(WorkoutOutcome outcome, const Exercise& exercise);
    void loaded(std::optional<std::vector<HistoryDay>> days);
    void lost();
    void refresh();
    std::string today() const;

    Ports ports;
    bool usable = true;
    bool isLoaded = false;
    std::map<std::string, HistoryDay> days;
    std::vector<Instant> pendingPrompts;
    bool userAway = true;  // until watched, every offer counts
    std::string shownDay;
    Subscription awaitingSubscription;
    std::unique_ptr<Timer> dayTimer;
    std::function<std::optional<std::string>()> attribution;
};
