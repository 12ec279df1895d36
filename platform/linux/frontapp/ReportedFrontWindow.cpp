/*
 * Remembers the last activated window that is not one of the application's own, and resolves it to
 * an application name when asked. The lookup runs on each query and not at activation, so a
 * refreshed index takes effect for a window already in front.
 */
#include "platform/linux/frontapp/ReportedFrontWindow.h"

#include <QString>
#include <utility>

namespace {

constexpr auto indexCheckInterval = std::chrono::seconds(3);

}  // namespace

ReportedFrontWindow::ReportedFrontWindow(Console& console, DesktopEntryIndex applications,
                                         std::vector<std::string> ownIds)
    : console(console), applications(std::move(applications)), ownIds(std::move(ownIds)) {}

bool ReportedFrontWindow::isOwn(const Window& window) const {
    for (const std::string& own : ownIds) {
        // An empty own id is skipped, as it would match any window without a class. The class is
        // compared ignoring case, the desktop id exactly.
        if (!own.empty() && (QString::fromStdString(window.className)
                                     .compare(QString::fromStdString(own), Qt::CaseInsensitive) == 0 ||
                             window.desktopId == own)) {
            return true;
        }
    }
    return false;
}

void ReportedFrontWindow::activated(Window window) {
    // An own window leaves the front window as it was, so the application used before it still
    // counts as in front.
    if (isOwn(window)) {
        return;
    }
    reportedNoId = false;
    if (window.className.empty() && window.instance.empty() && window.desktopId.empty()) {
        front.reset();
        return;
    }
    front = std::move(window);
}

std::optional<std::string> ReportedFrontWindow::applicationName() {
    // Queries may come often, so the index is checked for changes at most once per interval.
    if (auto now = std::chrono::steady_clock::now(); now - lastIndexCheck >= indexCheckInterval) {
        lastIndexCheck = now;
        applications.refreshIfChanged();
    }
    if (!front) {
        return std::nullopt;
    }
    if (auto name = applications.nameOfWindow(front->desktopId, front->instance, front->className)) {
        return name;
    }
    // Printed once until the next activation of another application's window clears the flag,
    // however often the name is asked for.
    if (!reportedNoId) {
        reportedNoId = true;
        console.print(
            "⚠️ [Rep-Break] The window in front has no application id: no application in front");
    }
    return std::nullopt;
}
