/*
 * Keeps the built-in exercises as a constant table, copies them into a catalogue's list at
 * construction and picks from that list at random. The picks fall back in steps: a category
 * without entries leads to a pick from the whole list, and an empty list leads to a built-in
 * exercise that is not part of it. One random source serves both ids and picks; it is held by
 * reference, so it must outlive the catalogue.
 */
#include "RepBreak/workout/ExerciseCatalogue.h"

#include <utility>

#include "RepBreak/workout/ShownText.h"

namespace {

// A table row: an Exercise without its id, which can only be drawn at run time. The text is plain
// pointers here and is copied into strings by makeStandard.
struct Entry {
    ExerciseCategory category;
    const char* name;
    const char* description;
    std::int64_t duration;
    const char* icon;
};

using C = ExerciseCategory;

// Five rows for each category. The duration is the whole countdown in seconds and may exceed the
// hold named in the text: Chest Opener holds 15s and runs 20. Each icon must be a name in the
// Symbols table, or nothing is drawn for it.
const Entry standardEntries[] = {
    {C::stretch, shownText("RepBreak", "Chest Opener"),
     shownText("RepBreak", "Clasp hands behind back, lift arms, open chest. Hold 15s."), 20,
     "figure.arms.open"},
    {C::stretch, shownText("RepBreak", "Neck Rolls"),
     shownText("RepBreak", "Slowly roll your head in a circle. 5 times each direction."), 20,
     "arrow.triangle.2.circlepath"},
    {C::stretch, shownText("RepBreak", "Shoulder Shrugs"),
     shownText("RepBreak", "Raise shoulders to ears, hold 3s, release. Repeat 5 times."), 20,
     "arrow.up.and.down"},
    {C::stretch, shownText("RepBreak", "Wrist Circles"),
     shownText("RepBreak", "Rotate wrists slowly. 10 circles each direction."), 15, "rotate.3d"},
    {C::stretch, shownText("RepBreak", "Hip Flexor Stretch"),
     shownText("RepBreak", "Step forward into lunge, push hips forward. Hold 15s each side."), 30,
     "figure.cooldown"},
    {C::strength, shownText("RepBreak", "Chair Squats"),
     shownText("RepBreak", "Stand up from chair, sit back down slowly. 10 reps."), 30, "figure.stand"},
    {C::strength, shownText("RepBreak", "Calf Raises"),
     shownText("RepBreak", "Rise onto toes, hold 2s, lower. 15 reps."), 25, "figure.walk"},
    {C::strength, shownText("RepBreak", "Desk Push-Ups"),
     shownText("RepBreak", "Hands on desk, do 10 push-ups at an angle."), 25,
     "figure.strengthtraining.traditional"},
    {C::strength, shownText("RepBreak", "Wall Sits"),
     shownText("RepBreak", "Back against wall, slide down to 90\u00B0 knee bend. Hold 30s."), 35,
     "figure.stand"},
    {C::strength, shownText("RepBreak", "Tricep Dips"),
     shownText("RepBreak", "Hands on chair edge, lower body, push back up. 10 reps."), 30,
     "figure.strengthtraining.functional"},
    {C::eyeCare, shownText("RepBreak", "20-20-20 Rule"),
     shownText("RepBreak", "Look at something 20 feet away for 20 seconds."), 20, "eye"},
    {C::eyeCare, shownText("RepBreak", "Eye Circles"),
     shownText("RepBreak", "Roll eyes slowly in circles. 5 times each direction."), 15, "circle.dashed"},
    {C::eyeCare, shownText("RepBreak", "Palming"),
     shownText("RepBreak", "Cup warm palms over closed eyes. Breathe deeply for 20s."), 25,
     "hand.raised.fill"},
    {C::eyeCare, shownText("RepBreak", "Focus Shifts"),
     shownText("RepBreak", "Focus on finger close to face, then far object. Repeat 10x."), 20,
     "eye.trianglebadge.exclamationmark"},
    {C::eyeCare, shownText("RepBreak", "Blinking Breaks"),
     shownText("RepBreak", "Blink rapidly 20 times, then close eyes and relax for 10s."), 15, "eye.slash"},
    {C::posture, shownText("RepBreak", "Wall Angels"),
     shownText("RepBreak", "Back against wall, slide arms up and down like snow angel. 10 reps."), 30,
     "figure.wave"},
    {C::posture, shownText("RepBreak", "Chin Tucks"),
     shownText("RepBreak", "Pull chin back, creating a double chin. Hold 5s. 8 reps."), 25, "face.smiling"},
    {C::posture, shownText("RepBreak", "Thoracic Extension"),
     shownText("RepBreak", "Hands behind head, arch upper back over chair. Hold 10s. 5 reps."), 25,
     "figure.flexibility"},
    {C::posture, shownText("RepBreak", "Shoulder Blade Squeeze"),
     shownText("RepBreak", "Squeeze shoulder blades together, hold 5s. Repeat 10 times."), 25,
     "arrow.left.and.right"},
    {C::posture, shownText("RepBreak", "Cat-Cow Stretch"),
     shownText("RepBreak", "Arch back up (cat), then dip down (cow). Alternate 10 times."), 30,
     "arrow.up.arrow.down"},
};

std::vector<Exercise> makeStandard(RandomSource& random) {
    std::vector<Exercise> list;
    for (const Entry& entry : standardEntries) {
        // Values go by position in the order of Exercise's fields, where the category comes last,
        // not first as in Entry. A field added or moved there must be followed here and in
        // fallbackExercise.
        list.push_back({Uuid::random(random), entry.name, entry.description, entry.duration, entry.icon,
                        entry.category});
    }
    return list;
}

}  // namespace

ExerciseCatalogue::ExerciseCatalogue(RandomSource& random) : random(random), list(makeStandard(random)) {}

ExerciseCatalogue::ExerciseCatalogue(RandomSource& random, std::vector<Exercise> entries)
    : random(random), list(std::move(entries)) {}

Exercise ExerciseCatalogue::randomExercise() const {
    // An empty list has no valid index to draw, so this check must come before the pick.
    if (list.empty()) {
        return fallbackExercise();
    }
    return list[random.uniformBelow(list.size())];
}

Exercise ExerciseCatalogue::randomExercise(ExerciseCategory category) const {
    // Pointers avoid copying the strings of every match; they stay valid because the list does not
    // change during the call. Only the chosen entry is copied, on return. In the standard set each
    // category has five matches, so each has a chance of one in five.
    std::vector<const Exercise*> matching;
    for (const Exercise& exercise : list) {
        if (exercise.category == category) {
            matching.push_back(&exercise);
        }
    }
    if (matching.empty()) {
        return randomExercise();
    }
    return *matching[random.uniformBelow(matching.size())];
}

Exercise ExerciseCatalogue::fallbackExercise() const {
    // The id is drawn anew, so two fallback exercises differ under sameIdentity although their
    // text is equal. Drawing from the source is possible in a const method because the member is a
    // reference.
    return {Uuid::random(random),
            shownText("RepBreak", "Quick Stretch"),
            shownText("RepBreak", "Stand up, stretch your arms overhead, and breathe deeply."),
            15,
            "figure.stand",
            ExerciseCategory::stretch};
}
