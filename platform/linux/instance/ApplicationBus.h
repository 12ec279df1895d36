#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Time.h"
#include "interface/AgentEvent.h"

// The application's own name on the session bus, with the freedesktop org.freedesktop.Application
// interface on its object, so that a second start, the command line and launchers reach the one
// running instance, and the read-only property SnoozedUntil (x: the snooze's end in Unix seconds, 0 while
// not snoozed) and the method AgentSessions in an interface named as the bus name, and the coding agents'
// events (dev.repbreak.RepBreak.Agents.Event). Only callers of this user are served. Main thread.
class ApplicationBus final : public QDBusVirtualObject {
  public:
    //! Runs the named action ("show-trainer", "snooze" with minutes); the reason when it is refused.
    using ActionHandler =
        std::function<std::optional<std::string>(const std::string& action, std::optional<int> minutes)>;
    //! The end of the snooze in force; none while not snoozed.
    using SnoozeQuery = std::function<std::optional<Instant>()>;
    //! One agent event, handed over in a main-loop turn of its own.
    using AgentHandler = std::function<void(const AgentEvent& event)>;
    //! A session the application knows, as AgentSessions answers it.
    struct SessionLine {
        std::string agent;
        std::string session;
        std::string folder;
        std::string state;
        Instant since;
    };
    using SessionsQuery = std::function<std::vector<SessionLine>()>;
    enum class Claim { owned, taken, noBus };
    enum class Delivery { done, notRunning, refused, noBus };

    //! `busName` such as dev.repbreak.RepBreak; its object is the name as a path.
    explicit ApplicationBus(QString busName);
    ~ApplicationBus() override;
    ApplicationBus(const ApplicationBus&) = delete;
    ApplicationBus& operator=(const ApplicationBus&) = delete;

    //! Takes the name for this process, unless another one holds it.
    Claim claim(ActionHandler handler, SnoozeQuery snoozeEnd);
    //! Asks the instance holding the name to run the action; `error` gets the bus's reason for a refusal.
    static Delivery send(const QString& busName, const std::string& action, std::optional<int> minutes,
                         std::string* error = nullptr);
    //! The running instance's snooze end, from its SnoozedUntil property: `end` is none while not snoozed.
    static Delivery snoozeEnd(const QString& busName, std::optional<Instant>& end,
                              std::string* error = nullptr);
    //! The running instance's agent sessions.
    static Delivery agentSessions(const QString& busName, std::vector<SessionLine>& sessions,
                                  std::string* error = nullptr);
    static QString objectPath(const QString& busName);
    //! Serves the agents' events and the sessions query from now on.
    void serveAgents(AgentHandler handler, SessionsQuery sessions);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

  private:
    bool fromThisUser(const QDBusMessage& message, const QDBusConnection& connection) const;
    QDBusMessage answer(const QDBusMessage& message);
    QDBusMessage answerProperties(const QDBusMessage& message);
    QDBusMessage answerSessions(const QDBusMessage& message);
    //! Takes an agent's event if its arguments are what the hook sends; the reason when they are not.
    std::optional<QString> takeAgentEvent(const QDBusMessage& message);
    //! Calls the instance holding the name, on a connection of the call's own; `reply` gets its answer.
    static Delivery callRunning(const QString& busName, QDBusMessage call, QDBusMessage& reply,
                                std::string* error);

    QString busName;
    QDBusConnection bus;
    ActionHandler onAction;
    SnoozeQuery snoozeQuery;
    AgentHandler onAgentEvent;
    SessionsQuery sessionsQuery;
    bool registered = false;
};
