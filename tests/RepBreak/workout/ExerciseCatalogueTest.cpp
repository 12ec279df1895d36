/*
 * Checks the built-in exercise table, the ids its entries carry, the parsing of category names and
 * the random draws, with the system's random source throughout. Draws are tallied by id or value,
 * and chiSquare turns a tally into one figure that is held against a critical value, so uniformity
 * is judged with a tiny, accepted chance of a false alarm. The last cases cover an empty
 * catalogue, a category without entries and the independence of copies.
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

// Critical values of the chi-square distribution at p = 1e-6: a fair source fails one run in a million.
constexpr double chiSquare19 = 63.68;
// The number in the name is the degrees of freedom, one less than the cells: 19 for twenty
// exercises, 4 for five values. Another number of cells needs another constant.
constexpr double chiSquare4 = 33.38;

// Sums the squared deviation from the expected count, divided by that count. With 10000 draws over
// 5 cells 2000 are expected, so a cell drawn 2100 times adds 100 * 100 / 2000 = 5. A cell never
// drawn is missing from the map and adds the expected count itself, 2000. Both cells and draws
// must be above zero.
double chiSquare(const std::map<std::string, int>& counts, int cells, int draws) {
    double expectedCount = static_cast<double>(draws) / cells;
    double sum = 0;
    for (auto& [id, count] : counts) {
        sum += (count - expectedCount) * (count - expectedCount) / expectedCount;
    }
    // Cells never drawn count too.
    sum += (cells - static_cast<int>(counts.size())) * expectedCount;
    return sum;
}

// Leaves out the id, which differs from catalogue to catalogue; the rest can be compared to the
// letter.
Row rowOf(const Exercise& e) {
    return {e.category, e.name, e.description, e.duration, e.icon};
}

// The table itself stands in the catalogue alone; its German catalogue and the symbol table check its
// texts and icons (exercise_texts_tests). Here: a few entries to the letter and what holds for all.
TEST(ExerciseCatalogue, StandardEntries) {
    SystemRandomSource random;
    ExerciseCatalogue catalogue(random);
    const std::vector<Exercise>& entries = catalogue.entries();
    ASSERT_EQ(entries.size(), 20u);
    // The four entries spelled out, 0, 8, 10 and 19, come from four different categories.
    EXPECT_EQ(rowOf(entries[0]),
              Row(C::stretch, "Chest Opener", "Clasp hands behind back, lift arms, open chest. Hold 15s.", 20,
                  "figure.arms.open"));
    EXPECT_EQ(rowOf(entries[8]),
              Row(C::strength, "Wall Sits",
                  "Back against wall, slide down to 90\xC2\xB0 knee bend. Hold 30s.", 35, "figure.stand"));
    EXPECT_EQ(rowOf(entries[10]),
              Row(C::eyeCare, "20-20-20 Rule", "Look at something 20 feet away for 20 seconds.", 20, "eye"));
    EXPECT_EQ(rowOf(entries[19]),
              Row(C::posture, "Cat-Cow Stretch",
                  "Arch back up (cat), then dip down (cow). Alternate 10 times.", 30, "arrow.up.arrow.down"));
    std::set<std::string> names;
    std::set<std::string> descriptions;
    std::int64_t total = 0;
    // Integer division turns an index into its category: 0 to 4 give 0, 8 gives 1 and 19 gives 3.
    // Moving an entry across a border of five breaks this even if the table's contents stay the
    // same.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Exercise& e = entries[i];
        // Five of each category, laid out in the chips' order.
        EXPECT_EQ(e.category, allExerciseCategories[i / 5]) << e.name;
        EXPECT_GE(e.duration, 15) << e.name;
        EXPECT_LE(e.duration, 35) << e.name;
        names.insert(e.name);
        descriptions.insert(e.description);
        total += e.duration;
    }
    // A set drops duplicates, so a smaller size means that two entries share a name.
    EXPECT_EQ(names.size(), 20u);
    EXPECT_EQ(descriptions.size(), 20u);
    // All twenty take eight minutes: a changed length shows here.
    EXPECT_EQ(total, 480);
}

TEST(ExerciseCatalogue, IdsAreStableWithinACatalogueAndDifferBetweenCatalogues) {
    SystemRandomSource random;
    ExerciseCatalogue first(random);
    ExerciseCatalogue second(random);
    std::set<Uuid> ids;
    for (std::size_t i = 0; i < 20; ++i) {
        ids.insert(first.entries()[i].id);
        // The same exercise in two catalogues: equal in content, yet never equal in id.
        EXPECT_NE(first.entries()[i].id, second.entries()[i].id);
    }
    EXPECT_EQ(ids.size(), 20u);
    std::set<Uuid> picked;
    for (int i = 0; i < 500; ++i) {
        picked.insert(first.randomExercise().id);
    }
    // std::includes needs both ranges sorted, which a std::set provides. It asks that each drawn
    // id belongs to this catalogue, not that every exercise was drawn.
    EXPECT_TRUE(std::includes(ids.begin(), ids.end(), picked.begin(), picked.end()));
    EXPECT_EQ(first.entries()[3].id.text().size(), 36u);
    // In the 36-character form index 14 follows the second hyphen and holds the UUID's version, 4
    // for a random one.
    EXPECT_EQ(first.entries()[3].id.text()[14], '4');
}

TEST(ExerciseCatalogue, CategoriesFromStrings) {
    EXPECT_EQ(exerciseCategoryFromRawValue("Stretch"), C::stretch);
    EXPECT_EQ(exerciseCategoryFromRawValue("Strength"), C::strength);
    EXPECT_EQ(exerciseCategoryFromRawValue("Eye Care"), C::eyeCare);
    EXPECT_EQ(exerciseCategoryFromRawValue("Posture"), C::posture);
    // The match is exact: case, the inner space and a trailing space all count, and the empty
    // string is no category.
    for (const char* text : {"eye care", "EYE CARE", "EyeCare", "", "Stretch "}) {
        EXPECT_EQ(exerciseCategoryFromRawValue(text), std::nullopt) << text;
    }
    std::vector<std::string_view> names;
    for (auto category : allExerciseCategories) {
        names.push_back(rawValue(category));
    }
    EXPECT_EQ(names, (std::vector<std::string_view>{"Stretch", "Strength", "Eye Care", "Posture"}));
}

TEST(ExerciseCatalogue, WholeCatalogueDrawsAreUniform) {
    SystemRandomSource random;
    ExerciseCatalogue catalogue(random);
    constexpr int draws = 40000;
    std::map<std::string, int> counts;
    for (int i = 0; i < draws; ++i) {
        ++counts[catalogue.randomExercise().id.text()];
    }
    // Each exercise is expected 2000 times in 40000 draws, so one that is missing altogether is no
    // accident.
    EXPECT_EQ(counts.size(), 20u);
    EXPECT_LT(chiSquare(counts, 20, draws), chiSquare19);
}

TEST(ExerciseCatalogue, CategoryDrawsStayInTheCategoryAndAreUniform) {
    SystemRandomSource random;
    ExerciseCatalogue catalogue(random);
    constexpr int draws = 10000;
    for (auto category : allExerciseCategories) {
        // A new tally for each category: five entries, 2000 draws expected of each.
        std::map<std::string, int> counts;
        for (int i = 0; i < draws; ++i) {
            Exercise e = catalogue.randomExercise(category);
            // Asserted, so that a wrong category ends the test at once and does not report
            // thousands of failures.
            ASSERT_EQ(e.category, category);
            ++counts[e.id.text()];
        }
        EXPECT_EQ(counts.size(), 5u);
        EXPECT_LT(chiSquare(counts, 5, draws), chiSquare4) << rawValue(category);
    }
}

TEST(ExerciseCatalogue, BoundedDrawsAreUniformForAwkwardBounds) {
    SystemRandomSource random;
    constexpr int draws = 30000;
    std::map<std::string, int> counts;
    for (int i = 0; i < draws; ++i) {
        // No power of two is a multiple of 5, so random bits cannot be shared out evenly among
        // five values without rejecting some. Of 30000 draws 6000 are expected for each.
        std::uint64_t value = random.uniformBelow(5);
        ASSERT_LT(value, 5u);
        ++counts[std::to_string(value)];
    }
    EXPECT_LT(chiSquare(counts, 5, draws), chiSquare4);
    // The bound is exclusive, so 1 leaves only 0.
    EXPECT_EQ(random.uniformBelow(1), 0u);
}

TEST(ExerciseCatalogue, EmptyCatalogueFallsBack) {
    SystemRandomSource random;
    ExerciseCatalogue empty(random, {});
    Exercise first = empty.randomExercise();
    // The category asked for makes no difference here: with no entries at all, both calls give the
    // same stretch.
    Exercise second = empty.randomExercise(C::posture);
    for (const Exercise& e : {first, second}) {
        EXPECT_EQ(rowOf(e),
                  Row(C::stretch, "Quick Stretch",
                      "Stand up, stretch your arms overhead, and breathe deeply.", 15, "figure.stand"));
    }
    // Each fallback gets an id of its own, although everything else in the two is equal.
    EXPECT_NE(first.id, second.id);
}

TEST(ExerciseCatalogue, CategoryWithoutEntriesDrawsFromAll) {
    SystemRandomSource random;
    ExerciseCatalogue full(random);
    // The first five entries are the stretches, by the layout that StandardEntries checks.
    std::vector<Exercise> stretches(full.entries().begin(), full.entries().begin() + 5);
    ExerciseCatalogue onlyStretch(random, stretches);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(onlyStretch.randomExercise(C::eyeCare).category, C::stretch);
    }
}

TEST(ExerciseCatalogue, CopiesAreIndependent) {
    SystemRandomSource random;
    ExerciseCatalogue catalogue(random);
    // A copy by value, so the new name must not reach the entry in the catalogue.
    Exercise copy = catalogue.entries()[0];
    copy.name = "changed";
    EXPECT_EQ(catalogue.entries()[0].name, "Chest Opener");
}

}  // namespace
