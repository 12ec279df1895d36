#pragma once

#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <QTranslator>
#include <vector>

// The application's translations, with the English texts as their sources. Texts made by the toolkit-free
// code (the menu, the detector's status, the alerts, the notifications, the exercises) are looked up under
// the context "RepBreak" where a view or an adapter shows them; those with a value inside ("Waiting:
// Terminal...") match a pattern whose translation takes the value.
class ShownTextTranslator final : public QTranslator {
  public:
    ShownTextTranslator();

    //! Loads the catalogue for the locale's languages from the folder, else the English one; false when
    //! there is neither.
    bool loadFor(const QLocale& locale, const QString& folder);
    //! The folder of the installed catalogues, beside the executable's bundle.
    static QString installedFolder();

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return catalogue.isEmpty(); }

  private:
    struct Pattern {
        QRegularExpression match;
        const char* source;  // the text to look up, with %1, %2 (or %n) for the values
        bool counts;
    };
    QString fromPattern(const QString& text) const;

    QTranslator catalogue;
    std::vector<Pattern> patterns;
};
