/*
 * Checks the built-in exercise list entry by entry and the random draws by statistics. Draws are
 * counted by exercise id, and the counts are reduced to one chi-square value that must stay below
 * a fixed limit. The random source is the system's and takes no seed here, so the uniformity tests
 * can fail by chance, though very rarely. Other tests cover ids, category names and what is drawn
 * when the catalogue or a category has no entries.
 */
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "RepBreak/workout/ExerciseCatalogue.h"
#include "platform/linux/random/SystemRandomSource.h"

namespace {

using Row = std::tuple<ExerciseCategory, std::string, std::string, std::int64_t, std::string>;
using C = ExerciseCategory;

// The order matters, as entries are compared by position: five each of stretch, strength, eye care
// and posture. Ids are left out because they differ from one catalogue to the next. A new built-in
// exercise needs a row here and new totals in the tests that expect 20 entries or five per
// category.
const std::vector<Row> expected = {
    {C::stretch, "Chest Opener", "Clasp hands behind back, lift arms, open chest. Hold 15s.", 20,
     "figure.arms.open"},
    {C::stretch, "Neck Rolls", "Slowly roll your head in a circle. 5 times each direction.", 20,
     "arrow.triangle.2.circlepath"},
    {C::stretch, "Shoulder Shrugs", "Raise shoulders to ears, hold 3s, release. Repeat 5 times.", 20,
     "arrow.up.and.down"},
    {C::stretch, "Wrist Circles", "Rotate wrists slowly. 10 circles each direction.", 15, "rotate.3d"},
    {C::stretch, "Hip Flexor Stretch", "Step forward into lunge, push hips forward. Hold 15s each side.", 30,
     "figure.cooldown"},
    {C::strength, "Chair Squats", "Stand up from chair, sit back down slowly. 10 reps.", 30, "figure.stand"},
    {C::strength, "Calf Raises", "Rise onto toes, hold 2s, lower. 15 reps.", 25, "figure.walk"},
    {C::strength, "Desk Push-Ups", "Hands on desk, do 10 push-ups at an angle.", 25,
     "figure.strengthtraining.traditional"},
    {C::strength, "Wall Sits", "Back against wall, slide down to 90\xC2\xB0 knee bend. Hold 30s.", 35,
     "figure.stand"},
    {C::strength, "Tricep Dips", "Hands on chair edge, lower body, push back up. 10 reps.", 30,
     "figure.strengthtraining.functional"},
    {C::eyeCare, "20-20-20 Rule", "Look at something 20 feet away for 20 seconds.", 20, "eye"},
    {C::eyeCare, "Eye Circles", "Roll eyes slowly in circles. 5 times each direction.", 15, "circle.dashed"},
    {C::eyeCare, "Palming", "Cup warm palms over closed eyes. Breathe deeply for 20s.", 25,
     "hand.raised.fill"},
    {C::eyeCare, "Focus Shifts", "Focus on finger close to face, then far object. Repeat 10x.", 20,
     "eye.trianglebadge.exclamationmark"},
    {C::eyeCare, "Blinking Breaks", "Blink rapidly 20 times, then close eyes and relax for 10s.", 15,
     "eye.slash"},
    {C::posture, "Wall Angels", "Back against wall, slide arms up and down like snow angel. 10 reps.", 30,
     "figure.wave"},
    {C::posture, "Chin Tucks", "Pull chin back, creating a double chin. Hold 5s. 8 reps.", 25,
     "face.smiling"},
    {C::posture, "Thoracic Extension", "Hands behind head, arch upper back over chair. Hold 10s. 5 reps.", 25,
     "figure.flexibility"},
    {C::posture, "Shoulder Blade Squeeze", "Squeeze shoulder blades together, hold 5s. Repeat 10 times.", 25,
     "arrow.left.and.right"},
    {C::posture, "Cat-Cow Stretch", "Arch back up (cat), then dip down (cow). Alternate 10 times.", 30,
     "arrow.up.arrow.down"},
};

// Critical values of the chi-square distribution at p = 1e-6: a fair source fails one run in a million.
constexpr double chiSquare19 = 63.68;
// The number in each name is the degrees of freedom, one less than the number of cells: 20 entries
// give 19, five give 4. A test with another number of cells needs its own limit.
constexpr double chiSquare4 = 33.38;

// Sums the squared distance from the expected count, divided by that count. With 40000 draws over
// 20 cells, 2000 are expected in each, so a cell with 2100 adds 100 * 100 / 2000 = 5. The map must
// not hold more keys than there are cells, or the part for missing cells turns negative and hides
// a deviation.
double chiSquare(const std::map<std::string, int>& counts, int cells, int draws) {
    // The cast avoids an integer division, which would drop the fraction.
    double expectedCount = static_cast<double>(draws) / cells;
    double sum = 0;
    for (auto& [id, count] : counts) {
        sum += (count - expectedCount) * (count - expectedCount) / expectedCount;
    }
    // Cells never drawn count too.
    sum += (cells - static_cast<int>(counts.size())) * expectedCount;
    return sum;
}

TEST(ExerciseCatalogue, TwentyEntriesExactlyAsListed) {
    SystemRandomSource random;
    ExerciseCatalogue catalogue(random);
    // Stops the test on a wrong size, since the loop below indexes entries by the length of the
    // expected list.
    ASSERT_EQ(catalogue.entries().size(), 20u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Exercise& e = catalogue.entries()[i];
        EXPECT_EQ(Row(e.category, e.name, e.description, e.duration, e.icon), expected[i])
            << "entry " << i + 1;
    }
}

TEST(ExerciseCatalogue, IdsAreStableWithinACatalogueAndDifferBetweenCatalogues) {
    SystemRandomSource random;
    ExerciseCatalogue first(random);
    ExerciseCatalogue second(random);
    // A set drops duplicates, so 20 members at the end mean 20 different ids.
    std::set<Uuid> ids;
    for (std::size_t i = 0; i < 20; ++i) {
        ids.insert(first.entries()[i].id);
        EXPECT_NE(first.entries()[i].id, second.entries()[i].id);
    }
    EXPECT_EQ(ids.size(), 20u);
    std::set<Uuid> picked;
    for (int i = 0; i < 500; ++i) {
        picked.insert(first.randomExercise().id);
    }
    // std::includes needs sorted ranges, which sets provide. A draw that made a new id instead of
    // keeping the entry's own would fail here.
    EXPECT_TRUE(std::includes(ids.begin(), ids.end(), picked.begin(), picked.end()));
    EXPECT_EQ(first.entries()[3].id.text().size(), 36u);
    // Position 14 follows two groups of 8 and 4 digits with their hyphens, and holds the UUID
    // version: 4 for random ones.
    EXPECT_EQ(first.entries()[3].id.text()[14], '4');
}

TEST(ExerciseCatalogue, CategoriesFromStrings) {
    EXPECT_EQ(exerciseCategoryFromRawValue("Stretch"), C::stretch);
    EXPECT_EQ(exerciseCategoryFromRawValue("Strength"), C::strength);
    EXPECT_EQ(exerciseCategoryFromRawValue("Eye Care"), C::eyeCare);
    EXPECT_EQ(exerciseCategoryFromRawValue("Posture"), C::posture);
    // Matching is exact: a different case, a missing space or a trailing space gives no category.
    for (const char* text : {"eye care", "EYE CARE", "EyeCare", "", "Stretch "}) {
        EXPECT_EQ(exerciseCategoryFromRawValue(text), std::nullopt) << text;
    }
    std::vector<std::string_view> names;
    // Also fixes the order in which the categories are listed, not just their names.
    for (auto category : allExerciseCategories) {
        names.push_back(rawValue(category));
    }
    EXPECT_EQ(names, (std::vector<std::string_view>{"Stretch", "Strength", "Eye Care", "Posture"}));
}

TEST(ExerciseCatalogue, WholeCatalogueDrawsAreUniform) {
    SystemRandomSource random;
    ExerciseCatalogue catalogue(random);
    // Gives 2000 expected draws per entry, so an entry that is never drawn would by itself add
    // 2000 to the sum, far over the limit.
    constexpr int draws = 40000;
    std::map<std::string, int> counts;
    for (int i = 0; i < draws; ++i) {
        ++counts[catalogue.randomExercise().id.text()];
    }
    EXPECT_EQ(counts.size(), 20u);
    EXPECT_LT(chiSquare(counts, 20, draws), chiSquare19);
}

TEST(ExerciseCatalogue, CategoryDrawsStayInTheCategoryAndAreUniform) {
    SystemRandomSource random;
    ExerciseCatalogue catalogue(random);
    constexpr int draws = 10000;
    for (auto category : allExerciseCategories) {
        std::map<std::string, int> counts;
        for (int i = 0; i < draws; ++i) {
            Exercise e = catalogue.randomExercise(category);
            // Stops at the first stray draw, which would otherwise add a sixth cell to a count
            // meant for five.
            ASSERT_EQ(e.category, category);
            ++counts[e.id.text()];
        }
        EXPECT_EQ(counts.size(), 5u);
        EXPECT_LT(chiSquare(counts, 5, draws), chiSquare4) << rawValue(category);
    }
}

// Five does not divide a power of two, so a plain remainder favours low values: three random bits
// modulo 5 give 0, 1 and 2 twice as often as 3 and 4.
TEST(ExerciseCatalogue, BoundedDrawsAreUniformForAwkwardBounds) {
    SystemRandomSource random;
    constexpr int draws = 30000;
    std::map<std::string, int> counts;
    for (int i = 0; i < draws; ++i) {
        std::uint64_t value = random.uniformBelow(5);
        ASSERT_LT(value, 5u);
        ++counts[std::to_string(value)];
    }
    EXPECT_LT(chiSquare(counts, 5, draws), chiSquare4);
    // A bound of 1 leaves 0 as the only result.
    EXPECT_EQ(random.uniformBelow(1), 0u);
}

TEST(ExerciseCatalogue, EmptyCatalogueFallsBack) {
    SystemRandomSource random;
    ExerciseCatalogue empty(random, {});
    Exercise first = empty.randomExercise();
    // The requested category is ignored here: the fallback is a stretch even when posture is asked
    // for.
    Exercise second = empty.randomExercise(C::posture);
    for (const Exercise& e : {first, second}) {
        EXPECT_EQ(Row(e.category, e.name, e.description, e.duration, e.icon),
                  Row(C::stretch, "Quick Stretch",
                      "Stand up, stretch your arms overhead, and breathe deeply.", 15, "figure.stand"));
    }
    // The fallback is not one stored entry: each call gives it a new id.
    EXPECT_NE(first.id, second.id);
}

TEST(ExerciseCatalogue, CategoryWithoutEntriesDrawsFromAll) {
    SystemRandomSource random;
    ExerciseCatalogue full(random);
    // Relies on the built-in list starting with its five stretches.
    std::vector<Exercise> stretches(full.entries().begin(), full.entries().begin() + 5);
    ExerciseCatalogue onlyStretch(random, stretches);
    // Repeated because the draws are random. Each has to give a stretch instead of failing or
    // using the fallback exercise.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(onlyStretch.randomExercise(C::eyeCare).category, C::stretch);
    }
}

TEST(ExerciseCatalogue, CopiesAreIndependent) {
    SystemRandomSource random;
    ExerciseCatalogue catalogue(random);
    // Takes a copy of the entry, so the new name must not reach the catalogue.
    Exercise copy = catalogue.entries()[0];
    copy.name = "changed";
    EXPECT_EQ(catalogue.entries()[0].name, "Chest Opener");
}

}  // namespace
