#include "platform/linux/panelwindow/x11/FloatingPanel.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QRegion>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "platform/linux/common/qt/TimingCurves.h"
#include "platform/linux/panelwindow/PanelCard.h"

namespace {

xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Under XWayland no window manager keeps a managed window off the focus and above the others (mutter
// focuses it, and places it where it likes): the panel is an override-redirect window there, which the
// compositor stacks above managed windows on every workspace and never focuses.
Qt::WindowFlags panelFlags() {
    Qt::WindowFlags flags =
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (QGuiApplication::platformName() == QLatin1String("xcb") && wayland != nullptr && *wayland != '\0') {
        flags |= Qt::BypassWindowManagerHint;
    }
    return flags;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t result = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(reply);
    return result;
}

xcb_window_t rootWindow(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    return screens.rem > 0 ? screens.data->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

}  // namespace

FloatingPanel::FloatingPanel(int width, int height, double cornerRadius, std::unique_ptr<QWidget> content)
    : QWidget(nullptr, panelFlags()), cornerRadius(cornerRadius) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The panel is never the active window, where Qt would otherwise show tooltips only.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    PanelCard::host(*this, width, height, std::move(content));
    // The native window exists from now on, so its workspace state can be set before it is first mapped.
    winId();
    makeStickyAndUnlisted();
}

FloatingPanel::~FloatingPanel() = default;

// On every workspace, and out of the taskbar and the pager: window managers that list utility windows
// there (icewm, fluxbox) would otherwise show the panel as a task.
void FloatingPanel::makeStickyAndUnlisted() {
    xcb_connection_t* connection = x11Connection();
    if (!connection) {
        return;
    }
    auto window = static_cast<xcb_window_t>(winId());
    xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    xcb_atom_t sticky = atom(connection, "_NET_WM_STATE_STICKY");
    xcb_atom_t skipTaskbar = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    xcb_atom_t skipPager = atom(connection, "_NET_WM_STATE_SKIP_PAGER");
    xcb_atom_t desktop = atom(connection, "_NET_WM_DESKTOP");
    std::uint32_t allDesktops = 0xFFFFFFFF;
    if (isVisible()) {
        // Mapped: ask the window manager, as the EWMH requires.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = state;
        message.data.data32[0] = 1;  // add
        message.data.data32[1] = sticky;
        message.data.data32[3] = 1;  // from an application
        xcb_send_event(connection, 0, rootWindow(connection),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        message.data.data32[1] = skipTaskbar;
        message.data.data32[2] = skipPager;
        xcb_send_event(connection, 0, rootWindow(connection),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        message.data.data32[2] = 0;
        message.type = desktop;
        message.data.data32[0] = allDesktops;
        message.data.data32[1] = 1;
        xcb_send_event(connection, 0, rootWindow(connection),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        // Unmapped: the properties are read by the window manager when the window is mapped.
        const xcb_atom_t states[] = {sticky, skipTaskbar, skipPager};
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 3, states);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1,
                            &allDesktops);
    }
    xcb_flush(connection);
}

void FloatingPanel::setFrameOrigin(int x, int y) {
    move(x, y);
}

void FloatingPanel::setAlpha(double alpha) {
    if (fade) {
        fade->stop();
    }
    setWindowOpacity(alpha);
}

void FloatingPanel::orderFront() {
    if (!isVisible()) {
        shapeToCard();
        show();
        makeStickyAndUnlisted();
    }
    raise();
}

void FloatingPanel::shapeToCard() {
    xcb_connection_t* connection = x11Connection();
    if (!connection) {
        return;
    }
    auto window = static_cast<xcb_window_t>(winId());
    if (canFade()) {
        // A compositor blends the transparent corners; the window keeps its whole rectangle.
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_NONE);
    } else {
        // Without one the transparent corners would show black: cut them off the window.
        std::vector<xcb_rectangle_t> rectangles;
        for (const QRect& r :
             PanelCard::region(size() * devicePixelRatioF(), cornerRadius * devicePixelRatioF())) {
            rectangles.push_back({static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                                  static_cast<std::uint16_t>(r.width()),
                                  static_cast<std::uint16_t>(r.height())});
        }
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED,
                             window, 0, 0, static_cast<std::uint32_t>(rectangles.size()), rectangles.data());
    }
    xcb_flush(connection);
}

void FloatingPanel::orderOut() {
    if (fade) {
        fade->stop();
    }
    hide();
}

bool FloatingPanel::canFade() const {
    xcb_connection_t* connection = x11Connection();
    if (!connection) {
        return false;
    }
    // The compositing manager of the first screen, where Qt puts its windows.
    xcb_atom_t selection = atom(connection, "_NET_WM_CM_S0");
    auto reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    free(reply);
    return owned;
}

void FloatingPanel::fadeAlpha(double target, Seconds duration, Easing easing,
                              std::function<void()> completion) {
    if (fade) {
        fade->stop();  // a stopped animation never reports finished
    }
    fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setStartValue(windowOpacity());
    fade->setEndValue(target);
    fade->setDuration(static_cast<int>(duration.count() * 1000));
    fade->setEasingCurve(easing == Easing::easeIn ? TimingCurves::easeIn() : TimingCurves::easeOut());
    connect(fade, &QPropertyAnimation::finished, this, [completion = std::move(completion)] {
        if (completion) {
            completion();
        }
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void FloatingPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // A press alone is no move yet: a tap sends press and release together, and a move started then would
    // follow the pointer after the button is already up.
    pressedAt = event->globalPosition().toPoint();
    dragOffset.reset();
}

void FloatingPanel::mouseMoveEvent(QMouseEvent* event) {
    QPoint pointer = event->globalPosition().toPoint();
    if (dragOffset) {
        move(pointer - *dragOffset);
        return;
    }
    if (!pressedAt || !(event->buttons() & Qt::LeftButton) ||
        (pointer - *pressedAt).manhattanLength() < moveThreshold) {
        return;
    }
    QPoint start = *pressedAt;
    pressedAt.reset();
    // Let the window manager move it, from where the pointer is now; else move it ourselves.
    if (windowHandle() && windowHandle()->startSystemMove()) {
        return;
    }
    dragOffset = start - frameGeometry().topLeft();
    move(pointer - *dragOffset);
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent*) {
    pressedAt.reset();
    dragOffset.reset();
}
