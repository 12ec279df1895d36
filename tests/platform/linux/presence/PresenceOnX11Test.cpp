// Whether anybody can see the panel, against the real things: a private X server's screen saver (set off
// with `xset s activate` as a user's idle screen would be), a window that covers the panel, and a
// screen saver and logind played by second clients of private session and system buses. The panel's
// animations must stop while nobody sees them and resume on the frame they have reached.
#include <QApplication>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

#include "RepBreak/panel/views/MonitoringDisplay.h"
#include "RepBreak/panel/views/TrainerVibeView.h"
#include "RepBreak/widgets/FrameTimer.h"
#include "RepBreak/widgets/SightGate.h"
#include "RepBreak/widgets/Symbols.h"
#include "platform/linux/common/qt/WidgetPanelContent.h"
#include "platform/linux/compositor/XRenderLayerCompositor.h"
#include "platform/linux/panelwindow/PanelWindowChooser.h"
#include "platform/linux/panelwindow/x11/FloatingPanel.h"
#include "platform/linux/presence/DesktopScreenPresence.h"
#include "platform/linux/random/SystemRandomSource.h"
#include "tests/platform/linux/presence/BusPeer.h"
#include "tests/support/DetectorHarness.h"
#include "tests/support/OpenboxDesktop.h"
#include "tests/support/PrivateSessionBus.h"

namespace {

// Both addresses are empty until main() has started the private buses; the peers and
// DesktopScreenPresence take them when constructed, so neither may be made before that.
QString sessionBusAddress;
QString systemBusAddress;

// Blocks until xset has ended. A program that cannot be started or that crashes gives a negative
// result, so only a normal exit with status 0 counts as success.
bool xset(const QString& argument) {
    return QProcess::execute("xset", {"s", argument}) == 0;
}

// Runs this thread's event loop while it polls, so that bus signals and X events can arrive in the
// meantime. It returns as soon as the condition holds, and gives false after 5 seconds.
bool waitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 5000);
}

// The screen saver on the session bus, active or not.
struct ScreenSaverPeer {
    // Two peers alive at once need different connection names: Qt keeps bus connections by name
    // and would hand the second peer the first one's connection, and with it the same sender.
    explicit ScreenSaverPeer(bool active, const QString& connection = "screensaver")
        : active(active),
          peer(sessionBusAddress, connection, "/org/freedesktop/ScreenSaver",
               [this](const QDBusMessage& call) {
                   // Reads the member at the time of the call, so a GetActive after set() gets the
                   // new state. Other calls get an empty reply.
                   return call.member() == "GetActive" ? QList<QVariant>{this->active} : QList<QVariant>{};
               }) {}
    void set(bool now) {
        // The state changes before the signal goes out, so that a client which asks again on the
        // signal is not told the old value.
        active = now;
        peer.emitSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
                        {now});
    }
    // Declared before the peer, whose answer function reads it: it is initialised first and
    // destroyed last.
    bool active;
    BusPeer peer;
};

// logind on the system bus: the session of XDG_SESSION_ID and its LockedHint, on the one connection that
// owns its name.
struct LogindPeer {
    // One path for three uses: the reply to GetSession, the object whose LockedHint is read, and
    // the sender path of PropertiesChanged. They must agree for the hint to be tied to the
    // session.
    static constexpr const char* session = "/org/freedesktop/login1/session/_3";
    LogindPeer()
        : peer(systemBusAddress, "logind", "/org/freedesktop/login1",
               [this](const QDBusMessage& call) { return answer(call); }) {
        peer.own("org.freedesktop.login1");
    }
    QList<QVariant> answer(const QDBusMessage& call) const {
        // "3" is the XDG_SESSION_ID that main() sets. value(0) yields an invalid QVariant when the
        // argument is absent, so a malformed call falls through to the empty reply.
        if (call.member() == "GetSession" && call.arguments().value(0) == "3") {
            return {QVariant::fromValue(QDBusObjectPath(session))};
        }
        // Properties.Get takes the interface and then the property name, hence argument 1. Its
        // result is a D-Bus variant, which is why the bool is wrapped once more.
        if (call.path() == session && call.member() == "Get" && call.arguments().value(1) == "LockedHint") {
            return {QVariant::fromValue(QDBusVariant(locked))};
        }
        return {};
    }
    void set(bool now) {
        locked = now;
        // The new value travels in the map of changed properties; the list after it, of properties
        // that are invalidated without a value, stays empty.
        QVariantMap changed{{"LockedHint", now}};
        peer.emitSignal(session, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                        {QString("org.freedesktop.login1.Session"), changed, QStringList()});
    }
    bool locked = false;
    BusPeer peer;
};

