#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <systemd/sd-bus.h>
#include <vector>

#include "interface/ProcessMonitorConnection.h"

class QSocketNotifier;
class QTimer;

// A service reached by name over a bus connection of its own on the session bus, served by sd-bus on the
// Qt main loop: a call and its reply cost no thread hand-over. Invalidation: that connection is lost (or
// invalidate() is called). Interruption: the service's name loses its owner; the bus starts the service
// again for the next call. Handlers, replies and errors run on the main thread.
class DBusServiceConnection final : public ProcessMonitorConnection,
                                    public std::enable_shared_from_this<DBusServiceConnection> {
  public:
    //! How long a call may take before it fails with NoReply; the service answers in tens of ms.
    static constexpr std::chrono::milliseconds callTimeout{5000};
    //! The reply, or none and the error as "<error name>: <error message>".
    using Done = std::function<void(sd_bus_message* reply, const std::string& error)>;

    explicit DBusServiceConnection(std::string serviceName);
    DBusServiceConnection(const DBusServiceConnection&) = delete;
    DBusServiceConnection& operator=(const DBusServiceConnection&) = delete;
    ~DBusServiceConnection() override;

    void setInvalidationHandler(Handler handler) override;
    void setInterruptionHandler(Handler handler) override;
    void resume() override;
    std::shared_ptr<ProcessMonitorProtocol> remoteObjectProxyWithErrorHandler(ErrorHandler onError) override;
    void invalidate() override;

    //! Calls a method of the service's interface without arguments; done runs exactly once, never
    //! from inside this call.
    void call(const char* method, Done done);
    //! The same with one argument, a list of strings ("as").
    void call(const char* method, const std::vector<std::string>& strings, Done done);

  private:
    struct PendingCall;
    void call(const char* method, const std::optional<std::vector<std::string>>& strings, Done done);
    static int onReply(sd_bus_message* reply, void* pending, sd_bus_error* error);
    static void onCallDropped(void* pending);
    static int onOwnerChanged(sd_bus_message* signal, void* self, sd_bus_error* error);

    void process();
    void watchBus();
    void close();
    void becomeInvalid();

    std::string serviceName;
    sd_bus* bus = nullptr;
    sd_bus_slot* ownerMatch = nullptr;
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
    std::unique_ptr<QTimer> timeout;
    Handler invalidationHandler;
    Handler interruptionHandler;
    bool resumed = false;
    bool invalidated = false;
};
