// The real panel window with the trainer view on a private X server under openbox, driven by XTEST
// pointer input as a person's mouse or touchpad would drive it.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "RepBreak/panel/views/TrainerOrb.h"
#include "RepBreak/panel/views/TrainerVibeView.h"
#include "RepBreak/panel/views/WorkoutPromptView.h"
#include "RepBreak/widgets/Symbols.h"
#include "RepBreak/workout/views/CountdownRing.h"
#include "platform/linux/compositor/XRenderLayerCompositor.h"
#include "platform/linux/panelwindow/x11/FloatingPanel.h"
#include "platform/linux/random/SystemRandomSource.h"
#include "tests/support/DetectorHarness.h"
#include "tests/support/OpenboxDesktop.h"

namespace {

// The test's own client of the server: XTEST pointer input and questions about the panel's window.
class X11Client {
  public:
    X11Client() : connection(xcb_connect(nullptr, nullptr)) {
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    ~X11Client() { xcb_disconnect(connection); }

    void movePointer(QPoint to) {
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root,
                            static_cast<std::int16_t>(to.x()), static_cast<std::int16_t>(to.y()), 0);
        sync();
    }
    //! Moves in steps of a few pixels, as a hand does.
    void glidePointer(QPoint from, QPoint to) {
        for (int i = 1; i <= 10; ++i) {
            movePointer(from + (to - from) * i / 10);
            QTest::qWait(15);
        }
    }
    void button(bool press) {
        xcb_test_fake_input(connection, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        sync();
    }
    QPoint positionOf(xcb_window_t window) {
        auto* reply = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
        QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
        free(reply);
        return at;
    }
    //! The rectangles of the window's bounding shape, or its whole rectangle when it has none.
    QRegion shapeOf(xcb_window_t window) {
        QRegion region;
        auto* reply = xcb_shape_get_rectangles_reply(
            connection, xcb_shape_get_rectangles(connection, window, XCB_SHAPE_SK_BOUNDING), nullptr);
        if (reply) {
            xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
            for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i) {
                region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
            }
        }
        free(reply);
        return region;
    }
    bool isShaped(xcb_window_t window) {
        auto* reply =
            xcb_shape_query_extents_reply(connection, xcb_shape_query_extents(connection, window), nullptr);
        bool shaped = reply && reply->bounding_shaped;
        free(reply);
        return shaped;
    }
    //! Plays a compositing manager: owns the selection a compositor owns.
    void claimCompositorSelection() {
        compositor = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, compositor, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char* name = "_NET_WM_CM_S0";
        auto* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(strlen(name)), name),
            nullptr);
        xcb_set_selection_owner(connection, compositor, atom->atom, XCB_CURRENT_TIME);
        free(atom);
        sync();
    }
    void releaseCompositorSelection() {
        xcb_destroy_window(connection, compositor);
        sync();
    }
    //! A grey desktop, so that what is not the panel shows as grey and not as black.
    void paintDesktopGrey() {
        std::uint32_t grey = 0x808080;
        xcb_change_window_attributes(connection, root, XCB_CW_BACK_PIXEL, &grey);
        xcb_clear_area(connection, 0, root, 0, 0, 0, 0);
        sync();
    }
    QImage screenshot(QRect area) {
        auto* reply = xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(area.x()),
                          static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                          static_cast<std::uint16_t>(area.height()), ~0u),
            nullptr);
        QImage image;
        if (reply) {
            image =
                QImage(xcb_get_image_data(reply), area.width(), area.height(), QImage::Format_RGB32).copy();
        }
        free(reply);
        return image;
    }
    void sync() { free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }
    //! The names in the window's _NET_WM_STATE, as the server holds it.
    std::set<std::string> netWmState(xcb_window_t window) {
        const char* name = "_NET_WM_STATE";
        auto* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(strlen(name)), name),
            nullptr);
        auto* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_ATOM, 0, 64), nullptr);
        std::set<std::string> names;
        if (reply) {
            auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
                auto* named =
                    xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atoms[i]), nullptr);
                if (named) {
                    names.emplace(xcb_get_atom_name_name(named),
                                  static_cast<std::size_t>(xcb_get_atom_name_name_length(named)));
                }
                free(named);
            }
        }
        free(reply);
        free(atom);
        return names;
    }

  private:
    xcb_connection_t* connection;
    xcb_window_t root = XCB_NONE;
    xcb_window_t compositor = XCB_NONE;
};

