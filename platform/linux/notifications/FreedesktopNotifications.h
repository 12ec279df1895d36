#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/Notifications.h"
#include "platform/linux/dbus/SessionBusLink.h"

struct ca_context;

// User notifications through the org.freedesktop.Notifications server on the session bus. A server that
// answers counts as authorisation; every request is a new notification. Servers that cannot play sounds
// (dunst, say) get the sound played here instead, through libcanberra. Each call goes out on the link's
// connection as it is then, so a restarted bus and a server that came back are used again. Main thread.
class FreedesktopNotifications final : public Notifications {
  public:
    //! `desktopEntry` names the application's desktop file, without ".desktop".
    FreedesktopNotifications(SessionBusLink& bus, QString applicationName, QString desktopEntry);
    ~FreedesktopNotifications() override;
    FreedesktopNotifications(const FreedesktopNotifications&) = delete;
    FreedesktopNotifications& operator=(const FreedesktopNotifications&) = delete;

    void requestAuthorization(int options, AuthorizationCompletion completion) override;
    void add(const std::string& identifier, const Content& content, AddCompletion completion) override;

    //! The ids the server gave the requests' notifications, by request identifier, once it answered.
    const std::map<std::string, std::uint32_t>& delivered() const { return serverIds; }
    //! How many sounds were played here because the server has none.
    int soundsPlayedHere() const { return soundsPlayed; }

  private:
    void withCapabilities(const std::function<void(const QStringList&)>& then);
    void playSound();

    SessionBusLink& bus;
    QString applicationName;
    QString desktopEntry;
    std::optional<QStringList> capabilities;
    std::map<std::string, std::uint32_t> serverIds;
    ca_context* sounds = nullptr;
    int soundsPlayed = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
