#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Published.h"
#include "platform/Bundle.h"
#include "platform/Console.h"
#include "platform/Notifications.h"
#include "platform/RandomSource.h"

class FloatingPanelController;
class VibeDetector;

// Shows what a coding agent asked of the user while they waited or exercised: the trainer panel stays up
// with the notice until the user is back, and a notification says the same. Main thread only.
class AgentNoticePresenter {
  public:
    struct Ports {
        Console& console;
        Notifications& notifications;
        Bundle& bundle;
        RandomSource& random;
    };
    //! Whether a notice may show now: not while snoozed or quiet.
    using MayShow = std::function<bool()>;

    AgentNoticePresenter(Ports ports, std::shared_ptr<VibeDetector> detector,
                         std::shared_ptr<FloatingPanelController> panel, MayShow mayShow);
    AgentNoticePresenter(const AgentNoticePresenter&) = delete;
    AgentNoticePresenter& operator=(const AgentNoticePresenter&) = delete;

    //! Whether the notification is the latest agent notice's (its click shows the trainer).
    bool sent(const std::string& identifier) const { return identifier == lastNotification; }

  private:
    void noticeChanged(const std::string& notice);
    void notify(const std::string& notice);

    Ports ports;
    std::shared_ptr<VibeDetector> detector;
    std::shared_ptr<FloatingPanelController> panel;
    MayShow mayShow;
    bool holding = false;
    std::optional<std::string> lastNotification;
    Subscription noticeSubscription;
};
