#pragma once

#include <QSocketNotifier>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_interface;

// One client connection to the Wayland compositor, read from the Qt event loop: the globals it announced,
// binding them, and a single notice to every listener when the compositor goes away.
class WaylandClient {
  public:
    //! None when no compositor answers on the socket (a name in $XDG_RUNTIME_DIR or a path).
    static std::unique_ptr<WaylandClient> connect(const std::string& socket, Console& console);
    ~WaylandClient();
    WaylandClient(const WaylandClient&) = delete;
    WaylandClient& operator=(const WaylandClient&) = delete;

    bool offers(std::string_view interface) const;
    //! A proxy for the announced global, at most maxVersion; nullptr when it is not offered.
    void* bind(const wl_interface& interface, std::uint32_t maxVersion);
    //! A proxy for each announced global of the interface (every output, say), at most maxVersion.
    std::vector<void*> bindEach(const wl_interface& interface, std::uint32_t maxVersion);
    //! The first seat, bound on first use; nullptr when there is none.
    wl_seat* seat();
    //! Sends what is queued and handles every answer to it; false once the compositor is gone.
    bool roundtrip();
    //! Sends what is queued without waiting for answers.
    void flush();
    bool isConnected() const { return connected; }
    //! Called once, on the main thread, when the connection breaks.
    void onLost(std::function<void()> listener) { lostListeners.push_back(std::move(listener)); }
    //! For a process that is ending: true when the compositor is gone, whose line is then printed once,
    //! without calling the listeners.
    bool compositorIsGone();

  private:
    struct Global {
        std::uint32_t name;
        std::string interface;
        std::uint32_t version;
    };

    WaylandClient(wl_display* display, Console& console);
    static void announce(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static void withdraw(void* data, wl_registry* registry, std::uint32_t name);
    void dispatch();
    void lose();
    void reportLoss();

    wl_display* display;
    Console& console;
    wl_registry* registry = nullptr;
    wl_seat* boundSeat = nullptr;
    std::vector<Global> globals;
    std::unique_ptr<QSocketNotifier> notifier;
    std::vector<std::function<void()>> lostListeners;
    // Qt's own Wayland thread may end the process (see compositorIsGone) while the main thread reports.
    std::atomic<bool> connected = true;
    std::mutex lossReport;
    bool lossReported = false;
};
