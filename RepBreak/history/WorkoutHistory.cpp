/*
 * Turns workout events into records and keeps day tallies in memory beside the store. The event
 * methods build a record and pass it to record(), which stamps it, counts it in `days`, hands it
 * to the store and calls refresh() to rebuild the summary. What the store held is added to the
 * same tallies once, in loaded(). After lost() the object stays inert, since nothing here sets
 * `usable` again.
 */
#include "RepBreak/history/WorkoutHistory.h"

#include <cmath>
#include <utility>

#include "base/LocalTime.h"
#include "base/WeakCallback.h"

namespace {

std::string describe(const WorkoutRecord& record) {
    std::string text(outcomeName(record.outcome));
    if (record.exercise) {
        // Squats in category legs with 30 seconds give "completed Squats (legs, 30s)"; a prompt
        // left for 90 seconds gives "unanswered for 90s"; a declined one is just "declined".
        text += " " + *record.exercise + " (" + record.category.value_or("") + ", " +
                std::to_string(record.durationSeconds.value_or(0)) + "s)";
    } else if (record.outcome == WorkoutOutcome::unanswered) {
        text += " for " + std::to_string(record.durationSeconds.value_or(0)) + "s";
    }
    return text;
}

}  // namespace

// weak_from_this() yields a usable pointer only when a shared_ptr owns the object, so the
// constructor is private and this is the way in. make_shared could not reach that constructor.
std::shared_ptr<WorkoutHistory> WorkoutHistory::create(Ports ports) {
    return std::shared_ptr<WorkoutHistory>(new WorkoutHistory(ports));
}

WorkoutHistory::WorkoutHistory(Ports ports) : ports(ports) {}

std::string WorkoutHistory::today() const {
    return LocalTime::format(ports.mainLoop.now(), "%Y-%m-%d");
}

void WorkoutHistory::open() {
    std::weak_ptr<WorkoutHistory> weak = weak_from_this();
    ports.store.open(whileAlive(weak, &WorkoutHistory::loaded), whileAlive(weak, &WorkoutHistory::lost));
    // The day rolls over at local midnight; a minute late is soon enough for "today".
    dayTimer = ports.mainLoop.scheduleRepeating(Seconds(60), whileAlive(weak, [](WorkoutHistory& self) {
                                                    if (self.shownDay != self.today()) {
                                                        self.refresh();
                                                    }
                                                }));
}

void WorkoutHistory::loaded(std::optional<std::vector<HistoryDay>> stored) {
    if (!stored) {
        lost();
        return;
    }
    // Records made while the store was being read are already counted here; the read did not see them.
    for (const HistoryDay& day : *stored) {
        HistoryDay& into = days.try_emplace(day.day, HistoryDay{day.day}).first->second;
        // Adds instead of assigning: 2 completed in the store and 1 recorded during the read make
        // 3.
        into.add(WorkoutOutcome::completed, day.completed);
        into.add(WorkoutOutcome::skipped, day.skipped);
        into.add(WorkoutOutcome::declined, day.declined);
        into.add(WorkoutOutcome::unanswered, day.unanswered);
    }
    // Must precede refresh(), which publishes no summary until this is set.
    isLoaded = true;
    refresh();
    const HistorySummary& now = *summary.get();
    ports.console.print("📊 [Rep-Break] History loaded: " + std::to_string(now.today) +
                        " completed today, streak " + std::to_string(now.streak) +
                        (now.streak == 1 ? " day" : " days"));
}

void WorkoutHistory::lost() {
    usable = false;
    isLoaded = false;
    days.clear();
    // Otherwise the user's return would still try to record these prompts.
    pendingPrompts.clear();
    summary.set(std::optional<HistorySummary>());
}

void WorkoutHistory::refresh() {
    // Moves on even when no summary is published, so the minute timer calls refresh() once per new
    // day and not on every tick.
    shownDay = today();
    if (usable && isLoaded) {
        summary = HistorySummary::of(days, shownDay);
    }
}

void WorkoutHistory::watch(Published<bool>& awaitingUser) {
    // Read directly so that promptOffered() goes by the detector's present state before any
    // callback has run.
    userAway = awaitingUser.get();
    awaitingSubscription =
        awaitingUser.subscribe(whileAlive(weak_from_this(), &WorkoutHistory::awaitingChanged));
}

void WorkoutHistory::awaitingChanged(bool awaiting) {
    userAway = awaiting;
    if (awaiting || pendingPrompts.empty()) {
        return;
    }
    // Empties the member before recording, so no offer can be recorded twice.
    std::vector<Instant> unanswered = std::exchange(pendingPrompts, {});
    for (Instant offered : unanswered) {
        WorkoutRecord entry;
        entry.outcome = WorkoutOutcome::unanswered;
        // Whole seconds, rounded down: a wait of 90.7 seconds is kept as 90.
        entry.durationSeconds =
            static_cast<std::int64_t>(std::trunc(secondsBetween(offered, ports.mainLoop.now())));
        record(std::move(entry));
    }
}

void WorkoutHistory::promptOffered() {
    if (usable && userAway) {
        pendingPrompts.push_back(ports.mainLoop.now());
    }
}

void WorkoutHistory::promptAccepted() {
    // Accepting records nothing itself; the outcome follows when the exercise is completed or
    // skipped. Without the clearing, the prompt would count as unanswered too.
    pendingPrompts.clear();
}

void WorkoutHistory::promptDeclined() {
    // One answer settles every waiting prompt: three offers and one refusal leave a single
    // declined record.
    pendingPrompts.clear();
    WorkoutRecord entry;
    entry.outcome = WorkoutOutcome::declined;
    record(std::move(entry));
}

void WorkoutHistory::exerciseCompleted(const Exercise& exercise) {
    recordExercise(WorkoutOutcome::completed, exercise);
}

void WorkoutHistory::exerciseSkipped(const Exercise& exercise) {
    recordExercise(WorkoutOutcome::skipped, exercise);
}

void WorkoutHistory::recordExercise(WorkoutOutcome outcome, const Exercise& exercise) {
    WorkoutRecord entry;
    entry.outcome = outcome;
    entry.exercise = exercise.name;
    entry.category = std::string(rawValue(exercise.category));
    entry.durationSeconds = exercise.duration;
    record(std::move(entry));
}

void WorkoutHistory::record(WorkoutRecord entry) {
    if (!usable) {
        return;
    }
    entry.at = ports.mainLoop.now();
    entry.day = today();
    if (attribution) {
        entry.agent = attribution();
    }
    // Counted before the store answers, so the summary shows the workout at once. Before loading
    // has finished the count waits in `days` for loaded() to add the stored ones.
    days.try_emplace(entry.day, HistoryDay{entry.day}).first->second.add(entry.outcome);
    // Said once the store answers: a write that failed (a full disk) is not reported as kept.
    ports.store.append(
        entry, whileAlive(weak_from_this(), [text = describe(entry)](WorkoutHistory& self, bool kept) {
            self.ports.console.print(kept ? "📊 [Rep-Break] Workout recorded: " + text
                                          : "\u26A0\uFE0F [Rep-Break] Workout not recorded: " + text);
        }));
    refresh();
}
