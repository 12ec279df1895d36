/*
 * Takes the delegate through launch, the Qt event loop and termination, and hosts a settings
 * window that is built on first request and reused afterwards. Slider moves in that window reach
 * the delegate through a weak pointer. The icon painter is static and touches none of this state.
 */
#include "RepBreak/shell/RepBreakApp.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include "RepBreak/history/HistoryView.h"

// The history pointer is read before ports is moved into the delegate. Members initialise in
// declaration order, so history must stay declared ahead of appDelegate.
RepBreakApp::RepBreakApp(AppDelegate::Ports ports, WorkoutDurationSetting& setting)
    : setting(setting), history(ports.history), appDelegate(AppDelegate::create(std::move(ports))) {}

int RepBreakApp::run() {
    appDelegate->applicationDidFinishLaunching();
    int code = QApplication::exec();
    appDelegate->applicationWillTerminate();
    return code;
}

void RepBreakApp::openSettings() {
    if (!settingsView) {
        // The window must not keep the delegate alive. Once the delegate is gone, lock() gives
        // null and a slider move is stored but reported to nobody.
        std::weak_ptr<AppDelegate> weak = appDelegate;
        settingsView = std::make_unique<SettingsView>(setting, [weak](double seconds) {
            if (auto delegate = weak.lock()) {
                delegate->workoutDurationSettingChanged(seconds);
            }
        });
        if (history) {
            settingsView->appendSection(new HistoryView(history->summary));
        }
    }
    settingsView->show();
    settingsView->raise();
    settingsView->activateWindow();
}

QIcon RepBreakApp::iconForSymbol(Symbols& symbols, const std::string& name) {
    // Only the status icon uses this symbol, so it is mapped here rather than in the panel's table.
    std::optional<char32_t> glyph = name == "dumbbell.fill"
                                        ? std::optional<char32_t>(0xEB43)  // fitness_center
                                        : Symbols::codepoint(name);
    QIcon icon;
    // An unknown symbol or a font that is not loaded gives an empty icon, so callers must expect
    // one.
    if (!glyph || !symbols.isFontLoaded()) {
        return icon;
    }
    char32_t codepoint = *glyph;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(symbols.font(size));
        // A light glyph with a dark rim reads on light and dark trays alike.
        QString text = QString::fromUcs4(&codepoint, 1);
        // The rim is painted first, one pixel right and down, so the face drawn over it leaves
        // only an edge showing.
        painter.setPen(QColor(0, 0, 0, 160));
        painter.drawText(QRectF(1, 1, size, size), Qt::AlignCenter, text);
        painter.setPen(QColor::fromRgbF(0.0f, 1.0f, 1.0f));
        painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, text);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
