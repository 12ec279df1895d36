/*
 * Answers lookups from cached values and lets queued X events decide when the server must be asked
 * again. A lookup goes through activeWindowId(), which connects if needed, applies the queued
 * events and reads the root's property when knownActive is empty, then through classOf(), which
 * watches that window and keeps its class. frontmostApplication() turns the class into a desktop
 * entry's name, while activeWindow() asks for state and geometry afresh. Events are selected
 * before the read they guard, since a change between the two would otherwise leave a stale value
 * cached.
 */
#include "platform/linux/frontapp/x11/X11Workspace.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/linux/frontapp/XdgOpen.h"

namespace {

// A lookup checks for changed desktop entries at most this often, so a newly installed one may go
// unnoticed for three seconds.
constexpr auto indexCheckInterval = std::chrono::seconds(3);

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
            // Two-byte UTF-8 for 0xA0 to 0xFF: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
            // 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

X11Workspace::X11Workspace(std::optional<std::string> displayName, DesktopEntryIndex applications)
    : applications(std::move(applications)), x11(std::move(displayName)) {}

std::unique_ptr<X11Workspace> X11Workspace::fromEnvironment(Console& console) {
    const char* display = std::getenv("DISPLAY");
    // getenv() returns null for an unset variable, and a std::string must not be built from null,
    // so that case becomes nullopt.
    return std::make_unique<X11Workspace>(display ? std::optional<std::string>(display) : std::nullopt,
                                          DesktopEntryIndex::fromEnvironment(console));
}

std::unique_ptr<X11Workspace> X11Workspace::activeWindowReader(std::optional<std::string> displayName,
                                                               Console& console) {
    // activeWindow() and activeWindowClass() never touch the index, so an empty one is enough for
    // them.
    return std::make_unique<X11Workspace>(std::move(displayName),
                                          DesktopEntryIndex({}, MessagesLocale::parse("C"), console));
}

X11Workspace::~X11Workspace() = default;

bool X11Workspace::ensureConnected() {
    return x11.ensureConnected([this] { return setUp(); });
}

bool X11Workspace::setUp() {
    // Event selections end with the connection that made them, so values cached under an earlier
    // one can no longer be kept current. Clearing watched makes watch() select again even if the
    // same window is still active.
    knownActive.reset();
    watched = XCB_NONE;
    knownClass.reset();
    watchedIsGone = false;
    activeWindowAtom = x11.internAtom("_NET_ACTIVE_WINDOW");
    applicationIdAtom = x11.internAtom("_GTK_APPLICATION_ID");
    utf8StringAtom = x11.internAtom("UTF8_STRING");
    stateAtom = x11.internAtom("_NET_WM_STATE");
    fullscreenAtom = x11.internAtom("_NET_WM_STATE_FULLSCREEN");
    if (activeWindowAtom == XCB_NONE || applicationIdAtom == XCB_NONE || utf8StringAtom == XCB_NONE ||
        stateAtom == XCB_NONE || fullscreenAtom == XCB_NONE) {
        return false;
    }
    // Before the first read, so that no change after it goes unseen.
    selectPropertyChanges(x11.root(), true);
    return true;
}

void X11Workspace::selectPropertyChanges(xcb_window_t window, bool select) {
    // Any client may ask for another's property changes and its destruction; a window already gone
    // answers with an error event, which readEvents() drops.
    std::uint32_t mask = !select ? XCB_EVENT_MASK_NO_EVENT
                         : window == x11.root()
                             ? XCB_EVENT_MASK_PROPERTY_CHANGE
                             : XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Sets this connection's mask alone and replaces it whole, which is why both bits go in
    // together. No reply is awaited.
    xcb_change_window_attributes(x11.get(), window, XCB_CW_EVENT_MASK, &mask);
}

void X11Workspace::readEvents() {
    // Runs until the queue is empty. Each event is allocated by xcb and must be freed here,
    // whichever branch it takes.
    while (xcb_generic_event_t* event = xcb_poll_for_event(x11.get())) {
        // The top bit only marks events sent by another client, so it is masked off. Errors have
        // type 0 and match neither branch.
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (change->window == x11.root() && change->atom == activeWindowAtom) {
                // Also when the id is the same: a closed window's id may be a new window's now.
                knownActive.reset();
                knownClass.reset();
                watchedIsGone = false;
            } else if (change->window == watched &&
                       (change->atom == XCB_ATOM_WM_CLASS || change->atom == applicationIdAtom)) {
                knownClass.reset();
            }
        } else if ((event->response_type & 0x7F) == XCB_DESTROY_NOTIFY) {
            if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == watched) {
                knownClass.reset();
                // Keeps classOf() from asking about a destroyed window again until the root's
                // property changes or another window is watched.
                watchedIsGone = true;
            }
        }
        std::free(event);
    }
}

