#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interface/ProcessMonitorConnection.h"

// A connection whose service answers when the test says so. Requests queue up in order; reply(),
// fail(), interrupt() and invalidate() run the callbacks right away, as the platform's thread would.
class FakeServiceConnection final : public ProcessMonitorConnection,
                                    public std::enable_shared_from_this<FakeServiceConnection> {
  public:
    void setInvalidationHandler(Handler handler) override { invalidationHandler = std::move(handler); }
    void setInterruptionHandler(Handler handler) override { interruptionHandler = std::move(handler); }
    void resume() override { resumed = true; }
    std::shared_ptr<ProcessMonitorProtocol> remoteObjectProxyWithErrorHandler(ErrorHandler onError) override;
    //! The connection is lost: pending requests fail with the error, then the invalidation handler runs.
    void invalidate() override;

    void interrupt();
    //! Answers the oldest pending CPU request.
    void reply(double cpu);
    //! Fails the oldest pending request through its proxy's error handler.
    void fail(const std::string& description);
    std::size_t pendingRequests() const { return pending.size(); }

    //! When set and it gives a value, each CPU request is answered at once with it, like a fast service.
    std::function<std::optional<double>()> answer;
    bool resumed = false;
    bool invalidated = false;
    //! When false, proxies are not of the service's interface and the factory returns null.
    bool conforms = true;
    int requestsSent = 0;
    //! The patterns of each GetAgentsCPUUsage request, which is answered as a CPU request.
    std::vector<std::vector<std::string>> agentPatternsSent;

  private:
    struct Request {
        ErrorHandler onError;
        ProcessMonitorProtocol::CPUUsageReply cpuReply;
        ProcessMonitorProtocol::RunningReply runningReply;
    };
    class Proxy;

    Handler invalidationHandler;
    Handler interruptionHandler;
    std::deque<Request> pending;
};
