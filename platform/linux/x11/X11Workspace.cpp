#include "platform/linux/x11/X11Workspace.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <xcb/xcbext.h>

namespace {

// Two round trips answer a lookup in well under a millisecond; a server that takes this long is stuck,
// and the poll must not stall the main thread for it.
constexpr auto replyTimeout = std::chrono::milliseconds(100);
constexpr auto reconnectInterval = std::chrono::seconds(2);
constexpr auto indexCheckInterval = std::chrono::seconds(3);

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XReply = std::unique_ptr<T, FreeDeleter>;

// WM_CLASS is Latin-1 text; control characters would only break log lines.
std::string fromLatin1(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Latin-1 codes equal Unicode code points, so two UTF-8 bytes are enough: 0xE9 becomes
            // 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

X11Workspace::X11Workspace(std::optional<std::string> displayName, DesktopEntryIndex applications)
    : displayName(std::move(displayName)), applications(std::move(applications)) {}

std::unique_ptr<X11Workspace> X11Workspace::fromEnvironment() {
    const char* display = std::getenv("DISPLAY");
    DesktopEntryIndex index(
        DesktopEntryIndex::applicationDirs(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"),
                                           std::getenv("HOME")),
        MessagesLocale::fromEnvironment(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                        std::getenv("LANG")));
    return std::make_unique<X11Workspace>(display ? std::optional<std::string>(display) : std::nullopt,
                                          std::move(index));
}

X11Workspace::~X11Workspace() {
    disconnect();
}

void X11Workspace::disconnect() {
    if (connection != nullptr) {
        xcb_disconnect(connection);
        connection = nullptr;
    }
}

bool X11Workspace::ensureConnected() {
    if (connection != nullptr && xcb_connection_has_error(connection)) {
        disconnect();
    }
    if (connection != nullptr) {
        return true;
    }
    if (!displayName || displayName->empty()) {
        return false;
    }
    auto now = Clock::now();
    if (lastConnectAttempt && now - *lastConnectAttempt < reconnectInterval) {
        return false;
    }
    lastConnectAttempt = now;
    int screen = 0;
    connection = xcb_connect(displayName->c_str(), &screen);
    if (xcb_connection_has_error(connection)) {
        disconnect();
        return false;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    root = it.data->root;
    const char* atomName = "_NET_ACTIVE_WINDOW";
    auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(atomName)), atomName);
    XReply<xcb_intern_atom_reply_t> atom(static_cast<xcb_intern_atom_reply_t*>(awaitReply(cookie.sequence)));
    if (!atom) {
        disconnect();
        return false;
    }
    activeWindowAtom = atom->atom;
    return true;
}

void* X11Workspace::awaitReply(unsigned int sequence) {
    xcb_flush(connection);
    const auto deadline = Clock::now() + replyTimeout;
    while (true) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection, sequence, &reply, &error) != 0) {
            std::free(error);  // a dead window answers with an error: no reply, no class
            return reply;
        }
        if (xcb_connection_has_error(connection)) {
            return nullptr;
        }
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= std::chrono::milliseconds(0)) {
            xcb_discard_reply(connection, sequence);
            return nullptr;
        }
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&descriptor, 1, static_cast<int>(left.count()));
    }
}

std::optional<X11Workspace::WindowClass> X11Workspace::activeWindowClass() {
    if (!ensureConnected()) {
        return std::nullopt;
    }
    auto activeCookie = xcb_get_property(connection, 0, root, activeWindowAtom, XCB_ATOM_WINDOW, 0, 1);
    XReply<xcb_get_property_reply_t> active(
        static_cast<xcb_get_property_reply_t*>(awaitReply(activeCookie.sequence)));
    if (!active || active->format != 32 || xcb_get_property_value_length(active.get()) < 4) {
        return std::nullopt;
    }
    xcb_window_t window = *static_cast<xcb_window_t*>(xcb_get_property_value(active.get()));
    if (window == XCB_NONE) {
        return std::nullopt;
    }
    // 256 units of four bytes: longer classes than 1 KiB do not exist.
    auto classCookie = xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    XReply<xcb_get_property_reply_t> wmClass(
        static_cast<xcb_get_property_reply_t*>(awaitReply(classCookie.sequence)));
    if (!wmClass || wmClass->format != 8) {
        return std::nullopt;
    }
    std::string_view value(static_cast<const char*>(xcb_get_property_value(wmClass.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(wmClass.get())));
    auto split = value.find('\0');
    WindowClass result;
    result.instance = fromLatin1(value.substr(0, split));
    if (split != std::string_view::npos) {
        std::string_view rest = value.substr(split + 1);
        result.className = fromLatin1(rest.substr(0, rest.find('\0')));
    }
    if (result.instance.empty() && result.className.empty()) {
        return std::nullopt;
    }
    return result;
}

std::optional<std::string> X11Workspace::frontmostApplicationName() {
    if (auto now = Clock::now(); now - lastIndexCheck >= indexCheckInterval) {
        lastIndexCheck = now;
        applications.refreshIfChanged();
    }
    auto wmClass = activeWindowClass();
    if (!wmClass) {
        return std::nullopt;
    }
    if (auto name = applications.nameFor(wmClass->instance, wmClass->className)) {
        return name;
    }
    return wmClass->className.empty() ? wmClass->instance : wmClass->className;
}

bool X11Workspace::openURL(const std::string& url) {
    // The URL is passed as one argument without a shell, so its characters need no quoting. True
    // means that xdg-open was started, not that it opened anything.
    return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{QString::fromStdString(url)});
}
