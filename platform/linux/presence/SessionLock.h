#pragma once

#include <QDBusConnection>
#include <QString>
#include <array>
#include <memory>

#include "base/Published.h"
#include "platform/linux/common/dbus/SessionBusLink.h"
#include "platform/linux/presence/SignalRelay.h"

class QDBusPendingCall;

// Whether the session is locked or its screen saver active, as the desktop's screen saver says on the
// session bus (org.freedesktop.ScreenSaver, and GNOME's org.gnome.ScreenSaver: GetActive and
// ActiveChanged) and logind on the system bus (the session's LockedHint). Only those names' signals count;
// nothing is started on either bus. Main thread.
class SessionLock {
  public:
    //! Addresses empty: the session bus of DBUS_SESSION_BUS_ADDRESS and the system bus.
    explicit SessionLock(const QString& sessionBusAddress = QString(),
                         const QString& systemBusAddress = QString());
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    Published<bool> locked{false};

  private:
    enum Source { freedesktop, gnome, logind, sources };
    void watchScreenSaver(Source source, const QString& service, const QString& path);
    void watchLogind();
    void sessionFound(const QDBusPendingCall& done);
    void readLockedHint();
    void answered(Source source, const QDBusPendingCall& done);
    void lockedHintChanged(const QDBusMessage& message);
    void set(Source source, bool active);
    void whenAnswered(const QDBusConnection& bus, const QDBusMessage& call,
                      std::function<void(const QDBusPendingCall&)> then);

    SessionBusLink sessionBus;
    QDBusConnection systemBus;
    QString sessionPath;
    std::array<bool, sources> active{};
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::unique_ptr<SignalRelay> screenSaverRelay;
    std::unique_ptr<SignalRelay> gnomeRelay;
    std::unique_ptr<SignalRelay> logindRelay;
    //! Parent of the calls in flight, so that they go with this object.
    std::unique_ptr<QObject> calls = std::make_unique<QObject>();
};
