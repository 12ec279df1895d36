#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/ServiceConnection.h"

class DBusSignalRelay;
class QDBusServiceWatcher;

// A service reached by name over a bus connection of its own on the session bus. Invalidation: that bus
// connection is lost (or invalidate() is called). Interruption: the service's name loses its owner; the
// bus starts the service again for the next call. Handlers, replies and errors run on the Qt main thread.
class DBusServiceConnection final : public ServiceConnection,
                                    public std::enable_shared_from_this<DBusServiceConnection> {
  public:
    //! How long a call may take before it fails with NoReply; the service answers in tens of ms.
    static constexpr std::chrono::milliseconds callTimeout{5000};

    DBusServiceConnection(QString serviceName, const QString& connectionName);
    ~DBusServiceConnection() override;

    void setInvalidationHandler(Handler handler) override;
    void setInterruptionHandler(Handler handler) override;
    void resume() override;
    std::shared_ptr<ProcessMonitorProtocol> remoteObjectProxyWithErrorHandler(ErrorHandler onError) override;
    void invalidate() override;

    //! Calls a method of the service's interface; done gets the reply or the error message, exactly once.
    void call(const QString& method, std::function<void(const QDBusMessage& reply)> done);

  private:
    void becomeInvalid();

    QString serviceName;
    QString connectionName;
    QDBusConnection bus;
    Handler invalidationHandler;
    Handler interruptionHandler;
    bool resumed = false;
    bool invalidated = false;
    std::unique_ptr<DBusSignalRelay> disconnectedRelay;
    std::unique_ptr<QDBusServiceWatcher> ownerWatcher;
};