TEST(ScreenPresenceOnX11, TheScreenSaverHidesTheScreenUntilItIsReset) {
    // No peer exists in this test, so neither bus has a service to report a lock and only the X
    // server's screen saver can change the answer.
    DesktopScreenPresence presence(sessionBusAddress, systemBusAddress);
    EXPECT_TRUE(presence.screenSeen().get());
    ASSERT_TRUE(xset("activate"));
    EXPECT_TRUE(waitFor([&] { return !presence.screenSeen().get(); })) << "xset s activate went unseen";
    ASSERT_TRUE(xset("reset"));
    EXPECT_TRUE(waitFor([&] { return presence.screenSeen().get(); })) << "xset s reset went unseen";
}

TEST(ScreenPresenceOnX11, TheScreenSaversServiceLocksAndOnlyItCounts) {
    ScreenSaverPeer saver(true);
    ASSERT_TRUE(saver.peer.own("org.freedesktop.ScreenSaver"));
    // Active before RepBreak starts: it asks.
    DesktopScreenPresence presence(sessionBusAddress, systemBusAddress);
    EXPECT_TRUE(waitFor([&] { return !presence.screenSeen().get(); })) << "GetActive went unread";
    saver.set(false);
    EXPECT_TRUE(waitFor([&] { return presence.screenSeen().get(); })) << "ActiveChanged(false) went unseen";

    // Another client of the bus cannot say so in the screen saver's place.
    ScreenSaverPeer impostor(true, "impostor");
    // This peer never calls own(), so its signal has the right path, interface and member but
    // comes from a connection that does not own the service's name.
    impostor.set(true);
    // That nothing happens cannot be polled for, so the event loop runs for a fixed time in which
    // a wrongly accepted signal would show.
    QTest::qWait(300);
    EXPECT_TRUE(presence.screenSeen().get()) << "a signal from a client that is not the screen saver counted";
    // The owner's signal must still work after the impostor's, which also shows that the silence
    // before was not a dead connection.
    saver.set(true);
    EXPECT_TRUE(waitFor([&] { return !presence.screenSeen().get(); }));
}

TEST(ScreenPresenceOnX11, LogindsLockedHintLocksTheSession) {
    LogindPeer logind;
    DesktopScreenPresence presence(sessionBusAddress, systemBusAddress);
    // Leaves time for replies to calls made at the start; the hint is still false, so the screen
    // must stay seen.
    QTest::qWait(300);
    EXPECT_TRUE(presence.screenSeen().get());
    logind.set(true);
    EXPECT_TRUE(waitFor([&] { return !presence.screenSeen().get(); })) << "LockedHint went unseen";
    logind.set(false);
    EXPECT_TRUE(waitFor([&] { return presence.screenSeen().get(); }));
}

// Counts what reaches the display: each frame the compositor shows.
class CountingCompositor final : public LayerCompositor {
  public:
    bool present(const QWidget& widget, const QImage& backdrop, const std::vector<Layer>& layers) override {
        // Counted before the real compositor runs, so an attempt counts whatever present()
        // returns.
        ++presents;
        return real.present(widget, backdrop, layers);
    }
    void flush() override { real.flush(); }
    void forget(const QWidget& widget, const QImage& image) override { real.forget(widget, image); }
    void release(const QWidget& widget) override { real.release(widget); }

    int presents = 0;

  private:
    XRenderLayerCompositor real;
};

class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        // False lets the event go on to its widget, so counting does not suppress the painting.
        return false;
    }
};

