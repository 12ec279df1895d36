/*
 * Notifications go to the desktop's server as asynchronous D-Bus calls, one at a time from a
 * queue. Each request first obtains the server's capabilities, which decide on escaping, action
 * buttons and who plays the sound. The id in the reply is stored in two maps, one to find the
 * notification to replace and one to turn the server's signals back into the caller's identifier.
 * Replies are tied to a liveness token, so none reaches an object already destroyed.
 */
#include "platform/linux/notifications/FreedesktopNotifications.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <canberra.h>

#include "base/WeakCallback.h"
#include "platform/linux/notifications/NotificationSignalRelay.h"

namespace {

const QString service = "org.freedesktop.Notifications";
const QString path = "/org/freedesktop/Notifications";
const QString interface = "org.freedesktop.Notifications";
// Serves both as the hint sent to the server and as the event id for local playback.
constexpr const char* soundName = "message-new-instant";

std::string describe(const QDBusError& error) {
    return (error.name() + ": " + error.message()).toStdString();
}

//! Runs `then` with the finished call on the main thread, unless the owner is gone by then.
void whenFinished(const QDBusPendingCall& call, const std::shared_ptr<bool>& alive,
                  std::function<void(const QDBusPendingCall&)> then) {
    auto* watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher,
        [then = whileAlive(std::weak_ptr<bool>(alive), std::move(then))](QDBusPendingCallWatcher* done) {
            // The watcher has no parent, so it is released here, whether or not the owner still
            // exists to receive the result.
            done->deleteLater();
            then(*done);
        });
}

}  // namespace

FreedesktopNotifications::FreedesktopNotifications(SessionBusLink& bus, QString applicationName,
                                                   QString desktopEntry)
    : bus(bus), applicationName(std::move(applicationName)), desktopEntry(std::move(desktopEntry)) {}

FreedesktopNotifications::~FreedesktopNotifications() {
    // Expiring the token first turns replies still under way into no-ops before the members they
    // would use go away.
    alive.reset();
    if (sounds) {
        ca_context_destroy(sounds);
    }
}

void FreedesktopNotifications::requestAuthorization(int, AuthorizationCompletion completion) {
    // The server decides what it shows; that it answers is all the permission this desktop has.
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "GetServerInformation");
    whenFinished(bus.connection().asyncCall(call), alive, [this, completion](const QDBusPendingCall& done) {
        QDBusPendingReply<QString, QString, QString, QString> reply = done;
        if (reply.isError()) {
            completion(false, describe(reply.error()));
            return;
        }
        // Fills the capability cache ahead of the first notification; the completion below does
        // not wait for it.
        withCapabilities([](const QStringList&) {});
        completion(true, std::nullopt);
    });
}

void FreedesktopNotifications::withCapabilities(const std::function<void(const QStringList&)>& then) {
    // With a cached answer the callback runs before this method returns, otherwise in a later turn
    // of the loop, so callers must cope with both.
    if (capabilities) {
        then(*capabilities);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "GetCapabilities");
    whenFinished(bus.connection().asyncCall(call), alive, [this, then](const QDBusPendingCall& done) {
        QDBusPendingReply<QStringList> reply = done;
        // A failed query leaves the cache unset, so the next call asks again, while this callback
        // continues with an empty list and thus the plainest notification.
        if (!reply.isError()) {
            capabilities = reply.value();
        }
        then(capabilities.value_or(QStringList()));
    });
}

void FreedesktopNotifications::add(const std::string& identifier, const Content& content,
                                   AddCompletion completion) {
    // Subscribes before anything is sent, so that a quick click or close is not missed.
    listen();
    // One request at a time, so a replacement knows the id of the notification it replaces.
    queued.push_back([this, identifier, content, completion] {
        withCapabilities([this, identifier, content, completion](const QStringList& available) {
            notify(identifier, content, available, [this, completion](std::optional<std::string> error) {
                // The completion runs while `sending` is still true: an add() made from inside it
                // only joins the queue, and the sendNext() below picks it up in order.
                completion(std::move(error));
                sending = false;
                sendNext();
            });
        });
    });
    sendNext();
}

void FreedesktopNotifications::sendNext() {
    if (sending || queued.empty()) {
        return;
    }
    sending = true;
    // Taken out of the queue before it runs. The flag set above stays up until the server's reply,
    // not merely until next() returns.
    auto next = std::move(queued.front());
    queued.pop_front();
    next();
}

