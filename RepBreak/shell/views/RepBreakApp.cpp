/*
 * Ties the delegate's lifetime calls to the Qt event loop, opens the settings window and draws the
 * status icon. The settings window reaches the delegate only through weak references, so it never
 * keeps it alive. The icon function stands apart and depends on nothing but the symbols passed in.
 */
#include "RepBreak/shell/views/RepBreakApp.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include "RepBreak/detection/VibeDetector.h"
#include "RepBreak/history/WorkoutHistory.h"
#include "RepBreak/history/views/HistoryView.h"
#include "RepBreak/hooks/views/AgentHooksSection.h"
#include "RepBreak/shell/WorkoutDurationSetting.h"
#include "RepBreak/shell/views/SettingsView.h"
#include "RepBreak/widgets/Symbols.h"
#include "platform/WeakCallback.h"

// history is copied out of ports before ports is moved into the delegate. Members initialise in
// the order of their declaration, so history must stay declared ahead of appDelegate.
RepBreakApp::RepBreakApp(AppDelegate::Ports ports, WorkoutDurationSetting& setting, AutostartEntry* autostart)
    : setting(setting),
      history(ports.history),
      autostart(autostart),
      appDelegate(AppDelegate::create(std::move(ports))) {}

RepBreakApp::~RepBreakApp() = default;

int RepBreakApp::run() {
    appDelegate->applicationDidFinishLaunching();
    int code = QApplication::exec();
    // Runs only once exec() has returned; the loop's exit code is held meanwhile and passed on.
    appDelegate->applicationWillTerminate();
    return code;
}

void RepBreakApp::openSettings() {
    // Built on the first opening and reused afterwards; later calls just present it again.
    if (!settingsView) {
        settingsView = std::make_unique<SettingsView>(
            setting,
            whileAlive(std::weak_ptr<AppDelegate>(appDelegate), &AppDelegate::workoutDurationSettingChanged),
            autostart);
        // Without a history the window simply lacks that section; the hooks section below works
        // alike.
        if (history) {
            settingsView->addSection(new HistoryView(history->summary));
        }
        if (agentHooks) {
            settingsView->addSection(new AgentHooksSection(*agentHooks));
        }
        // Asks for the detector's present duration at each call; none when the delegate is gone or
        // has no detector.
        settingsView->followRunningDuration([weak = std::weak_ptr<AppDelegate>(appDelegate)] {
            auto delegate = weak.lock();
            return delegate && delegate->vibeDetector()
                       ? std::optional<double>(delegate->vibeDetector()->workoutTriggerDuration)
                       : std::nullopt;
        });
    }
    settingsView->present();
}

QIcon RepBreakApp::iconForSymbol(Symbols& symbols, const std::string& name) {
    // Only the status icon uses these symbols, so they are mapped here rather than in the panel's table.
    bool outline = name == "dumbbell";
    std::optional<char32_t> glyph = name == "dumbbell.fill" || outline
                                        ? std::optional<char32_t>(0xEB43)  // fitness_center
                                        : Symbols::codepoint(name);
    QIcon icon;
    // An unknown name or an unloaded font gives an empty icon, which the caller must expect.
    if (!glyph || !symbols.isFontLoaded()) {
        return icon;
    }
    char32_t codepoint = *glyph;
    // The outline variant, shown while snoozed, is the same glyph in grey at half strength.
    QColor face = outline ? QColor(150, 150, 150, 140) : QColor::fromRgbF(0.0f, 1.0f, 1.0f);
    QColor rim(0, 0, 0, outline ? 70 : 160);
    // Each size is drawn afresh at its own font size, so that small icons are not scaled down from
    // a large one.
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(symbols.font(size));
        // A light glyph with a dark rim reads on light and dark trays alike.
        QString text = QString::fromUcs4(&codepoint, 1);
        // The rim is drawn first, one pixel right and down, and the face then covers all but its
        // edge. In the other order the dark copy would lie over the face.
        painter.setPen(rim);
        painter.drawText(QRectF(1, 1, size, size), Qt::AlignCenter, text);
        painter.setPen(face);
        painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, text);
        // Painting must be finished before the icon takes the pixmap, which Qt does not want
        // copied while a painter is active on it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
