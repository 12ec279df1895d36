#include "platform/linux/frontapp/wlroots/WlrootsWorkspace.h"

#include <unistd.h>
#include <wayland-client.h>

#include "platform/linux/frontapp/XdgOpen.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace {

constexpr auto indexCheckInterval = std::chrono::seconds(3);

const zwlr_foreign_toplevel_manager_v1_listener managerListener = {
    .toplevel = &WlrootsWorkspace::toplevel,
    .finished = &WlrootsWorkspace::finished,
};

void ignoreText(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void ignoreOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void ignoreParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

const zwlr_foreign_toplevel_handle_v1_listener handleListener = {
    .title = &ignoreText,
    .app_id = &WlrootsWorkspace::appId,
    .output_enter = &ignoreOutput,
    .output_leave = &ignoreOutput,
    .state = &WlrootsWorkspace::state,
    .done = &WlrootsWorkspace::done,
    .closed = &WlrootsWorkspace::closed,
    .parent = &ignoreParent,
};

}  // namespace

WlrootsWorkspace::WlrootsWorkspace(WaylandClient& client, Console& console, DesktopEntryIndex applications,
                                   std::unique_ptr<SwayIpc> sway, std::string ownAppId)
    : console(console),
      applications(std::move(applications)),
      sway(std::move(sway)),
      ownAppId(std::move(ownAppId)) {
    manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        client.bind(zwlr_foreign_toplevel_manager_v1_interface, 3));
    if (manager != nullptr) {
        zwlr_foreign_toplevel_manager_v1_add_listener(manager, &managerListener, this);
    }
    client.onLost([this] { forgetAll(); });
    client.roundtrip();
}

WlrootsWorkspace::~WlrootsWorkspace() {
    forgetAll();
}

bool WlrootsWorkspace::isOffered(const WaylandClient& client) {
    return client.offers(zwlr_foreign_toplevel_manager_v1_interface.name);
}

void WlrootsWorkspace::forgetAll() {
    for (auto& [handle, toplevel] : toplevels) {
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    }
    toplevels.clear();
    front = nullptr;
    if (manager != nullptr) {
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        manager = nullptr;
    }
}

void WlrootsWorkspace::toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                                zwlr_foreign_toplevel_handle_v1* handle) {
    auto* self = static_cast<WlrootsWorkspace*>(data);
    self->toplevels.emplace(handle, Toplevel{});
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, self);
}

void WlrootsWorkspace::finished(void* data, zwlr_foreign_toplevel_manager_v1*) {
    auto* self = static_cast<WlrootsWorkspace*>(data);
    self->console.print(
        "⚠️ [Rep-Break] The compositor stopped reporting windows: no application in front");
    self->forgetAll();
}

void WlrootsWorkspace::appId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* id) {
    auto* self = static_cast<WlrootsWorkspace*>(data);
    if (auto found = self->toplevels.find(handle); found != self->toplevels.end()) {
        found->second.pendingAppId = id != nullptr ? id : "";
    }
}

void WlrootsWorkspace::state(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states) {
    auto* self = static_cast<WlrootsWorkspace*>(data);
    auto found = self->toplevels.find(handle);
    if (found == self->toplevels.end()) {
        return;
    }
    bool activated = false;
    const auto* values = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
        activated = activated || values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    }
    found->second.pendingActivated = activated;
}

void WlrootsWorkspace::done(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    auto* self = static_cast<WlrootsWorkspace*>(data);
    auto found = self->toplevels.find(handle);
    if (found == self->toplevels.end()) {
        return;
    }
    Toplevel& toplevel = found->second;
    toplevel.appId = toplevel.pendingAppId;
    toplevel.activated = toplevel.pendingActivated;
    if (toplevel.activated) {
        if (self->front != handle) {
            self->reportedNoId = false;
        }
        self->front = handle;
    } else if (self->front == handle) {
        self->front = nullptr;
    }
}

void WlrootsWorkspace::closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    auto* self = static_cast<WlrootsWorkspace*>(data);
    if (self->front == handle) {
        self->front = nullptr;
    }
    self->toplevels.erase(handle);
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
}

bool WlrootsWorkspace::isOwnWindowInFront(const std::string& appId) const {
    return (!appId.empty() && appId == ownAppId) ||
           (sway && sway->focused() && sway->focused()->pid == static_cast<long>(getpid()));
}

std::optional<std::string> WlrootsWorkspace::nameOfFront() {
    auto found = toplevels.find(front);
    if (front == nullptr || found == toplevels.end()) {
        return std::nullopt;
    }
    const std::string& id = found->second.appId;
    if (isOwnWindowInFront(id)) {
        return lastForeignName;
    }
    if (!id.empty()) {
        return applications.nameFor(id, id).value_or(id);
    }
    if (sway && sway->focused() && sway->focused()->appId.empty()) {
        const SwayIpc::Window& window = *sway->focused();
        if (!window.className.empty() || !window.instance.empty()) {
            return applications.nameFor(window.instance, window.className)
                .value_or(window.className.empty() ? window.instance : window.className);
        }
    }
    if (!reportedNoId) {
        reportedNoId = true;
        console.print(
            "⚠️ [Rep-Break] The window in front has no application id: no application in front");
    }
    return std::nullopt;
}

std::optional<std::string> WlrootsWorkspace::frontmostApplicationName() {
    if (auto now = std::chrono::steady_clock::now(); now - lastIndexCheck >= indexCheckInterval) {
        lastIndexCheck = now;
        applications.refreshIfChanged();
    }
    auto name = nameOfFront();
    lastForeignName = name;
    return name;
}

bool WlrootsWorkspace::openURL(const std::string& url) {
    return xdgOpen(url);
}
