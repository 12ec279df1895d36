#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <memory>

#include "tests/platform/linux/tray/StatusNotifierWatcher.h"

// The desktop's side of a StatusNotifierItem tray, on a bus connection of its own: the watcher items
// register with, on a thread of its own, and the calls and reads a tray makes on a registered item.
class StatusNotifierHost {
  public:
    explicit StatusNotifierHost(const QString& busAddress);
    ~StatusNotifierHost();
    StatusNotifierHost(const StatusNotifierHost&) = delete;
    StatusNotifierHost& operator=(const StatusNotifierHost&) = delete;

    //! False when the watcher's name could not be taken.
    bool isWatching() const { return watching; }
    QStringList registeredItems() const { return watcher->registeredItems(); }

    //! Sends the call and runs this thread's event loop, where the item answers, until the reply comes.
    QDBusMessage call(const QDBusMessage& message);
    //! Every property of the item's org.kde.StatusNotifierItem interface.
    QVariantMap itemProperties(const QString& service);

  private:
    QThread thread;
    std::unique_ptr<StatusNotifierWatcher> watcher;
    QDBusConnection connection;
    bool watching = false;
};