void X11Workspace::watch(xcb_window_t window) {
    // Returning early keeps the class already known for this window; going on would clear it and
    // cost a round trip per lookup.
    if (window == watched) {
        return;
    }
    if (watched != XCB_NONE) {
        selectPropertyChanges(watched, false);
    }
    if (window != XCB_NONE) {
        selectPropertyChanges(window, true);
    }
    watched = window;
    knownClass.reset();
    watchedIsGone = false;
}

std::optional<xcb_window_t> X11Workspace::activeWindowId() {
    if (!ensureConnected()) {
        return std::nullopt;
    }
    readEvents();
    // An empty knownActive means "ask the server", while a stored XCB_NONE is a known answer: no
    // window is active. Events must be read first, as they may have just cleared it.
    if (knownActive) {
        return knownActive;
    }
    auto activeCookie = xcb_get_property(x11.get(), 0, x11.root(), activeWindowAtom, XCB_ATOM_WINDOW, 0, 1);
    auto active = x11.await<xcb_get_property_reply_t>(activeCookie.sequence);
    // Nothing is stored on failure, so the next lookup asks again.
    if (!active) {
        return std::nullopt;
    }
    if (active->type == XCB_ATOM_WINDOW && active->format == 32 &&
        xcb_get_property_value_length(active.get()) >= 4) {
        knownActive = *static_cast<xcb_window_t*>(xcb_get_property_value(active.get()));
    } else {
        // Not set (no window has been activated yet), or not a window (another type, no value): names
        // no window.
        knownActive = XCB_NONE;
    }
    return knownActive;
}

std::optional<X11Workspace::WindowClass> X11Workspace::classOf(xcb_window_t window) {
    // Selected before the read, so that no change after it goes unseen.
    watch(window);
    if (!knownClass && !watchedIsGone) {
        knownClass = readClass(window);  // a failed read is not kept: the next lookup asks again
    }
    return knownClass;
}