struct PanelFixture {
    explicit PanelFixture(LayerCompositor* compositor = nullptr) {
        auto owned = std::make_unique<TrainerVibeView>(TrainerVibeView::Ports{.mainLoop = harness.loop,
                                                                              .console = harness.console,
                                                                              .catalogue = catalogue,
                                                                              .symbols = symbols,
                                                                              .compositor = compositor},
                                                       harness.detector, nullptr, nullptr, nullptr, nullptr);
        view = owned.get();
        panel = std::make_unique<FloatingPanel>(300, 400, 20.0, std::move(owned));
        panel->setFrameOrigin(60, 20);
        panel->orderFront();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        QTest::qWait(200);
    }
    xcb_window_t window() const { return static_cast<xcb_window_t>(panel->winId()); }
    QPoint onScreen(QPoint inPanel) { return x11.positionOf(window()) + inPanel; }
    QAbstractButton* visibleButton(const char* name) {
        for (auto* button : view->findChildren<QAbstractButton*>(name)) {
            if (button->isVisible()) {
                return button;
            }
        }
        return nullptr;
    }
    QPoint centreOf(QWidget* widget) { return onScreen(widget->mapTo(view, widget->rect().center())); }

    DetectorHarness harness;
    SystemRandomSource random;
    ExerciseCatalogue catalogue{random};
    Symbols symbols{harness.console};
    TrainerVibeView* view = nullptr;
    std::unique_ptr<FloatingPanel> panel;
    X11Client x11;
};

TEST(FloatingPanelOnX11, CloseButtonShowsItsTooltipOnTheInactivePanel) {
    PanelFixture f;
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
    QAbstractButton* close = f.visibleButton("close");
    ASSERT_NE(close, nullptr);
    f.x11.glidePointer(f.onScreen(QPoint(150, 200)), f.centreOf(close));
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 3000));
    EXPECT_EQ(QToolTip::text().toStdString(), "Dismiss for this session");
}

// Out of the taskbar and the pager (icewm and fluxbox list a utility window there otherwise), and on
// every workspace: set before the first map, and again on each show, as the window manager keeps it.
TEST(FloatingPanelOnX11, StaysOutOfTheTaskbarAndThePagerOnEveryShow) {
    X11Client x11;
    FloatingPanel unmapped(300, 400, 20.0, std::make_unique<QWidget>());
    const std::set<std::string> wanted{"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};
    auto holds = [&](xcb_window_t window) {
        std::set<std::string> state = x11.netWmState(window);
        return std::includes(state.begin(), state.end(), wanted.begin(), wanted.end());
    };
    auto window = static_cast<xcb_window_t>(unmapped.winId());
    // Qt's connection sends the state when it flushes, not at once; the window stays unmapped meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([&] { return holds(window); }, 2000)) << "before the first map";
    EXPECT_FALSE(unmapped.isVisible());

    PanelFixture f;
    for (int show = 1; show <= 2; ++show) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return holds(f.window()); }, 2000)) << "show " << show;
        f.panel->orderOut();
        QTest::qWait(200);
        f.panel->orderFront();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.panel.get()));
    }
}

