#include "platform/testing/FakeServiceConnection.h"

class FakeServiceConnection::Proxy final : public ProcessMonitorProtocol {
  public:
    Proxy(std::shared_ptr<FakeServiceConnection> connection, ErrorHandler onError)
        : connection(std::move(connection)), onError(std::move(onError)) {}
    void getClaudeCPUUsage(CPUUsageReply reply) override {
        ++connection->requestsSent;
        if (connection->answer) {
            if (auto cpu = connection->answer()) {
                reply(*cpu);
                return;
            }
        }
        connection->pending.push_back(Request{onError, std::move(reply), nullptr});
    }
    void getAgentsCPUUsage(const std::vector<std::string>& patterns, CPUUsageReply reply) override {
        connection->agentPatternsSent.push_back(patterns);
        getClaudeCPUUsage(std::move(reply));
    }
    void isClaudeRunning(RunningReply reply) override {
        ++connection->requestsSent;
        connection->pending.push_back(Request{onError, nullptr, std::move(reply)});
    }

  private:
    std::shared_ptr<FakeServiceConnection> connection;
    ErrorHandler onError;
};

std::shared_ptr<ProcessMonitorProtocol> FakeServiceConnection::remoteObjectProxyWithErrorHandler(
    ErrorHandler onError) {
    if (!conforms) {
        return nullptr;
    }
    return std::make_shared<Proxy>(shared_from_this(), std::move(onError));
}

void FakeServiceConnection::invalidate() {
    if (invalidated) {
        return;
    }
    // Set before callbacks run, so a nested invalidate() from one of them returns at once.
    invalidated = true;
    while (!pending.empty()) {
        fail("Connection invalidated");
    }
    if (invalidationHandler) {
        invalidationHandler();
    }
}

void FakeServiceConnection::interrupt() {
    while (!pending.empty()) {
        fail("Connection interrupted");
    }
    if (interruptionHandler) {
        interruptionHandler();
    }
}

void FakeServiceConnection::reply(double cpu) {
    // The queue must not be empty. The request leaves it before its callback runs, so the callback
    // may send another.
    Request request = std::move(pending.front());
    pending.pop_front();
    if (request.cpuReply) {
        request.cpuReply(cpu);
    } else if (request.runningReply) {
        // Any nonzero number means running: reply(0) answers false, reply(2.5) true.
        request.runningReply(cpu != 0.0);
    }
}

void FakeServiceConnection::fail(const std::string& description) {
    Request request = std::move(pending.front());
    pending.pop_front();
    if (request.onError) {
        request.onError(description);
    }
}