std::optional<X11Workspace::WindowClass> X11Workspace::readClass(xcb_window_t window) {
    // Both asked at once: one round trip. 256 units of four bytes: no class or id is longer than 1 KiB.
    auto classCookie = xcb_get_property(x11.get(), 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    auto idCookie = xcb_get_property(x11.get(), 0, window, applicationIdAtom, utf8StringAtom, 0, 256);
    std::uint8_t error = 0;
    auto wmClass = x11.await<xcb_get_property_reply_t>(classCookie.sequence, &error);
    // A BadWindow error means the window no longer exists. Other failures, such as no answer in
    // time, leave the flag false, so a later lookup tries again.
    watchedIsGone = error == XCB_WINDOW;
    X11Connection::Reply<xcb_get_property_reply_t> applicationId(
        wmClass ? x11.await<xcb_get_property_reply_t>(idCookie.sequence) : nullptr);
    if (!wmClass) {
        // The second reply may still arrive; discarding it keeps xcb from holding it for a caller
        // that never comes.
        xcb_discard_reply(x11.get(), idCookie.sequence);
    }
    // A window without WM_CLASS still gets a reply, with format 0, and ends here too.
    if (!wmClass || wmClass->format != 8) {
        return std::nullopt;
    }
    std::string_view value(static_cast<const char*>(xcb_get_property_value(wmClass.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(wmClass.get())));
    // WM_CLASS holds two NUL-terminated strings. For "term\0Term\0" split is 4, the instance is
    // "term", and rest is "Term\0", cut at its own NUL to "Term". Without any NUL the whole value
    // is the instance and the class stays empty.
    auto split = value.find('\0');
    WindowClass result;
    result.instance = fromLatin1(value.substr(0, split));
    if (split != std::string_view::npos) {
        std::string_view rest = value.substr(split + 1);
        result.className = fromLatin1(rest.substr(0, rest.find('\0')));
    }
    if (applicationId && applicationId->format == 8) {
        std::string_view id(static_cast<const char*>(xcb_get_property_value(applicationId.get())),
                            static_cast<std::size_t>(xcb_get_property_value_length(applicationId.get())));
        // A desktop id is ASCII; anything else cannot name an entry.
        result.applicationId = fromLatin1(id.substr(0, id.find('\0')));
    }
    // From here on at least one of the two is non-empty, which frontmostApplication() relies on
    // for its fallback name.
    if (result.instance.empty() && result.className.empty()) {
        return std::nullopt;
    }
    return result;
}

std::optional<X11Workspace::WindowClass> X11Workspace::activeWindowClass() {
    auto window = activeWindowId();
    if (!window || *window == XCB_NONE) {
        return std::nullopt;
    }
    return classOf(*window);
}

FrontmostApplication X11Workspace::frontmostApplication() {
    if (auto now = Clock::now(); now - lastIndexCheck >= indexCheckInterval) {
        lastIndexCheck = now;
        applications.refreshIfChanged();
    }
    auto window = activeWindowId();
    // unnamed() stands for "could not be determined" and none() for "nothing is in front". A
    // failed read must not be reported as an empty desktop.
    if (!window) {
        return FrontmostApplication::unnamed();
    }
    if (*window == XCB_NONE) {
        return FrontmostApplication::none();
    }
    auto wmClass = classOf(*window);
    if (!wmClass) {
        // readClass() or a destroy event has set the flag if the window is gone; otherwise it
        // exists but its class could not be had.
        return watchedIsGone ? FrontmostApplication::none() : FrontmostApplication::unnamed();
    }
    auto names = applications.namesFor(wmClass->instance, wmClass->className);
    // The class is tried first; the application id helps where no entry matches it,
    // "org.example.Editor" becoming "org.example.Editor.desktop".
    if (!names && !wmClass->applicationId.empty()) {
        names = applications.namesForDesktopId(wmClass->applicationId + ".desktop");
    }
    if (names) {
        return FrontmostApplication::application(names->localized, names->untranslated);
    }
    return FrontmostApplication::application(wmClass->className.empty() ? wmClass->instance
                                                                        : wmClass->className);
}

std::optional<std::string> X11Workspace::frontmostApplicationName() {
    auto front = frontmostApplication();
    // Whatever is not an application becomes nullopt, so a caller that must tell an empty desktop
    // from a failed read needs frontmostApplication().
    return front.isApplication() ? std::optional(front.name()) : std::nullopt;
}

bool X11Workspace::openURL(const std::string& url) {
    return xdgOpen(url);
}

std::optional<ActiveWindow::Window> X11Workspace::activeWindow() {
    auto window = activeWindowId();
    if (!window || *window == XCB_NONE) {
        return std::nullopt;
    }
    // Both helpers use the connection as it is, so activeWindowId() has to succeed first. A failed
    // geometry read leaves the frame empty but still reports the fullscreen state.
    return ActiveWindow::Window{isFullscreen(*window), frame(*window)};
}

bool X11Workspace::isFullscreen(xcb_window_t window) {
    auto cookie = xcb_get_property(x11.get(), 0, window, stateAtom, XCB_ATOM_ATOM, 0, 64);
    auto reply = x11.await<xcb_get_property_reply_t>(cookie.sequence);
    if (!reply) {
        return false;
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes and an atom takes four, so 8 bytes make 2 atoms. A window without the
    // property gives 0 and counts as not fullscreen.
    int count = xcb_get_property_value_length(reply.get()) / static_cast<int>(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, fullscreenAtom) != atoms + count;
}

std::optional<Screens::Rect> X11Workspace::frame(xcb_window_t window) {
    auto geometryCookie = xcb_get_geometry(x11.get(), window);
    // Geometry gives a position relative to the parent, often a window manager's frame, so the
    // window's own origin is translated to the root instead. A client area at (0, 24) inside a
    // frame at (100, 50) comes out as (100, 74).
    auto placeCookie = xcb_translate_coordinates(x11.get(), window, x11.root(), 0, 0);
    auto geometry = x11.await<xcb_get_geometry_reply_t>(geometryCookie.sequence);
    auto place = x11.await<xcb_translate_coordinates_reply_t>(placeCookie.sequence);
    if (!geometry || !place) {
        return std::nullopt;
    }
    return Screens::Rect{place->dst_x, place->dst_y, geometry->width, geometry->height};
}