TEST(FloatingPanelOnX11, QuickClickStartsNoMoveAndADragMovesThePanel) {
    PanelFixture f;
    QPoint start = f.x11.positionOf(f.window());
    QPoint background = f.onScreen(QPoint(60, 120));
    f.x11.movePointer(background);
    QTest::qWait(100);
    // A tap: press and release together, then the pointer moves on with no button held.
    f.x11.button(true);
    f.x11.button(false);
    QTest::qWait(200);
    f.x11.glidePointer(background, background + QPoint(80, 50));
    QTest::qWait(300);
    EXPECT_EQ(f.x11.positionOf(f.window()), start) << "the panel followed the pointer after a tap";

    f.x11.movePointer(background);
    QTest::qWait(100);
    f.x11.button(true);
    f.x11.glidePointer(background, background + QPoint(50, 30));
    f.x11.button(false);
    // It follows the drag, give or take the few pixels before the move starts.
    auto followed = [&] {
        return (f.x11.positionOf(f.window()) - (start + QPoint(50, 30))).manhattanLength() <=
               2 * FloatingPanel::moveThreshold;
    };
    EXPECT_TRUE(QTest::qWaitFor(followed, 2000))
        << f.x11.positionOf(f.window()).x() << "," << f.x11.positionOf(f.window()).y();

    // The next click reaches its button.
    QAbstractButton* workout = f.visibleButton("workout");
    ASSERT_NE(workout, nullptr);
    f.x11.movePointer(f.centreOf(workout));
    QTest::qWait(100);
    f.x11.button(true);
    f.x11.button(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.view->viewMode() == TrainerViewMode::workout; }, 2000));
}

TEST(FloatingPanelOnX11, WithoutACompositorTheWindowTakesTheCardsShape) {
    PanelFixture f;
    QRegion shape = f.x11.shapeOf(f.window());
    for (QPoint outside : {QPoint(0, 0), QPoint(3, 3), QPoint(299, 0), QPoint(0, 399), QPoint(299, 399)}) {
        EXPECT_FALSE(shape.contains(outside)) << outside.x() << "," << outside.y();
    }
    for (QPoint inside :
         {QPoint(10, 10), QPoint(150, 0), QPoint(0, 200), QPoint(150, 200), QPoint(289, 389)}) {
        EXPECT_TRUE(shape.contains(inside)) << inside.x() << "," << inside.y();
    }
    QDir().mkpath(SCREENS_DIR);
    f.x11.paintDesktopGrey();
    QTest::qWait(200);
    QPoint at = f.x11.positionOf(f.window());
    QImage shot = f.x11.screenshot(QRect(at - QPoint(10, 10), QSize(320, 420)));
    shot.save(QString(SCREENS_DIR) + "/panel-without-compositor.png");
    // The desktop shows through the corners; the card itself is dark.
    for (QPoint corner : {QPoint(11, 11), QPoint(318, 11), QPoint(11, 418), QPoint(318, 418)}) {
        EXPECT_EQ(shot.pixel(corner) & 0xFFFFFF, 0x808080u) << corner.x() << "," << corner.y();
    }
    EXPECT_NE(shot.pixel(160, 60) & 0xFFFFFF, 0x808080u);

    // With a compositor the corners are blended, and the window is whole again.
    f.x11.claimCompositorSelection();
    f.panel->orderOut();
    f.panel->orderFront();
    QTest::qWait(100);
    EXPECT_FALSE(f.x11.isShaped(f.window()));
    f.x11.releaseCompositorSelection();
}

class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// The largest difference of a colour channel between the two pictures of the same size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y);
            QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// What the server shows in the widget's place equals what the widget paints of the same moment; both
// are kept as screenshots.
void expectShownAsPainted(X11Client& x11, QWidget& widget, QRect onScreen, const QString& name) {
    QImage shown = x11.screenshot(onScreen);
    QImage painted = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(SCREENS_DIR);
    shown.save(QString(SCREENS_DIR) + "/" + name + "-composited.png");
    painted.save(QString(SCREENS_DIR) + "/" + name + "-painted.png");
    ASSERT_EQ(shown.size(), painted.size());
    EXPECT_LE(largestDifference(shown, painted), 2) << name.toStdString();
}

