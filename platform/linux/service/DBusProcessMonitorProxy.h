#pragma once

#include <memory>

#include "interface/ProcessMonitorConnection.h"
#include "interface/ProcessMonitorProtocol.h"

class DBusServiceConnection;

// ProcessMonitorProtocol over D-Bus. Each request ends in its reply or, when the call fails or the
// answer has the wrong type, in the error handler with "<error name>: <error message>"; never both.
class DBusProcessMonitorProxy final : public ProcessMonitorProtocol {
  public:
    DBusProcessMonitorProxy(std::shared_ptr<DBusServiceConnection> connection,
                            ProcessMonitorConnection::ErrorHandler onError);

    void getClaudeCPUUsage(CPUUsageReply reply) override;
    void getAgentsCPUUsage(const std::vector<std::string>& patterns, CPUUsageReply reply) override;
    void isClaudeRunning(RunningReply reply) override;

  private:
    std::shared_ptr<DBusServiceConnection> connection;
    ProcessMonitorConnection::ErrorHandler onError;
};
