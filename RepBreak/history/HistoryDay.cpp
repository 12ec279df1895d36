/*
 * Adds a count to the tally that matches the outcome, which serves both single new records and
 * whole stored days being merged.
 */
#include "RepBreak/history/HistoryDay.h"

void HistoryDay::add(WorkoutOutcome outcome, int count) {
    switch (outcome) {
        case WorkoutOutcome::completed:
            completed += count;
            break;
        case WorkoutOutcome::skipped:
            skipped += count;
            break;
        case WorkoutOutcome::declined:
            declined += count;
            break;
        case WorkoutOutcome::unanswered:
            unanswered += count;
            break;
    }
}
