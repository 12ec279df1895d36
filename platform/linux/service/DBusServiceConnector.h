#pragma once

#include "interface/ProcessMonitorConnection.h"

// Connections to services on the session bus. Each one is a bus connection of its own, so dropping it
// and connecting again starts afresh. Use on the Qt main thread.
class DBusServiceConnector final : public ProcessMonitorConnector {
  public:
    std::shared_ptr<ProcessMonitorConnection> connect(const std::string& serviceName) override;
};