// The trainer's panel, made as the application makes it, on the real presence.
struct Panel {
    Panel() {
        auto& d = *harness.detector;
        d.currentApp = std::string("Terminal");
        d.isInAITool = true;
        d.isWaitingForGeneration = true;
        d.currentState = VibeState::waitingForGeneration("Terminal", 4.0);
        auto owned = std::make_unique<TrainerVibeView>(TrainerVibeView::Ports{.mainLoop = harness.loop,
                                                                              .console = harness.console,
                                                                              .catalogue = catalogue,
                                                                              .symbols = symbols,
                                                                              .compositor = &compositor},
                                                       harness.detector, nullptr, nullptr, nullptr, nullptr);
        // Kept before ownership moves into the window's content; the pointer is good only while
        // the window lives.
        view = owned.get();
        window = factory.createPanel(std::make_unique<WidgetPanelContent>(std::move(owned)), 300, 400);
        window->setFrameOrigin(60, 20);
        window->orderFront();
        widget = dynamic_cast<QWidget*>(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget));
        widget->installEventFilter(&paints);
        // An event filter sees only the object it is installed on, so each child needs it too.
        // Widgets created after this loop are not counted.
        for (QWidget* child : widget->findChildren<QWidget*>()) {
            child->installEventFilter(&paints);
        }
        QTest::qWait(600);  // past the cross-fade of a change of screen
    }
    // Counts the frame timers running at this moment among the panel's descendants; 0 means that
    // no animation there is asking for frames.
    int ticking() const {
        int count = 0;
        for (QObject* child : widget->findChildren<QObject*>()) {
            auto* timer = dynamic_cast<FrameTimer*>(child);
            count += timer && timer->isTicking() ? 1 : 0;
        }
        return count;
    }
    //! Frames shown and painted over the time.
    int framesIn(int milliseconds) {
        // Both counters start afresh, so earlier frames do not leak in. A frame that is presented
        // and also painted adds to both, so the sum is no exact frame count: callers compare it
        // with 0 or with a loose minimum.
        compositor.presents = 0;
        paints.paints = 0;
        QTest::qWait(milliseconds);
        return compositor.presents + paints.paints;
    }

    // The order of these members matters. The presence precedes the factory that gates on it, and
    // random, harness and compositor precede what is built on them. The window comes after them
    // all, so it is destroyed while the compositor and the paint filter still exist.
    DesktopScreenPresence presence{sessionBusAddress, systemBusAddress};
    PanelWindowChooser factory{nullptr, SightGate::gating(presence)};
    DetectorHarness harness;
    SystemRandomSource random;
    ExerciseCatalogue catalogue{random};
    Symbols symbols{harness.console};
    CountingCompositor compositor;
    PaintCounter paints;
    TrainerVibeView* view = nullptr;
    std::unique_ptr<PanelWindow> window;
    QWidget* widget = nullptr;
};

TEST(AnimationsOnX11, UnderTheScreenSaverThePromptDrawsNothingAndResumesAtOnce) {
    Panel p;
    p.harness.detector->currentState = VibeState::workout();
    QTest::qWait(600);
    // The baseline: without it, the zero expected under the screen saver would also hold for a
    // panel that never animates.
    EXPECT_GT(p.framesIn(300), 5) << "the prompt does not animate";

    ASSERT_TRUE(xset("activate"));
    ASSERT_TRUE(waitFor([&] { return !p.presence.screenSeen().get(); }));
    EXPECT_EQ(p.ticking(), 0);
    EXPECT_EQ(p.framesIn(1000), 0) << "frames were drawn under the screen saver";

    ASSERT_TRUE(xset("reset"));
    QElapsedTimer sinceReset;
    sinceReset.start();
    // Events are not processed between the reset and waitFor(), so the first present counted from
    // here is the first frame after the screen came back.
    p.compositor.presents = 0;
    ASSERT_TRUE(waitFor([&] { return p.compositor.presents > 0; }));
    EXPECT_LT(sinceReset.elapsed(), 200) << "the first frame waited";
    EXPECT_GT(p.ticking(), 0);
    EXPECT_GT(p.framesIn(300), 5);
}

TEST(AnimationsOnX11, TheWaitingDisplaysClockGoesOnWhileItsFramesStop) {
    Panel p;
    auto* display = p.view->findChild<MonitoringDisplay*>();
    ASSERT_NE(display, nullptr);
    ASSERT_GT(p.framesIn(300), 5);
    // Unlike in the test of the service itself, the name is taken while the presence already runs,
    // so the new owner has to be noticed.
    ScreenSaverPeer saver(false);
    ASSERT_TRUE(saver.peer.own("org.freedesktop.ScreenSaver"));
    QTest::qWait(200);
    saver.set(true);
    ASSERT_TRUE(waitFor([&] { return !p.presence.screenSeen().get(); }));
    // Read just before the stopwatch starts, so both cover the same span. After a pause of 1.2 s,
    // animationSeconds() must have grown by about 1.2, within 0.1, though no frame was drawn.
    double pausedAt = display->animationSeconds();
    QElapsedTimer paused;
    paused.start();
    EXPECT_EQ(p.framesIn(1200), 0) << "frames were drawn while the session was locked";
    saver.set(false);
    ASSERT_TRUE(waitFor([&] { return p.presence.screenSeen().get(); }));
    // The orb's pulse and arc are where they would be had they never stopped.
    EXPECT_NEAR(display->animationSeconds() - pausedAt, static_cast<double>(paused.elapsed()) / 1000, 0.1);
    EXPECT_GT(p.framesIn(300), 5);
}

