#include <QLocale>
#include <QString>
#include <gtest/gtest.h>

#include "RepBreak/shell/views/ShownTextTranslator.h"
#include "RepBreak/widgets/Symbols.h"
#include "RepBreak/workout/ExerciseCatalogue.h"
#include "platform/linux/random/SystemRandomSource.h"

namespace {

// What a German user sees of each exercise: the catalogue's texts found in the German catalogue (a text
// changed in the exercise table alone shows in English there) and a glyph for every symbol.
TEST(ExerciseTexts, EveryExerciseIsTranslatedAndDrawn) {
    ShownTextTranslator translator;
    ASSERT_TRUE(translator.loadFor(QLocale(QLocale::German, QLocale::Germany), TRANSLATIONS_DIR));
    auto german = [&](const std::string& text) {
        return translator.translate("RepBreak", text.c_str()).toStdString();
    };
    SystemRandomSource random;
    ExerciseCatalogue catalogue(random);
    std::vector<Exercise> shown = catalogue.entries();
    shown.push_back(catalogue.fallbackExercise());
    for (const Exercise& e : shown) {
        EXPECT_NE(german(e.name), "") << e.name;
        EXPECT_NE(german(e.description), "") << e.description;
        EXPECT_TRUE(Symbols::codepoint(e.icon)) << e.icon;
    }
    for (ExerciseCategory category : allExerciseCategories) {
        EXPECT_NE(german(std::string(rawValue(category))), "") << rawValue(category);
    }
    // A text the German catalogue lacks is found empty, so the checks above can fail.
    EXPECT_EQ(german("Chest Opener"),
              "Brust\xC3\xB6"
              "ffner");
    EXPECT_EQ(german("Chest Openers"), "");
}

}  // namespace
