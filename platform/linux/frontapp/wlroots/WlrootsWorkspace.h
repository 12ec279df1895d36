#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/Console.h"
#include "platform/Workspace.h"
#include "platform/linux/common/wayland/WaylandClient.h"
#include "platform/linux/common/xdg/DesktopEntryIndex.h"
#include "platform/linux/frontapp/wlroots/SwayIpc.h"

struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;
struct wl_array;

// The frontmost application on wlroots compositors (sway and others): the toplevel that
// zwlr_foreign_toplevel_manager_v1 reports activated, named by the desktop entry of its app id. An XWayland
// window has no app id there; sway's IPC, when at hand, gives its class and instance instead. This
// process's own windows (the panel, which sway focuses when it appears) never count as the front: the
// application before them stays in front, as behind a panel that takes no focus.
class WlrootsWorkspace final : public Workspace {
  public:
    //! ownAppId: the app id this program's Wayland windows carry.
    WlrootsWorkspace(WaylandClient& client, Console& console, DesktopEntryIndex applications,
                     std::unique_ptr<SwayIpc> sway, std::string ownAppId);
    ~WlrootsWorkspace() override;
    WlrootsWorkspace(const WlrootsWorkspace&) = delete;
    WlrootsWorkspace& operator=(const WlrootsWorkspace&) = delete;

    //! The compositor offers the protocol.
    static bool isOffered(const WaylandClient& client);

    std::optional<std::string> frontmostApplicationName() override;
    FrontmostApplication frontmostApplication() override {
        return FrontmostApplication::applicationOrNone(frontmostApplicationName());
    }
    bool openURL(const std::string& url) override;

    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                         zwlr_foreign_toplevel_handle_v1* handle);
    static void finished(void* data, zwlr_foreign_toplevel_manager_v1*);
    static void appId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* id);
    static void state(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states);
    static void done(void* data, zwlr_foreign_toplevel_handle_v1* handle);
    static void closed(void* data, zwlr_foreign_toplevel_handle_v1* handle);

  private:
    struct Toplevel {
        std::string appId;
        bool activated = false;
        std::string pendingAppId;
        bool pendingActivated = false;
    };

    std::optional<std::string> nameOfFront();
    bool isOwnWindowInFront(const std::string& appId) const;
    void forgetAll();

    Console& console;
    DesktopEntryIndex applications;
    std::unique_ptr<SwayIpc> sway;
    std::string ownAppId;
    std::optional<std::string> lastForeignName;
    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    std::map<zwlr_foreign_toplevel_handle_v1*, Toplevel> toplevels;
    zwlr_foreign_toplevel_handle_v1* front = nullptr;
    bool reportedNoId = false;
    std::chrono::steady_clock::time_point lastIndexCheck = std::chrono::steady_clock::now();
};
