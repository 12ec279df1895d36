/*
 * Translates the application's English texts, including those that arrive with their values
 * already filled in. The constructor compiles the pattern table, loadFor fills the catalogue, and
 * translate then asks the catalogue for the exact text. If that finds nothing under the "RepBreak"
 * context, fromPattern recognises the sentence, looks up its source with placeholders and puts the
 * captured values into the translation. An empty result means that there is no translation here,
 * and Qt then falls back to other translators or the source text.
 */
#include "RepBreak/shell/views/ShownTextTranslator.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Used for the comparison in translate and the lookups in fromPattern. The macros below repeat it
// as a literal, because lupdate reads the source code as text and needs the context spelled out
// there.
constexpr const char* domain = "RepBreak";

// Texts with values. Each source is the English text with its values as %1, %2; %n counts.
struct PatternSource {
    // The key in the catalogue, so changing a character here loses the existing translations of
    // the text.
    const char* source;
    // A regular expression for the finished text; its first group gives the value for %1 or %n,
    // its second the one for %2.
    const char* match;
};
// Each pattern has to follow the wording of its source, with dots and parentheses escaped. They
// are tried from the top and the first match decides, so a broader pattern must not stand above a
// narrower one. A new text with values needs both halves here, or it stays English.
constexpr PatternSource patternSources[] = {
    {QT_TRANSLATE_NOOP("RepBreak", "Waiting: %1..."), "Waiting: (.+)\\.\\.\\."},
    {QT_TRANSLATE_NOOP("RepBreak", "In: %1"), "In: (.+)"},
    {QT_TRANSLATE_NOOP("RepBreak", "Snoozed until %1"), "Snoozed until (.+)"},
    {QT_TRANSLATE_NOOP("RepBreak", "%1 seconds"), "(\\d+) seconds"},
    {QT_TRANSLATE_NOOP("RepBreak", "Auto-Respond After (%1s)"), "Auto-Respond After \\((\\d+)s\\)"},
    {QT_TRANSLATE_NOOP("RepBreak", "In %1 - type or wait..."), "In (.+) - type or wait\\.\\.\\."},
    {QT_TRANSLATE_NOOP("RepBreak", "Waiting in %1... %2s"), "Waiting in (.+)\\.\\.\\. (\\d+)s"},
    {QT_TRANSLATE_N_NOOP("RepBreak", "%n workout(s) today"), "(\\d+) workouts? today"},
};