// An override-redirect window of another client, such as a screen locker's.
class CoveringWindow {
  public:
    // Opens its own connection to the display in DISPLAY, so the X server sees a client separate
    // from Qt's.
    explicit CoveringWindow(QRect area) : connection(xcb_connect(nullptr, nullptr)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        // The values must follow the order of the mask's bits: background pixel first, then
        // override-redirect. The 1 keeps the window manager from placing or restacking the window.
        std::uint32_t values[] = {screen->white_pixel, 1};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root,
                          static_cast<std::int16_t>(area.x()), static_cast<std::int16_t>(area.y()),
                          static_cast<std::uint16_t>(area.width()), static_cast<std::uint16_t>(area.height()),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(connection, window);
        // xcb buffers requests; without the flush the server might not see the window while the
        // test waits.
        xcb_flush(connection);
        QTest::qWait(200);
        raise();
    }
    //! Over everything, the panel above ordinary windows included, as a screen locker's window goes.
    void raise() {
        std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_flush(connection);
    }
    // The server destroys a client's remaining windows when it disconnects, so a window that was
    // never closed goes too.
    ~CoveringWindow() { xcb_disconnect(connection); }
    void close() {
        xcb_destroy_window(connection, window);
        xcb_flush(connection);
    }

  private:
    xcb_connection_t* connection;
    xcb_window_t window;
};

TEST(AnimationsOnX11, WindowsOverTheWholePanelStopItsFramesTillOneCloses) {
    Panel p;
    ASSERT_GT(p.framesIn(300), 5);
    QRect panelArea(p.widget->pos(), p.widget->size());
    CoveringWindow partly(panelArea.adjusted(0, 0, -100, 0));
    QTest::qWait(300);
    EXPECT_GT(p.framesIn(300), 5) << "a window over part of the panel stopped its frames";
    // With a second window, the two of them cover it all.
    CoveringWindow rest(panelArea.adjusted(150, -10, 10, 10));
    // With a panel 300 pixels wide, the first window covers columns 0 to 199 and the second 150 to
    // 309. Neither hides the panel alone, so their areas have to be joined to find it covered.
    ASSERT_TRUE(waitFor([&] { return p.ticking() == 0; })) << "the covered panel still animates";
    EXPECT_EQ(p.framesIn(1000), 0);
    // The first window stays, so the panel is only partly visible again, and that is enough for
    // its frames to resume.
    rest.close();
    ASSERT_TRUE(waitFor([&] { return p.ticking() > 0; }));
    EXPECT_GT(p.framesIn(300), 5);
}

}  // namespace

// The desktop comes first because QApplication connects to the display when constructed. Objects
// here are destroyed in reverse, so the application goes before the buses and the display.
int main(int argc, char** argv) {
    OpenboxDesktop desktop;
    if (!desktop.error().empty()) {
        std::fprintf(stderr, "FAIL: %s\n", desktop.error().c_str());
        return 1;
    }
    // Must match the id that LogindPeer answers to in GetSession.
    setenv("XDG_SESSION_ID", "3", 1);
    // The system bus first: start() points the session's address at each bus it starts.
    // No service is started on either bus.
    QTemporaryDir noServices;
    PrivateSessionBus systemBus(noServices.path());
    PrivateSessionBus sessionBus(noServices.path());
    if (!systemBus.start() || !sessionBus.start()) {
        std::fprintf(stderr, "FAIL: dbus-daemon: %s%s\n", qPrintable(systemBus.error()),
                     qPrintable(sessionBus.error()));
        return 1;
    }
    systemBusAddress = systemBus.address();
    sessionBusAddress = sessionBus.address();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
