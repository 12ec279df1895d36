#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/Console.h"

class QBrush;
class QPainter;

// The symbol names the panel uses, drawn as glyphs of the Material Icons font. An unknown name draws
// nothing and is reported once.
class Symbols {
  public:
    //! Loads the icon font; a missing font is reported and every symbol then draws nothing.
    explicit Symbols(Console& console);
    Symbols(const Symbols&) = delete;
    Symbols& operator=(const Symbols&) = delete;

    bool isFontLoaded() const { return !family.isEmpty(); }
    //! The glyph for a symbol name, if the name is known.
    static std::optional<char32_t> codepoint(std::string_view name);
    //! Every symbol name known, for checking the font against the table.
    static std::vector<std::string_view> knownNames();

    QFont font(int pixelSize) const;
    //! Draws the symbol centred in the rectangle with the brush (a colour or a gradient).
    void draw(QPainter& painter, const QRectF& rect, std::string_view name, int pixelSize,
              const QBrush& brush);

  private:
    Console& console;
    QString family;
    QFont loaded;  // holds the font's face open
    std::set<std::string, std::less<>> reported;
};