// The fixed texts of the toolkit-free code, listed so that lupdate keeps them in the catalogues.
[[maybe_unused]] constexpr const char* fixedTexts[] = {
    QT_TRANSLATE_NOOP("RepBreak", "Show Trainer"),
    QT_TRANSLATE_NOOP("RepBreak", "Hide Trainer"),
    QT_TRANSLATE_NOOP("RepBreak", "Status: Idle"),
    QT_TRANSLATE_NOOP("RepBreak", "Status: Active"),
    QT_TRANSLATE_NOOP("RepBreak", "Snooze"),
    QT_TRANSLATE_NOOP("RepBreak", "15 minutes"),
    QT_TRANSLATE_NOOP("RepBreak", "30 minutes"),
    QT_TRANSLATE_NOOP("RepBreak", "1 hour"),
    QT_TRANSLATE_NOOP("RepBreak", "2 hours"),
    QT_TRANSLATE_NOOP("RepBreak", "Until tomorrow"),
    QT_TRANSLATE_NOOP("RepBreak", "Resume Now"),
    QT_TRANSLATE_NOOP("RepBreak", "Quit Rep-Break"),
    QT_TRANSLATE_NOOP("RepBreak", "Scanning for vibe..."),
    QT_TRANSLATE_NOOP("RepBreak", "Time to move!"),
    QT_TRANSLATE_NOOP("RepBreak", "Time for a micro-workout!"),
    QT_TRANSLATE_NOOP("RepBreak", "You've been waiting on AI for a while. Let's stretch!"),
    QT_TRANSLATE_NOOP("RepBreak", "Start Workout"),
    QT_TRANSLATE_NOOP("RepBreak", "Snooze 1 Hour"),
    QT_TRANSLATE_NOOP("RepBreak", "Rep-Break Needs Accessibility Permissions"),
    QT_TRANSLATE_NOOP(
        "RepBreak",
        "Rep-Break monitors your keyboard activity to detect when you're waiting for AI tools.\n"
        "\n"
        "This desktop session lets Rep-Break see neither your typing nor when your input goes idle. "
        "The help page explains how to grant input access on your desktop; start Rep-Break again "
        "afterwards."),
    QT_TRANSLATE_NOOP("RepBreak", "Open System Settings"),
    QT_TRANSLATE_NOOP("RepBreak", "Quit"),
    QT_TRANSLATE_NOOP("RepBreak", "Stretch"),
    QT_TRANSLATE_NOOP("RepBreak", "Strength"),
    QT_TRANSLATE_NOOP("RepBreak", "Eye Care"),
    QT_TRANSLATE_NOOP("RepBreak", "Posture"),
    QT_TRANSLATE_NOOP("RepBreak", "Chest Opener"),
    QT_TRANSLATE_NOOP("RepBreak", "Clasp hands behind back, lift arms, open chest. Hold 15s."),
    QT_TRANSLATE_NOOP("RepBreak", "Neck Rolls"),
    QT_TRANSLATE_NOOP("RepBreak", "Slowly roll your head in a circle. 5 times each direction."),
    QT_TRANSLATE_NOOP("RepBreak", "Shoulder Shrugs"),
    QT_TRANSLATE_NOOP("RepBreak", "Raise shoulders to ears, hold 3s, release. Repeat 5 times."),
    QT_TRANSLATE_NOOP("RepBreak", "Wrist Circles"),
    QT_TRANSLATE_NOOP("RepBreak", "Rotate wrists slowly. 10 circles each direction."),
    QT_TRANSLATE_NOOP("RepBreak", "Hip Flexor Stretch"),
    QT_TRANSLATE_NOOP("RepBreak", "Step forward into lunge, push hips forward. Hold 15s each side."),
    QT_TRANSLATE_NOOP("RepBreak", "Chair Squats"),
    QT_TRANSLATE_NOOP("RepBreak", "Stand up from chair, sit back down slowly. 10 reps."),
    QT_TRANSLATE_NOOP("RepBreak", "Calf Raises"),
    QT_TRANSLATE_NOOP("RepBreak", "Rise onto toes, hold 2s, lower. 15 reps."),
    QT_TRANSLATE_NOOP("RepBreak", "Desk Push-Ups"),
    QT_TRANSLATE_NOOP("RepBreak", "Hands on desk, do 10 push-ups at an angle."),
    QT_TRANSLATE_NOOP("RepBreak", "Wall Sits"),
    QT_TRANSLATE_NOOP("RepBreak", "Back against wall, slide down to 90° knee bend. Hold 30s."),
    QT_TRANSLATE_NOOP("RepBreak", "Tricep Dips"),
    QT_TRANSLATE_NOOP("RepBreak", "Hands on chair edge, lower body, push back up. 10 reps."),
    QT_TRANSLATE_NOOP("RepBreak", "20-20-20 Rule"),
    QT_TRANSLATE_NOOP("RepBreak", "Look at something 20 feet away for 20 seconds."),
    QT_TRANSLATE_NOOP("RepBreak", "Eye Circles"),
    QT_TRANSLATE_NOOP("RepBreak", "Roll eyes slowly in circles. 5 times each direction."),
    QT_TRANSLATE_NOOP("RepBreak", "Palming"),
    QT_TRANSLATE_NOOP("RepBreak", "Cup warm palms over closed eyes. Breathe deeply for 20s."),
    QT_TRANSLATE_NOOP("RepBreak", "Focus Shifts"),
    QT_TRANSLATE_NOOP("RepBreak", "Focus on finger close to face, then far object. Repeat 10x."),
    QT_TRANSLATE_NOOP("RepBreak", "Blinking Breaks"),
    QT_TRANSLATE_NOOP("RepBreak", "Blink rapidly 20 times, then close eyes and relax for 10s."),
    QT_TRANSLATE_NOOP("RepBreak", "Wall Angels"),
    QT_TRANSLATE_NOOP("RepBreak", "Back against wall, slide arms up and down like snow angel. 10 reps."),
    QT_TRANSLATE_NOOP("RepBreak", "Chin Tucks"),
    QT_TRANSLATE_NOOP("RepBreak", "Pull chin back, creating a double chin. Hold 5s. 8 reps."),
    QT_TRANSLATE_NOOP("RepBreak", "Thoracic Extension"),
    QT_TRANSLATE_NOOP("RepBreak", "Hands behind head, arch upper back over chair. Hold 10s. 5 reps."),
    QT_TRANSLATE_NOOP("RepBreak", "Shoulder Blade Squeeze"),
    QT_TRANSLATE_NOOP("RepBreak", "Squeeze shoulder blades together, hold 5s. Repeat 10 times."),
    QT_TRANSLATE_NOOP("RepBreak", "Cat-Cow Stretch"),
    QT_TRANSLATE_NOOP("RepBreak", "Arch back up (cat), then dip down (cow). Alternate 10 times."),
    QT_TRANSLATE_NOOP("RepBreak", "Quick Stretch"),
    QT_TRANSLATE_NOOP("RepBreak", "Stand up, stretch your arms overhead, and breathe deeply."),
};

}  // namespace