void FreedesktopNotifications::notify(const std::string& identifier, const Content& content,
                                      const QStringList& available, const AddCompletion& completion) {
    // The text itself is the lookup key, and Qt returns it unchanged when no translation is
    // loaded.
    auto translated = [](const std::string& text) {
        return QCoreApplication::translate("RepBreak", text.c_str());
    };
    // Subtitle and body share one field: "A" and "B" become two lines, while a missing one leaves
    // no blank line.
    QString body = content.subtitle.empty() ? QString() : translated(content.subtitle);
    if (!content.body.empty()) {
        body += (body.isEmpty() ? "" : "\n") + translated(content.body);
    }
    // A server that reads markup would take a folder named "<b>R&D" for some: the text shows as it is.
    if (available.contains("body-markup")) {
        // The ampersand must go first, or those of the new entities would be escaped again.
        // "<b>R&D" becomes "&lt;b&gt;R&amp;D".
        body.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
    }
    QVariantMap hints;
    hints["desktop-entry"] = desktopEntry;
    if (content.playsDefaultSound) {
        hints["sound-name"] = QString(soundName);
    }
    QStringList actions;
    if (available.contains("actions")) {
        for (const auto& action : content.actions) {
            // The protocol wants one flat list in which each key is followed by its label; the key
            // comes back in ActionInvoked, so it is not translated.
            actions << QString::fromStdString(action.key) << translated(action.label);
        }
    }
    // Zero asks for a new notification. An earlier id is used only while `shown` still has it,
    // because closed() removes it there but leaves it in `serverIds`.
    uint replaces = 0;
    if (content.replacing) {
        auto known = serverIds.find(*content.replacing);
        if (known != serverIds.end() && shown.contains(known->second)) {
            replaces = known->second;
        }
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "Notify");
    // QtDBus derives the call's signature from the C++ types, so both the order and the types must
    // match Notify: the id unsigned, the timeout a signed int. The desktop entry doubles as the
    // icon name, and -1 leaves the expiry to the server.
    call << applicationName << replaces << desktopEntry << QString::fromStdString(content.title) << body
         << actions << hints << -1;
    // Played locally only if the server does not claim to play sounds, and only after it has
    // accepted the notification, so the sound is neither doubled nor heard for a failed call.
    bool wantsSound = content.playsDefaultSound && !available.contains("sound");
    whenFinished(bus.connection().asyncCall(call), alive,
                 [this, identifier, completion, wantsSound](const QDBusPendingCall& done) {
                     QDBusPendingReply<uint> reply = done;
                     if (reply.isError()) {
                         completion(describe(reply.error()));
                         return;
                     }
                     // Recorded before the completion starts the next request, which may want to
                     // replace this very notification.
                     serverIds[identifier] = reply.value();
                     shown[reply.value()] = identifier;
                     if (wantsSound) {
                         playSound();
                     }
                     completion(std::nullopt);
                 });
}

void FreedesktopNotifications::listen() {
    QDBusConnection connection = bus.connection();
    // Repeated calls on the same connection do nothing. A connection with another name gets a
    // fresh relay, and destroying the old relay drops its subscriptions.
    if (connection.name() == listeningOn) {
        return;
    }
    listeningOn = connection.name();
    relay = std::make_unique<NotificationSignalRelay>(
        [this](uint id, const QString& key) { actionInvoked(id, key); }, [this](uint id) { closed(id); });
    // Naming the service makes QtDBus deliver only what the server's current owner sends.
    connection.connect(service, path, interface, "ActionInvoked", relay.get(),
                       SLOT(actionInvoked(uint, QString)));
    connection.connect(service, path, interface, "NotificationClosed", relay.get(),
                       SLOT(notificationClosed(uint, uint)));
}

void FreedesktopNotifications::actionInvoked(uint id, const QString& key) {
    auto found = shown.find(id);
    // Ids that are not in the map, such as those of other applications' notifications, are
    // ignored.
    if (found != shown.end() && onAction) {
        onAction(found->second, key.toStdString());
    }
}

void FreedesktopNotifications::closed(uint id) {
    shown.erase(id);
}

void FreedesktopNotifications::playSound() {
    // Counts attempts, including those that fail below.
    ++soundsPlayed;
    // The context is created on first use and kept until the destructor. After a failure the
    // pointer is null again, so the next sound retries.
    if (!sounds && ca_context_create(&sounds) != CA_SUCCESS) {
        sounds = nullptr;
        return;
    }
    // No sound device is not worth a line: the notification itself was shown.
    ca_context_play(sounds, 0, CA_PROP_EVENT_ID, soundName, CA_PROP_EVENT_DESCRIPTION, "Workout notification",
                    nullptr);
}
