#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/Notifications.h"
#include "platform/linux/common/dbus/SessionBusLink.h"

struct ca_context;
class NotificationSignalRelay;

// User notifications through the org.freedesktop.Notifications server on the session bus. A server that
// answers counts as authorisation; a request replaces the one it names while that is still shown
// (replaces_id), and carries its actions where the server offers them. Servers that cannot play sounds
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
    void setActionHandler(ActionHandler handler) override { onAction = std::move(handler); }

    //! The ids the server gave the requests' notifications, by request identifier, once it answered.
    const std::map<std::string, std::uint32_t>& delivered() const { return serverIds; }
    //! How many sounds were played here because the server has none.
    int soundsPlayedHere() const { return soundsPlayed; }

  private:
    void withCapabilities(const std::function<void(const QStringList&)>& then);
    void notify(const std::string& identifier, const Content& content, const QStringList& available,
                const AddCompletion& completion);
    void playSound();
    void sendNext();
    void listen();
    void actionInvoked(uint id, const QString& key);
    void closed(uint id);

    SessionBusLink& bus;
    QString applicationName;
    QString desktopEntry;
    std::optional<QStringList> capabilities;
    std::map<std::string, std::uint32_t> serverIds;
    //! The server ids still on screen.
    std::map<std::uint32_t, std::string> shown;
    ActionHandler onAction;
    std::unique_ptr<NotificationSignalRelay> relay;
    QString listeningOn;
    std::deque<std::function<void()>> queued;
    bool sending = false;
    ca_context* sounds = nullptr;
    int soundsPlayed = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
