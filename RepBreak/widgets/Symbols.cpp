#include "RepBreak/widgets/Symbols.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <utility>

namespace {

// Each symbol name used by the panel and the catalogue, and the Material Icons glyph that stands for it.
constexpr std::array<std::pair<std::string_view, char32_t>, 34> table{{
    {"figure.run", 0xe566},                           // directions_run
    {"flame.fill", 0xef55},                           // local_fire_department
    {"forward.fill", 0xe01f},                         // fast_forward
    {"xmark", 0xe5cd},                                // close
    {"hourglass", 0xe88b},                            // hourglass_empty
    {"hourglass.tophalf.filled", 0xea5b},             // hourglass_top
    {"sparkles", 0xe65f},                             // auto_awesome
    {"app.fill", 0xe5c3},                             // apps
    {"chevron.left", 0xe5cb},                         // chevron_left
    {"play.fill", 0xe037},                            // play_arrow
    {"shuffle", 0xe043},                              // shuffle
    {"checkmark.circle.fill", 0xe86c},                // check_circle
    {"clock", 0xe8b5},                                // schedule
    {"figure.arms.open", 0xe92c},                     // accessibility_new
    {"arrow.triangle.2.circlepath", 0xe627},          // sync
    {"arrow.up.and.down", 0xea16},                    // height
    {"rotate.3d", 0xe84d},                            // 3d_rotation
    {"figure.cooldown", 0xea78},                      // self_improvement
    {"figure.stand", 0xe84e},                         // accessibility
    {"figure.walk", 0xe536},                          // directions_walk
    {"figure.strengthtraining.traditional", 0xeb43},  // fitness_center
    {"figure.strengthtraining.functional", 0xeae9},   // sports_martial_arts
    {"eye", 0xe8f4},                                  // visibility
    {"circle.dashed", 0xe3a2},                        // blur_circular
    {"hand.raised.fill", 0xe925},                     // pan_tool
    {"eye.trianglebadge.exclamationmark", 0xe417},    // remove_red_eye
    {"eye.slash", 0xe8f5},                            // visibility_off
    {"figure.wave", 0xea1d},                          // emoji_people
    {"face.smiling", 0xe813},                         // sentiment_satisfied
    {"figure.flexibility", 0xebc4},                   // sports_gymnastics
    {"arrow.left.and.right", 0xe8d4},                 // swap_horiz
    {"arrow.up.arrow.down", 0xe8d5},                  // swap_vert
    {"figure.mind.and.body", 0xea78},                 // self_improvement
    {"bolt.fill", 0xea0b},                            // bolt
}};

// Tried in this order; the first file that loads wins.
constexpr std::array<const char*, 2> fontFiles{
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
    "/usr/share/fonts-material-design-icons-iconfont/MaterialIcons-Regular.ttf",
};

}  // namespace

Symbols::Symbols(Console& console) : console(console) {
    for (const char* path : fontFiles) {
        if (!QFile::exists(QString::fromUtf8(path))) {
            continue;
        }
        int id = QFontDatabase::addApplicationFont(QString::fromUtf8(path));
        QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id >= 0 && !families.isEmpty()) {
            family = families.first();
            // Opening the font file and its face is most of what a screen's first showing would spend on
            // its symbols: done now, as the application starts, and kept open with this font.
            loaded = font(24);
            QFontMetricsF(loaded).horizontalAdvance(QString::fromUcs4(&table.front().second, 1));
            return;
        }
    }
    console.print("\u26A0\uFE0F [Rep-Break] Material Icons font not found - symbols will not be drawn");
}

// Searches the table for an exact match. Names may share a glyph, as "figure.cooldown" and
// "figure.mind.and.body" do, so a glyph doesn't lead back to one name.
std::optional<char32_t> Symbols::codepoint(std::string_view name) {
    for (auto& [known, glyph] : table) {
        if (known == name) {
            return glyph;
        }
    }
    return std::nullopt;
}

// The views point at the table's string literals, so they stay valid after the vector is gone.
std::vector<std::string_view> Symbols::knownNames() {
    std::vector<std::string_view> names;
    for (auto& entry : table) {
        names.push_back(entry.first);
    }
    return names;
}

QFont Symbols::font(int pixelSize) const {
    QFont symbolFont(family);
    symbolFont.setPixelSize(pixelSize);
    // Without merging, Qt doesn't borrow a missing glyph from another font, so a foreign character
    // can't pass for a symbol.
    symbolFont.setStyleStrategy(QFont::NoFontMerging);
    return symbolFont;
}

void Symbols::draw(QPainter& painter, const QRectF& rect, std::string_view name, int pixelSize,
                   const QBrush& brush) {
    auto glyph = codepoint(name);
    if (!glyph) {
        // insert() reports true just for a new name, so repaints don't repeat the message. This
        // runs before the font check, so an unknown name is reported even when no font was loaded.
        if (reported.insert(std::string(name)).second) {
            console.print("\u26A0\uFE0F [Rep-Break] Unknown symbol: " + std::string(name));
        }
        return;
    }
    if (!isFontLoaded()) {
        return;
    }
    char32_t text[] = {*glyph};
    QString glyphText = QString::fromUcs4(text, 1);
    QFont symbolFont = font(pixelSize);
    QPainterPath path;
    // The outline is built at the origin and moved afterwards. Moving the path instead of the
    // painter leaves the brush in the caller's coordinates, so a gradient made for the rectangle
    // still lines up.
    path.addText(0, 0, symbolFont, glyphText);
    // Icon fonts draw their glyph in an em square; centre that square, not the ink, like a symbol image.
    QFontMetricsF metrics(symbolFont);
    double advance = metrics.horizontalAdvance(glyphText);
    // Puts the baseline half an em below the centre. At size 28, a 70 x 70 rectangle at (95, 26)
    // has its centre at (130, 61), so the baseline is at 75 and the em square reaches from 47 to
    // 75.
    path.translate(rect.center().x() - advance / 2, rect.center().y() + pixelSize / 2.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawPath(path);
    painter.restore();
}
