/*
 * Turns the detector's agent notices into a held panel and a desktop notification. Notice texts
 * arrive through one subscription: a non-empty text holds and shows the panel and sends a
 * notification, an empty one releases the hold. The flag holding remembers that a notice was let
 * through, and lastNotification ties a later click to the newest notice.
 */
#include "RepBreak/shell/AgentNoticePresenter.h"

#include <utility>

#include "RepBreak/detection/VibeDetector.h"
#include "RepBreak/panel/FloatingPanelController.h"
#include "base/Uuid.h"

AgentNoticePresenter::AgentNoticePresenter(Ports ports, std::shared_ptr<VibeDetector> detector,
                                           std::shared_ptr<FloatingPanelController> panel, MayShow mayShow)
    : ports(ports), detector(std::move(detector)), panel(std::move(panel)), mayShow(std::move(mayShow)) {
    noticeSubscription =
        this->detector->agentNotice.subscribe([this](const std::string& notice) { noticeChanged(notice); });
}

void AgentNoticePresenter::noticeChanged(const std::string& notice) {
    if (notice.empty()) {
        // Nothing was held if mayShow refused the notice, so the panel is left as it is.
        if (!holding) {
            return;
        }
        holding = false;
        panel->holdForNotice(false);
        // The user is back; a wait that started meanwhile keeps its panel.
        if (!detector->isWaitingForGeneration.get()) {
            panel->autoHide(true);
        }
        return;
    }
    if (mayShow && !mayShow()) {
        ports.console.print("😴 [Rep-Break] Quiet or snoozed - not showing: " + notice);
        return;
    }
    holding = true;
    panel->holdForNotice(true);
    if (!panel->isVisible.get()) {
        panel->showAutomatically();
    }
    notify(notice);
}

void AgentNoticePresenter::notify(const std::string& notice) {
    if (!ports.bundle.identifier()) {
        ports.console.print("🔔 [Rep-Break] Agent notification (notifications disabled in CLI mode)");
        return;
    }
    Notifications::Content content;
    content.title = "Rep-Break";
    content.subtitle = notice;
    content.playsDefaultSound = true;
    content.actions = {{"default", "Show Trainer"}};
    // One agent notification at a time: the latest call is the one to answer.
    content.replacing = lastNotification;
    // Set after the previous id went into content.replacing; from here on sent() matches this
    // notification and no older one.
    lastNotification = Uuid::random(ports.random).text();
    Console& console = ports.console;
    // Captures the console and not this, so the callback does not depend on the presenter's
    // lifetime.
    ports.notifications.add(*lastNotification, content, [&console](const std::optional<std::string>& error) {
        if (error) {
            console.print("\u26A0\uFE0F [Rep-Break] Failed to show notification: " + *error);
        }
    });
}
