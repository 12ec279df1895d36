/*
 * Keeps one display connection and the list of globals announced on it. connect() opens the
 * display, and its first round trip fills the list through the registry listener; after that a
 * socket notifier on the Qt event loop drives dispatch(). A failed round trip, flush or dispatch
 * ends in lose(), which takes effect once: it stops the notifier, prints the loss and runs the
 * listeners. compositorIsGone() shares only the printing with it.
 */
#include "platform/linux/common/wayland/WaylandClient.h"

#include <algorithm>
#include <cerrno>
#include <wayland-client.h>

namespace {
constexpr const char* lossLine =
    "⚠️ [Rep-Break] The Wayland compositor went away: no application in front";
}  // namespace

std::unique_ptr<WaylandClient> WaylandClient::connect(const std::string& socket, Console& console) {
    if (socket.empty()) {
        return nullptr;
    }
    wl_display* display = wl_display_connect(socket.c_str());
    if (display == nullptr) {
        return nullptr;
    }
    // The client owns the display from here on, so the early return below closes it through the
    // destructor.
    std::unique_ptr<WaylandClient> client(new WaylandClient(display, console));
    // The globals arrive as events, so without this wait offers() and bind() would search an empty
    // list.
    if (!client->roundtrip()) {
        return nullptr;
    }
    return client;
}

WaylandClient::WaylandClient(wl_display* display, Console& console) : display(display), console(console) {
    static const wl_registry_listener listener = {.global = &WaylandClient::announce,
                                                  .global_remove = &WaylandClient::withdraw};
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, this);
    notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(display), QSocketNotifier::Read);
    // The notifier is also the context of the connection, so the lambda and its captured this end
    // with it.
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] { dispatch(); });
}

WaylandClient::~WaylandClient() {
    // The order matters: first no more reads, then the proxies, and the display they belong to
    // last.
    notifier.reset();
    if (boundSeat != nullptr) {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(boundSeat));
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
}

void WaylandClient::announce(void* data, wl_registry*, std::uint32_t name, const char* interface,
                             std::uint32_t version) {
    // Global holds a std::string, so the interface name is copied; the event's own text does not
    // outlive the callback.
    static_cast<WaylandClient*>(data)->globals.push_back({name, interface, version});
}

void WaylandClient::withdraw(void* data, wl_registry*, std::uint32_t name) {
    auto& globals = static_cast<WaylandClient*>(data)->globals;
    // Only the list entry goes; a proxy bound earlier stays with whoever holds it.
    std::erase_if(globals, [name](const Global& global) { return global.name == name; });
}

bool WaylandClient::offers(std::string_view interface) const {
    return std::any_of(globals.begin(), globals.end(),
                       [interface](const Global& global) { return global.interface == interface; });
}

void* WaylandClient::bind(const wl_interface& interface, std::uint32_t maxVersion) {
    for (const Global& global : globals) {
        if (global.interface == interface.name) {
            // Announced 4, asked for at most 3 and known to the headers up to 6 gives 3. Binding
            // above the announced version is a protocol error that ends the connection.
            auto version =
                std::min({global.version, maxVersion, static_cast<std::uint32_t>(interface.version)});
            return wl_registry_bind(registry, global.name, &interface, version);
        }
    }
    return nullptr;
}

std::vector<void*> WaylandClient::bindEach(const wl_interface& interface, std::uint32_t maxVersion) {
    std::vector<void*> proxies;
    for (const Global& global : globals) {
        if (global.interface == interface.name) {
            auto version =
                std::min({global.version, maxVersion, static_cast<std::uint32_t>(interface.version)});
            proxies.push_back(wl_registry_bind(registry, global.name, &interface, version));
        }
    }
    return proxies;
}

wl_seat* WaylandClient::seat() {
    if (boundSeat == nullptr) {
        // A failed bind leaves the field null, so a seat announced later is still found by the
        // next call.
        boundSeat = static_cast<wl_seat*>(bind(wl_seat_interface, 1));
    }
    return boundSeat;
}

bool WaylandClient::roundtrip() {
    if (connected && wl_display_roundtrip(display) < 0) {
        lose();
    }
    return connected;
}

void WaylandClient::flush() {
    // EAGAIN means that the socket is full: the rest stays queued for a later flush, and the
    // connection is intact.
    if (connected && wl_display_flush(display) < 0 && errno != EAGAIN) {
        lose();
    }
}

// Reads and handles the events, then flushes, since handlers may have queued requests that would
// otherwise wait for the next flush.
void WaylandClient::dispatch() {
    if (!connected) {
        return;
    }
    // The notifier saw data (or the hang-up): this read does not block.
    if (wl_display_dispatch(display) < 0 || (wl_display_flush(display) < 0 && errno != EAGAIN)) {
        lose();
    }
}

bool WaylandClient::compositorIsGone() {
    if (connected && wl_display_roundtrip(display) >= 0) {
        return false;
    }
    // Found out by a round trip rather than by the socket: those who wait for the end are told all the same,
    // and a report under way on the main thread is finished before the process ends.
    reportLoss();
    return true;
}

void WaylandClient::lose() {
    // The exchange lets one caller through, so the listeners run a single time however many calls
    // fail.
    if (!connected.exchange(false)) {
        return;
    }
    // A socket that was hung up stays readable, and an enabled notifier would fire again and
    // again.
    notifier->setEnabled(false);
    reportLoss();
    for (auto& listener : lostListeners) {
        listener();
    }
}

void WaylandClient::reportLoss() {
    // The lock is held while printing, so a second thread returns only after the line is out.
    const std::lock_guard lock(lossReport);
    if (!lossReported) {
        lossReported = true;
        console.print(lossLine);
    }
}
