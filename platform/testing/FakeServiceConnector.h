#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interface/ProcessMonitorConnection.h"
#include "platform/testing/FakeServiceConnection.h"

// Hands out fake connections and keeps them, newest last, so a test can play the service.
class FakeServiceConnector final : public ProcessMonitorConnector {
  public:
    std::shared_ptr<ProcessMonitorConnection> connect(const std::string& serviceName) override {
        requestedNames.push_back(serviceName);
        if (!makesConnections) {
            return nullptr;
        }
        connections.push_back(std::make_shared<FakeServiceConnection>());
        connections.back()->answer = answer;
        return connections.back();
    }

    FakeServiceConnection& latest() { return *connections.back(); }

    //! Handed to every new connection: see FakeServiceConnection::answer.
    std::function<std::optional<double>()> answer;
    bool makesConnections = true;
    std::vector<std::string> requestedNames;
    std::vector<std::shared_ptr<FakeServiceConnection>> connections;
};
