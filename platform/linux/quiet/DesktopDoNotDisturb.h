#pragma once

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/DoNotDisturb.h"
#include "platform/linux/dbus/SessionBusLink.h"

typedef struct _GSettings GSettings;

// Do Not Disturb as GNOME (show-banners off, read under GNOME only), KDE (Inhibited on the notification
// server), dunst (paused) and Xfce (xfce4-notifyd's do-not-disturb in xfconf) keep it. The bus is read
// asynchronously: each call answers from the last reads and starts the next ones. Nothing is started on the
// bus.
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

    GSettings* gnome = nullptr;
    SessionBusLink bus;
    std::array<bool, busSources> isOn{};
    std::array<bool, busSources> inFlight{};
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
