// The idle protocol's version 2 against a Wayland server of the test's own, since no compositor on Debian
// 12 offers it (KWin 5.27 has version 1, sway 1.7 none): input idleness where the version is offered, the
// plain idleness otherwise, and the reports reaching the monitors either way.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <wayland-server.h>

#include "ext-idle-notify-v1-server-protocol.h"
#include "platform/linux/common/wayland/WaylandClient.h"
#include "platform/linux/input/idle/IdleInputMonitors.h"
#include "platform/linux/input/idle/WaylandIdleNotifier.h"
#include "platform/testing/RecordingConsole.h"

namespace {

// A compositor that offers a seat and ext_idle_notifier_v1 at a version, records which notification was
// asked for, and reports idleness and input on demand.
class IdleServer {
  public:
    // The socket and both globals are set up before the thread starts, so a client that connects
    // once the constructor is done finds them. From then on the thread alone works with the
    // display, and the test's thread reaches it through the flags and the text.
    IdleServer(const std::string& runtimeDir, int version) {
        display = wl_display_create();
        socket = runtimeDir + "/wayland-idle-test";
        wl_display_add_socket(display, socket.c_str());
        wl_global_create(display, &wl_seat_interface, 1, this, &IdleServer::bindSeat);
        wl_global_create(display, &ext_idle_notifier_v1_interface, version, this, &IdleServer::bindNotifier);
        thread = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(display);
            while (running) {
                // The wait of at most 20 ms bounds how late the loop notices a stop or a requested
                // report. It runs before the lock is taken, because a request handled in it ends
                // in made, which takes the same mutex and would block forever.
                wl_event_loop_dispatch(loop, 20);
                std::lock_guard lock(mutex);
                // A report asked for before the client has its notification stays pending until
                // there is one to send it to.
                if (sendIdleAndInput && notification != nullptr) {
                    ext_idle_notification_v1_send_idled(notification);
                    ext_idle_notification_v1_send_resumed(notification);
                    sendIdleAndInput = false;
                }
                // Events are only queued by the send calls; the flush passes them to the client.
                wl_display_flush_clients(display);
            }
        });
    }
    ~IdleServer() {
        running = false;
        // The thread must have ended before the clients and the display are destroyed, since it
        // uses both until its loop stops.
        thread.join();
        wl_display_destroy_clients(display);
        wl_display_destroy(display);
    }
    // What the client asked for last, copied under the lock; empty until it has asked.
    std::string request() {
        std::lock_guard lock(mutex);
        return asked;
    }
    // Only leaves a note for the server's thread, which sends the events itself.
    void reportIdleAndInput() {
        std::lock_guard lock(mutex);
        sendIdleAndInput = true;
    }
    std::string socket;

  private:
    static void bindSeat(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
        // Static, because libwayland keeps the pointer to this table for as long as the resource
        // lives. The seat announces no devices and its requests do nothing: it is there because a
        // notification is asked for on a seat.
        static const struct wl_seat_interface seat = {
            .get_pointer = [](wl_client*, wl_resource*, std::uint32_t) {},
            .get_keyboard = [](wl_client*, wl_resource*, std::uint32_t) {},
            .get_touch = [](wl_client*, wl_resource*, std::uint32_t) {},
            .release = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }};
        wl_resource* resource = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(resource, &seat, nullptr, nullptr);
    }
    static void bindNotifier(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
        static const struct ext_idle_notifier_v1_interface notifier = {
            .destroy = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
            .get_idle_notification =
                [](wl_client* c, wl_resource* r, std::uint32_t made, std::uint32_t timeout, wl_resource*) {
                    // The notifier's user data is the server object, set in bindNotifier, which
                    // lets a lambda without captures reach it. The two requests differ only in the
                    // kind they pass on.
                    static_cast<IdleServer*>(wl_resource_get_user_data(r))->made(c, r, made, "idle", timeout);
                },
            .get_input_idle_notification =
                [](wl_client* c, wl_resource* r, std::uint32_t made, std::uint32_t timeout, wl_resource*) {
                    static_cast<IdleServer*>(wl_resource_get_user_data(r))
                        ->made(c, r, made, "input idle", timeout);
                }};
        wl_resource* resource =
            wl_resource_create(client, &ext_idle_notifier_v1_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(resource, &notifier, data, nullptr);
    }
    // Runs on the server's thread while it dispatches a request. It creates the notification under
    // the id that the client chose, with the version of its notifier, and records the request, for
    // example "input idle after 250 ms".
    void made(wl_client* client, wl_resource* notifier, std::uint32_t id, const char* kind,
              std::uint32_t timeout) {
        static const struct ext_idle_notification_v1_interface implementation = {
            .destroy = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }};
        wl_resource* resource = wl_resource_create(client, &ext_idle_notification_v1_interface,
                                                   wl_resource_get_version(notifier), id);
        wl_resource_set_implementation(resource, &implementation, nullptr, nullptr);
        // From here on the fields are shared with request and with the sending part of the loop.
        std::lock_guard lock(mutex);
        notification = resource;
        asked = std::string(kind) + " after " + std::to_string(timeout) + " ms";
    }

    wl_display* display;
    std::thread thread;
    // Atomic, because the loop reads it without holding the mutex that guards the three fields
    // below it.
    std::atomic<bool> running{true};
    std::mutex mutex;
    wl_resource* notification = nullptr;
    std::string asked;
    bool sendIdleAndInput = false;
};

// Runs the Qt event loop in steps of up to 20 ms until the condition holds or 3 seconds have
// passed. The condition is asked once more at the end, so a result that came with the last step
// still counts.
bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

}  // namespace

TEST(WaylandIdleNotifier, AsksForInputIdlenessWhereVersionTwoIsOffered) {
    struct Case {
        int version;
        const char* protocol;
        const char* request;
    };
    // The request for input idleness exists from version 2 of the protocol on. With version 1 the
    // notifier must fall back to the plain request, and its protocol name says which of the two is
    // in use.
    for (const Case c : {Case{2, "ext_idle_notifier_v1 (input idle)", "input idle after 250 ms"},
                         Case{1, "ext_idle_notifier_v1", "idle after 250 ms"}}) {
        QTemporaryDir runtime;
        IdleServer server(runtime.path().toStdString(), c.version);
        RecordingConsole console;
        auto client = WaylandClient::connect(server.socket, console);
        ASSERT_TRUE(client) << c.version;
        IdleInputMonitors monitors;
        int keys = 0;
        // The monitor is registered before the notifier is made, so no report can come before
        // there is a callback to count it.
        monitors.addGlobalMonitor(EventMask::keyDown, [&keys] { ++keys; });
        WaylandIdleNotifier notifier(*client, monitors);
        EXPECT_EQ(notifier.protocolName(), c.protocol);
        // The request travels over the socket to another thread, so it has to be waited for before
        // its text can be compared.
        EXPECT_TRUE(waitFor([&] { return !server.request().empty(); })) << c.version;
        EXPECT_EQ(server.request(), c.request);
        // Input after idleness is a key event, which ends a wait.
        server.reportIdleAndInput();
        EXPECT_TRUE(waitFor([&] { return keys > 0; }))
            << "no key event after the input came back, version " << c.version;
    }
}
