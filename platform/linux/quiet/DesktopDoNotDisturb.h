#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/DoNotDisturb.h"
#include "platform/linux/common/dbus/SessionBusLink.h"

typedef struct _GSettings GSettings;
class QDBusPendingCall;

// Do Not Disturb as GNOME (show-banners off, read under GNOME only), KDE (Inhibited on the notification
// server), dunst (paused) and Xfce (xfce4-notifyd's do-not-disturb in xfconf) keep it. Only the switch of
// the running notification server is read (Xfce's when it is neither dunst nor KDE's), asynchronously:
// each call answers from the last read and starts the next. The server and its switch are first read at
// construction. Nothing is started on the bus.
class DesktopDoNotDisturb final : public DoNotDisturb {
  public:
    //! `busAddress` empty: the session bus of DBUS_SESSION_BUS_ADDRESS.
    explicit DesktopDoNotDisturb(const QString& busAddress = QString());
    ~DesktopDoNotDisturb() override;
    DesktopDoNotDisturb(const DesktopDoNotDisturb&) = delete;
    DesktopDoNotDisturb& operator=(const DesktopDoNotDisturb&) = delete;

    std::optional<std::string> activeSource() override;

  private:
    enum Source { kde, dunst, xfce, busSources };
    void read(Source source);
    void readAnswered(Source source, const QDBusPendingCall& done);
    void serverIdentified(const QDBusPendingCall& done);
    void identifyServer();
    Source sourceForServer() const;

    GSettings* gnome = nullptr;
    SessionBusLink bus;
    std::array<bool, busSources> isOn{};
    std::array<bool, busSources> inFlight{};
    QString server;
    bool identifying = false;
    int checks = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    //! Parent of the calls in flight, so that they go with this object.
    std::unique_ptr<QObject> calls = std::make_unique<QObject>();
};
