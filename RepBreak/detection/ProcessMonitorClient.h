#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "interface/ProcessMonitorConnection.h"
#include "platform/Console.h"
#include "platform/MainLoop.h"

// Holds the connection to LoadScout and makes it again one second after the platform invalidates it.
// Made and used on the main thread; only the invalidation handler touches it from another thread.
class ProcessMonitorClient : public std::enable_shared_from_this<ProcessMonitorClient> {
  public:
    struct Ports {
        MainLoop& mainLoop;
        Console& console;
        ProcessMonitorConnector& connector;
    };

    //! Makes the client and sets up its connection to the named service.
    static std::shared_ptr<ProcessMonitorClient> create(Ports ports, std::string serviceName);

    ProcessMonitorClient(const ProcessMonitorClient&) = delete;
    ProcessMonitorClient& operator=(const ProcessMonitorClient&) = delete;

    //! Connects by name, installs the handlers and resumes; replaces any previous connection.
    void setupConnection();
    //! The current connection; none before set-up and between an invalidation and the reconnect.
    std::shared_ptr<ProcessMonitorConnection> connection() const;

    const std::string& serviceName() const { return name; }

  private:
    ProcessMonitorClient(Ports ports, std::string serviceName);
    //! Stores the new connection and hands back the previous one, for the caller to release.
    std::shared_ptr<ProcessMonitorConnection> exchangeConnection(
        std::shared_ptr<ProcessMonitorConnection> newConnection);

    Ports ports;
    std::string name;
    mutable std::mutex connectionMutex;  // the invalidation handler clears the field from its own thread
    std::shared_ptr<ProcessMonitorConnection> connectionField;
};
