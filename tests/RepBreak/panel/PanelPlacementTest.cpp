/*
 * Checks which screen the floating panel goes to and when its window is really moved. The first
 * test hands windows and pointers straight to the placement function. The second drives a
 * controller through showing, hiding and showing again, and reads the window calls back from a
 * recording console. Both use one two-screen layout, so the expected coordinates follow from its
 * visible frames.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "RepBreak/panel/FloatingPanelController.h"
#include "RepBreak/panel/PanelPlacement.h"
#include "platform/testing/FakeActiveWindow.h"
#include "platform/testing/RecordingConsole.h"
#include "platform/testing/RecordingPanelWindow.h"

namespace {

using Rect = Screens::Rect;
using Point = Screens::Point;

// Left 1280 x 800 (primary, a 24 px panel on top), right 1920 x 1080 beside it.
const std::vector<Screens::Screen> twoScreens{
    {{0, 0, 1280, 800}, {0, 24, 1280, 776}, true},
    {{1280, 0, 1920, 1080}, {1280, 0, 1920, 1040}, false},
};

TEST(PanelPlacement, TheActiveWindowsScreenThenThePointersThenThePrimary) {
    struct Case {
        std::string what;
        std::optional<Rect> window;
        std::optional<Point> pointer;
        std::optional<Rect> expected;
    };
    // The screens meet at x = 1280. The window from 900 to 1400 straddles them, but its centre,
    // 1150, is on the left, so the pointer at 2000 has no say. The last pointer, at y = 1170, is
    // below the right screen's 1080 and so on neither.
    const Case cases[] = {
        {"window on the right", Rect{1500, 100, 600, 400}, Point{10, 10}, twoScreens[1].visibleFrame},
        {"window mostly on the left", Rect{900, 100, 500, 400}, Point{2000, 10}, twoScreens[0].visibleFrame},
        {"window centre off-screen, overlapping the right", Rect{3000, 900, 400, 400}, std::nullopt,
         twoScreens[1].visibleFrame},
        {"window nowhere: the pointer's", Rect{5000, 5000, 10, 10}, Point{2000, 500},
         twoScreens[1].visibleFrame},
        {"no window: the pointer's", std::nullopt, Point{1300, 1}, twoScreens[1].visibleFrame},
        {"nothing known: the primary", std::nullopt, std::nullopt, twoScreens[0].visibleFrame},
        {"pointer between screens: the primary", std::nullopt, Point{1290, 1070 + 100},
         twoScreens[0].visibleFrame},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanelPlacement::visibleFrameFor(twoScreens, c.window, c.pointer), c.expected) << c.what;
    }
    // With no screens there is no primary to fall back on, even when a window is known.
    EXPECT_EQ(PanelPlacement::visibleFrameFor({}, Rect{0, 0, 10, 10}, Point{}), std::nullopt);
}

class TwoScreens final : public Screens {
  public:
    std::optional<Rect> primaryVisibleFrame() const override { return twoScreens[0].visibleFrame; }
    std::vector<Screen> screens() const override { return twoScreens; }
};

TEST(PanelPlacement, EachShowFollowsTheActiveWindowAndTheSameScreenMovesNothing) {
    RecordingConsole console;
    RecordingPanelWindowFactory windows{console, false};
    TwoScreens screens;
    FakeActiveWindow active;
    active.window = ActiveWindow::Window{false, Rect{1500, 100, 600, 400}};
    FloatingPanelController controller({console, windows, screens, &active});
    controller.setupPanel(std::make_unique<PanelContent>(), 300, 400);
    // Right screen, 20 px in from the visible corner: 3200 - 300 - 20 = 2880 and 1040 - 400 - 20 =
    // 620.
    EXPECT_EQ(console.take().back(), "window.setFrameOrigin(2880, 620)");

    controller.showAutomatically();
    controller.autoHide(false);
    active.window->frame = Rect{100, 100, 300, 300};
    // Drops the calls so far, so that front() below is the first call of the next show.
    console.take();
    controller.showAutomatically();
    // The same corner on the left screen: 1280 - 300 - 20 = 960 and 800 - 400 - 20 = 380.
    EXPECT_EQ(console.take().front(), "window.setFrameOrigin(960, 380)");
    controller.autoHide(false);
    console.take();
    controller.showAutomatically();
    EXPECT_EQ(console.take().front(), "window.orderFront") << "same screen: the window is not moved again";
}

}  // namespace
