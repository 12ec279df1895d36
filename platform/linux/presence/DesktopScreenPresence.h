#pragma once

#include <QAbstractNativeEventFilter>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <xcb/xcb.h>

#include "platform/ScreenPresence.h"
#include "platform/linux/presence/SessionLock.h"

// The screen as X and the session's buses tell it: X's screen saver (MIT-SCREEN-SAVER's notify events, a
// blanked screen included) with DPMS read at each of them, since the server starts the screen saver when
// it turns the monitors off; the session lock (SessionLock); and a window's coverage by the mapped windows
// stacked above it, read again whenever a window on the screen moves, restacks, maps or unmaps (X's own
// VisibilityNotify cannot serve: a translucent window, redirected by the server, is never obscured). All
// on the application's own X connection. Off X (or without the extensions) only the lock counts and no
// window is ever covered. Main thread.
class DesktopScreenPresence final : public ScreenPresence, private QAbstractNativeEventFilter {
  public:
    //! Addresses empty: the usual session and system buses.
    explicit DesktopScreenPresence(const QString& sessionBusAddress = QString(),
                                   const QString& systemBusAddress = QString());
    ~DesktopScreenPresence() override;
    DesktopScreenPresence(const DesktopScreenPresence&) = delete;
    DesktopScreenPresence& operator=(const DesktopScreenPresence&) = delete;

    Published<bool>& screenSeen() override { return seen; }
    Published<bool>& windowCovered(std::uint64_t window) override;

  private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void watchScreenSaver();
    bool monitorsOn();
    void update();
    void updateCoverage();
    xcb_window_t topLevelOf(xcb_window_t window);
    //! Whether the windows above it cover the whole of it; their shapes are taken as their rectangles.
    bool isCovered(xcb_window_t window);

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    std::uint8_t screenSaverEvent = 0;  // the extension's first event; 0 without it
    bool hasDpms = false;
    bool saverOn = false;
    bool dpmsOff = false;
    bool watchingStack = false;
    bool coverageDue = false;
    SessionLock lock;
    Subscription lockSubscription;
    Published<bool> seen{true};
    std::map<std::uint64_t, std::unique_ptr<Published<bool>>> covered;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
