/*
 * Brings up openbox on a private X server and holds the caller until the window manager
 * demonstrably handles windows. The constructor points the environment at the server, spawns
 * openbox, then checks over an X connection of its own, first for the window manager's property on
 * the root window and then by mapping probe windows. A failure at any stage leaves its text in
 * `problem`. The destructor ends openbox while the server is still there.
 */
#include "tests/support/OpenboxDesktop.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <xcb/xcb.h>

extern char** environ;

namespace {

using std::chrono::milliseconds;

// Tests the condition before looking at the clock, so it is tried at least once even with a tiny
// limit. A slow condition can overrun the limit, since the time is checked only between tries.
bool waitFor(const std::function<bool()>& condition, milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
}

void sync(xcb_connection_t* connection) {
    // The server handles a connection's requests in order, so once this reply is in, everything
    // sent before it has been processed. The reply itself is of no interest and is just freed.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

bool hasWindowManager(xcb_connection_t* connection, xcb_window_t root) {
    const char* name = "_NET_SUPPORTING_WM_CHECK";
    auto* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(strlen(name)), name), nullptr);
    if (!atom) {
        return false;
    }
    auto* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    // The reply is null on an error, and the value is empty when the property is missing or has
    // another type; both count as no window manager yet.
    bool found = reply && xcb_get_property_value_length(reply) > 0;
    free(reply);
    free(atom);
    return found;
}

// The window manager has taken over the screen once a window mapped through it becomes viewable; a
// request made while it starts may be lost, so each try maps a new window.
bool mapsWindows(xcb_connection_t* connection, xcb_window_t root) {
    xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(connection, probe);
    bool viewable = waitFor(
        [&] {
            // Waiting for the reply also flushes the create and map requests queued above, so no
            // separate flush is needed.
            auto* reply = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, probe), nullptr);
            // Viewable means that the window and all its ancestors are mapped, so a probe placed
            // in a frame that is not yet shown does not count.
            bool mapped = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
            free(reply);
            return mapped;
        },
        milliseconds(500));
    xcb_destroy_window(connection, probe);
    // Makes sure the probe is gone before the next try or the disconnect.
    sync(connection);
    return viewable;
}

bool managesScreen() {
    // A null name makes xcb read DISPLAY, so the constructor must have set it by now. xcb_connect
    // does not return null on failure; the error is asked for separately, and the connection has
    // to be released even then.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The probes start only after the property has appeared, because without a window manager a
    // mapped window becomes viewable at once and would prove nothing. Each stage has its own 10 s,
    // so a failure can take about 20 s.
    bool managed = waitFor([&] { return hasWindowManager(connection, root); }, milliseconds(10000)) &&
                   waitFor([&] { return mapsWindows(connection, root); }, milliseconds(10000));
    xcb_disconnect(connection);
    return managed;
}

}  // namespace

OpenboxDesktop::OpenboxDesktop() {
    if (server.display().empty()) {
        problem = "Xvfb could not be started";
        return;
    }
    // Set before the spawn, since openbox receives `environ`, and before managesScreen(), which
    // connects through it.
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "openbox";
    std::string option = "--sm-disable";
    char* argv[] = {program.data(), option.data(), nullptr};
    int spawned = posix_spawnp(&openbox, "openbox", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // The pid is unspecified after a failed spawn; -1 tells the destructor that there is
        // nothing to end.
        openbox = -1;
        problem = "openbox could not be started";
    } else if (!managesScreen()) {
        problem = "openbox did not manage the screen";
    }
}

OpenboxDesktop::~OpenboxDesktop() {
    // The check matters: kill() with -1 would signal every process the user may signal. An openbox
    // that started but never managed the screen is ended here too. This body runs before `server`
    // is destroyed, so openbox goes first.
    if (openbox > 0) {
        kill(openbox, SIGTERM);
        waitpid(openbox, nullptr, 0);
    }
}