TEST(FloatingPanelOnX11, ThePromptsFramesReachTheScreenWithoutRepaintsAndLookAsPainted) {
    XRenderLayerCompositor compositor;
    PanelFixture f(&compositor);
    f.harness.detector->currentState = VibeState::workout();
    auto* letsGo = f.view->findChild<FramePicture*>("letsGoPicture");
    auto* hourglass = f.view->findChild<FramePicture*>("hourglass");
    ASSERT_NE(letsGo, nullptr);
    ASSERT_NE(hourglass, nullptr);
    PaintCounter counter;
    letsGo->installEventFilter(&counter);
    hourglass->installEventFilter(&counter);
    QRect onScreen(f.centreOf(letsGo) - letsGo->rect().center(), letsGo->size());

    // While the screens cross-fade, the fading picture lies over the prompt: its frames are painted.
    QTest::qWait(150);
    EXPECT_GT(counter.paints, 0);
    EXPECT_TRUE(letsGo->isCovered());

    QTest::qWait(500);
    EXPECT_FALSE(letsGo->isCovered());
    counter.paints = 0;
    QImage first = f.x11.screenshot(onScreen);
    QTest::qWait(200);
    QImage later = f.x11.screenshot(onScreen);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_NE(first, later) << "the ripples did not move on screen";

    // One moment, composited by the server and painted by the widget.
    auto* prompt = static_cast<WorkoutPromptView*>(letsGo->parentWidget());
    prompt->pauseAt(1.1);
    QTest::qWait(50);
    expectShownAsPainted(f.x11, *letsGo, onScreen, "prompt");

    f.panel->orderOut();
    QTest::qWait(100);
    EXPECT_FALSE(letsGo->nextFrame()) << "a hidden picture went to the screen";
}

TEST(FloatingPanelOnX11, TheCountdownRingsFramesReachTheScreenWithoutRepaintsAndLookAsPainted) {
    XRenderLayerCompositor compositor;
    PanelFixture f(&compositor);
    f.view->startWorkoutNow();
    QTest::qWait(100);
    QAbstractButton* start = f.visibleButton("start");
    ASSERT_NE(start, nullptr);
    start->click();
    auto* ring = f.view->findChild<CountdownRing*>("ring");
    ASSERT_NE(ring, nullptr);
    QTest::qWait(1200);
    PaintCounter counter;
    ring->installEventFilter(&counter);
    QRect onScreen(f.centreOf(ring) - ring->rect().center(), ring->size());

    // A second of the countdown: the number changes and the arc shrinks over the next second.
    double before = ring->fraction();
    QImage first = f.x11.screenshot(onScreen);
    f.harness.loop.advance(Seconds(1));
    QTest::qWait(500);
    QImage during = f.x11.screenshot(onScreen);
    QTest::qWait(700);
    EXPECT_LT(ring->fraction(), before);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_NE(first, during) << "the ring did not change on screen";

    expectShownAsPainted(f.x11, *ring, onScreen, "ring");
}

TEST(FloatingPanelOnX11, TheOrbsFramesReachTheScreenWithoutRepaintsAndLookAsPainted) {
    XRenderLayerCompositor compositor;
    PanelFixture f(&compositor);
    auto* orb = f.view->findChild<TrainerOrb*>("orb");
    ASSERT_NE(orb, nullptr);
    PaintCounter counter;
    orb->installEventFilter(&counter);
    QRect onScreen(f.centreOf(orb) - orb->rect().center(), orb->size());
    QImage first = f.x11.screenshot(onScreen);
    QTest::qWait(300);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_NE(first, f.x11.screenshot(onScreen)) << "the orb did not move on screen";

    // A moment with the arc in its second quadrant, which the server turns, and the glow half on.
    auto* display = orb->parentWidget();
    for (auto* timer : display->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
        timer->stop();
    }
    EXPECT_TRUE(orb->showFrame(5.3, true, 0.6));
    compositor.flush();
    QTest::qWait(50);
    expectShownAsPainted(f.x11, *orb, onScreen, "orb");

    // Moved over another part of the card, it shows that part behind it in the frames after the move.
    orb->move(orb->pos() + QPoint(7, 5));
    QTest::qWait(50);
    EXPECT_TRUE(orb->showFrame(5.3, true, 0.6));
    compositor.flush();
    QTest::qWait(50);
    expectShownAsPainted(f.x11, *orb, onScreen.translated(7, 5), "orb-moved");
}

}  // namespace

int main(int argc, char** argv) {
    // A server and a window manager of the test's own; without them the test fails.
    OpenboxDesktop desktop;
    if (!desktop.error().empty()) {
        std::fprintf(stderr, "FAIL: %s\n", desktop.error().c_str());
        return 1;
    }
    // No session bus: with a display set, Qt's D-Bus clients would otherwise autolaunch a stray one.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