// Compiles the patterns once, as translate runs for every text that is looked up. Each is anchored
// at both ends: "30 seconds" matches its pattern, "30 seconds left" does not. The source stays a
// plain pointer, which is fine for string literals but would dangle for a temporary string.
ShownTextTranslator::ShownTextTranslator() {
    for (const PatternSource& pattern : patternSources) {
        QString source = QString::fromUtf8(pattern.source);
        patterns.push_back(
            {QRegularExpression(QRegularExpression::anchoredPattern(QString::fromUtf8(pattern.match))),
             pattern.source, source.contains("%n")});
    }
}

// The second load runs only when the first has failed. For a locale such as de_AT, Qt also tries
// the shorter repbreak_de, so one catalogue can serve several countries.
bool ShownTextTranslator::loadFor(const QLocale& locale, const QString& folder) {
    // English needs its catalogue only for its plural forms; it serves any language without one.
    return catalogue.load(locale, "repbreak", "_", folder) || catalogue.load("repbreak_en", folder);
}

// Needs a running QCoreApplication, which knows where the executable is. From /usr/bin the result
// is /usr/bin/../share/repbreak/translations; the ".." stays in the path, as absoluteFilePath does
// not resolve it.
QString ShownTextTranslator::installedFolder() {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../share/repbreak/translations");
}

// An exact match wins over the patterns, so fixed texts never reach them.
QString ShownTextTranslator::translate(const char* context, const char* sourceText,
                                       const char* disambiguation, int n) const {
    QString found = catalogue.translate(context, sourceText, disambiguation, n);
    // Texts of other contexts, such as those of Qt's own dialogs, must not be matched, as they
    // could happen to read like one of the patterns. With an empty catalogue a match would have no
    // translation to fill.
    if (!found.isEmpty() || catalogue.isEmpty() || qstrcmp(context, domain) != 0) {
        return found;
    }
    return fromPattern(QString::fromUtf8(sourceText));
}

// Works back from the finished text to its source. "Waiting in Terminal... 12s" matches the
// pattern with the groups "Terminal" and "12", the catalogue is asked for "Waiting in %1... %2s",
// and the two groups replace %1 and %2 in the translation.
QString ShownTextTranslator::fromPattern(const QString& text) const {
    for (const Pattern& pattern : patterns) {
        QRegularExpressionMatch match = pattern.match.match(text);
        if (!match.hasMatch()) {
            continue;
        }
        if (pattern.counts) {
            // "1 workout today" and "3 workouts today" both lead to the source "%n workout(s)
            // today"; the number read back here selects the plural form of the language.
            int count = match.captured(1).toInt();
            // QCoreApplication fills %n only for the count it was given, which this text had not.
            return catalogue.translate(domain, pattern.source, nullptr, count)
                .replace("%n", QString::number(count));
        }
        QString shown = catalogue.translate(domain, pattern.source);
        // The text was recognised but the catalogue lacks it. Returning here avoids calling arg on
        // a string without placeholders, which makes Qt print a warning.
        if (shown.isEmpty()) {
            return {};
        }
        // In one pass, so that a value that itself reads "%2" stays as it is.
        return match.lastCapturedIndex() == 1 ? shown.arg(match.captured(1))
                                              : shown.arg(match.captured(1), match.captured(2));
    }
    return {};
}
