/*
 * Translates texts that may already have their values filled in. A lookup first tries the
 * catalogue with the exact text; if that finds nothing and the context is the shared one,
 * fromPattern recognises the text by regular expression, looks up the source with placeholders and
 * puts the captured values into the translation. The constructor compiles the pattern table once,
 * and loadFor has to succeed before any lookup can find something. A null result tells Qt that
 * there is no translation, so the English text is shown.
 */
#include "RepBreak/shell/views/ShownTextTranslator.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// The context of the texts below. Their macros repeat it as a literal because lupdate reads the
// source code and does not evaluate constants.
constexpr const char* domain = "RepBreak";

// Texts with values. Each source is the English text with its values as %1, %2; %n counts.
struct PatternSource {
    // Points to a string literal, so each compiled Pattern can keep the bare pointer.
    const char* source;
    // Groups must stand in the order of %1 and %2; with %n, the first group is the count.
    const char* match;
};
// Tried in order, and the first match wins. The lazy (.+?) splits at the first " in ": "A in B in
// C is done" gives "A" and "B in C". Every pattern needs one or two groups, as fromPattern handles
// no other number.
constexpr PatternSource patternSources[] = {
    {QT_TRANSLATE_NOOP("RepBreak", "Waiting: %1..."), "Waiting: (.+)\\.\\.\\."},
    {QT_TRANSLATE_NOOP("RepBreak", "In: %1"), "In: (.+)"},
    {QT_TRANSLATE_NOOP("RepBreak", "Snoozed until %1"), "Snoozed until (.+)"},
    {QT_TRANSLATE_NOOP("RepBreak", "%1 seconds"), "(\\d+) seconds"},
    {QT_TRANSLATE_NOOP("RepBreak", "Auto-Respond After (%1s)"), "Auto-Respond After \\((\\d+)s\\)"},
    {QT_TRANSLATE_NOOP("RepBreak", "In %1 - type or wait..."), "In (.+) - type or wait\\.\\.\\."},
    {QT_TRANSLATE_NOOP("RepBreak", "Waiting in %1... %2s"), "Waiting in (.+)\\.\\.\\. (\\d+)s"},
    {QT_TRANSLATE_N_NOOP("RepBreak", "%n workout(s) today"), "(\\d+) workouts? today"},
    {QT_TRANSLATE_N_NOOP("RepBreak", "%n agent(s) working"), "(\\d+) agents? working"},
    {QT_TRANSLATE_NOOP("RepBreak", "%1 in %2 needs your approval"), "(.+?) in (.+) needs your approval"},
    {QT_TRANSLATE_NOOP("RepBreak", "%1 in %2 is done"), "(.+?) in (.+) is done"},
};

// The fixed texts of the toolkit-free code, listed so that lupdate keeps them in the catalogues. The
// exercises and their categories are marked where they stand, in RepBreak/workout.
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
};

}  // namespace

// Anchoring makes a pattern cover the whole text: "12 workouts today" matches, while a longer
// sentence containing it does not. Whether a pattern counts is read from %n in its source.
ShownTextTranslator::ShownTextTranslator() {
    for (const PatternSource& pattern : patternSources) {
        QString source = QString::fromUtf8(pattern.source);
        patterns.push_back(
            {QRegularExpression(QRegularExpression::anchoredPattern(QString::fromUtf8(pattern.match))),
             pattern.source, source.contains("%n")});
    }
}

bool ShownTextTranslator::loadFor(const QLocale& locale, const QString& folder) {
    // English needs its catalogue only for its plural forms; it serves any language without one.
    return catalogue.load(locale, "repbreak", "_", folder) || catalogue.load("repbreak_en", folder);
}

// Relative to the executable, not the working directory: a program in /opt/app/bin looks in
// /opt/app/bin/../share/repbreak/translations.
QString ShownTextTranslator::installedFolder() {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../share/repbreak/translations");
}

// The pattern search is left out when no catalogue is loaded, since it could find no translation,
// and for other contexts, whose texts are looked up only as they stand. The count n is not handed
// on, because a finished text carries its number in its digits.
QString ShownTextTranslator::translate(const char* context, const char* sourceText,
                                       const char* disambiguation, int n) const {
    QString found = catalogue.translate(context, sourceText, disambiguation, n);
    if (!found.isEmpty() || catalogue.isEmpty() || qstrcmp(context, domain) != 0) {
        return found;
    }
    return fromPattern(QString::fromUtf8(sourceText));
}

QString ShownTextTranslator::fromPattern(const QString& text) const {
    for (const Pattern& pattern : patterns) {
        QRegularExpressionMatch match = pattern.match.match(text);
        if (!match.hasMatch()) {
            continue;
        }
        if (pattern.counts) {
            // "3 workouts today" gives 3, which selects the catalogue's plural form for 3; the %n
            // left in that form is then replaced by "3".
            int count = match.captured(1).toInt();
            // QCoreApplication fills %n only for the count it was given, which this text had not.
            return catalogue.translate(domain, pattern.source, nullptr, count)
                .replace("%n", QString::number(count));
        }
        // "Snoozed until 14:30" looks up "Snoozed until %1" and puts "14:30" into the translation.
        // If the catalogue lacks the source, the null result keeps the complete English text on
        // screen.
        QString shown = catalogue.translate(domain, pattern.source);
        if (shown.isEmpty()) {
            return {};
        }
        // In one pass, so that a value that itself reads "%2" stays as it is.
        return match.lastCapturedIndex() == 1 ? shown.arg(match.captured(1))
                                              : shown.arg(match.captured(1), match.captured(2));
    }
    return {};
}
