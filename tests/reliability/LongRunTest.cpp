#include <cstdio>
#include <gtest/gtest.h>
#include <malloc.h>
#include <random>
#include <set>
#include <string>

#include "tests/support/DetectorHarness.h"

namespace {

constexpr int days = 30;

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

// Footprint of one moment of the run: what must not grow from one day to the next.
struct Footprint {
    std::size_t timers;
    std::size_t posted;
    std::size_t observers;
    std::size_t keyMonitors;
    std::size_t scrollMonitors;
    std::size_t connections;
};

// Thirty days of a developer's life in virtual time: AI tools entered and left, Claude busy and quiet,
// waits that end in a workout, in typing, in leaving or in a skip, the service lost and back.
class LongRun : public ::testing::Test {
  protected:
    void SetUp() override {
        h.workspace.frontmost = "Finder";
        h.load = 0.0;
        stateNames = h.detector->currentState.subscribe([this](const VibeState& state) {
            std::string name = state.describe();
            name = name.substr(0, name.find('('));
            if (name != previous) {
                entered.insert(name);
                if (!previous.empty()) {
                    left.insert(previous);
                }
                previous = name;
            }
        });
        h.detector->onWorkoutTriggered = [this] { ++workouts; };
        h.detector->onWaitingStarted = [this](const std::string&) { ++waits; };
        h.detector->startMonitoring(0.5);
    }

    void run(double seconds) {
        h.loop.advance(Seconds(seconds));
        h.console.clear();
    }

    Footprint footprint() {
        return Footprint{h.loop.liveTimerCount(),
                         h.loop.postedCount(),
                         h.detector->currentState.observerCount() + h.detector->currentApp.observerCount() +
                             h.detector->isInAITool.observerCount() +
                             h.detector->isWaitingForGeneration.observerCount() +
                             h.detector->waitingDuration.observerCount(),
                         static_cast<std::size_t>(h.input.monitorsFor(EventMask::keyDown)),
                         static_cast<std::size_t>(h.input.monitorsFor(EventMask::scrollWheel)),
                         h.connector.connections.size()};
    }

    //! One scripted episode of a few minutes.
    void episode(std::mt19937& random) {
        static const char* tools[] = {"Terminal", "Cursor", "Claude", "kitty", "Visual Studio Code"};
        std::uniform_int_distribution<int> pick(0, 9);
        h.workspace.frontmost = tools[pick(random) % 5];
        h.load = 20.0;
        run(4.0);  // the verdict turns on
        switch (pick(random)) {
            case 0:  // a workout, then typing cancels it
            case 1:
                run(40.0);
                h.input.sendKey();
                run(2.0);
                break;
            case 2:  // typing during the wait
                run(15.0);
                h.input.sendKey();
                h.input.sendKey(EventMask::keyUp);
                run(3.0);
                break;
            case 3:  // scrolling, then leaving for a browser mid-wait
                run(10.0);
                h.input.sendScroll();
                run(5.0);
                h.workspace.frontmost = "Firefox";
                run(2.0);
                break;
            case 4:  // Claude goes quiet
                run(12.0);
                h.load = 0.5;
                run(3.0);
                break;
            case 5:  // switching tools mid-wait
                run(9.0);
                h.workspace.frontmost = tools[(pick(random) + 1) % 5];
                run(8.0);
                break;
            case 6:  // a skip from the panel
                run(10.0);
                h.detector->resetWaitingState();
                run(5.0);
                break;
            case 7:  // the service is lost and comes back
                run(6.0);
                if (auto connection = h.processMonitor->get()->connection()) {
                    connection->invalidate();
                }
                run(3.0);
                forgetOldConnections();
                break;
            default:  // nothing is in front for a while
                h.workspace.frontmost.reset();
                run(20.0);
                break;
        }
        h.load = 0.0;
        h.workspace.frontmost = "Finder";
        run(std::uniform_real_distribution<double>(30.0, 300.0)(random));
    }

    //! The fake keeps every connection it made; once it lets go of the old ones, nobody may hold them.
    void forgetOldConnections() {
        auto& all = h.connector.connections;
        std::vector<std::weak_ptr<FakeServiceConnection>> old(all.begin(), all.end() - 1);
        all.erase(all.begin(), all.end() - 1);
        h.connector.requestedNames.clear();
        for (auto& weak : old) {
            ASSERT_TRUE(weak.expired()) << "a lost connection is still held";
        }
    }

    DetectorHarness h;
    Subscription stateNames;
    std::string previous;
    std::set<std::string> entered;
    std::set<std::string> left;
    int workouts = 0;
    int waits = 0;
};

}  // namespace

TEST_F(LongRun, ThirtyDaysStayFlatAndVisitEveryState) {
    std::mt19937 random(20261218);  // scripted activity: the same month every run
    const Seconds day(24 * 3600);
    Instant start = h.loop.now();
    Footprint firstDay{};
    std::size_t heapAfterFirstDay = 0;
    for (int d = 1; d <= days; ++d) {
        while (h.loop.now() - start < std::chrono::duration_cast<Instant::duration>(day * d)) {
            episode(random);
        }
        Footprint now = footprint();
        if (d == 1) {
            firstDay = now;
            heapAfterFirstDay = heapInUse();
            continue;
        }
        ASSERT_EQ(now.timers, firstDay.timers) << "day " << d;
        ASSERT_EQ(now.posted, firstDay.posted) << "day " << d;
        ASSERT_EQ(now.observers, firstDay.observers) << "day " << d;
        ASSERT_EQ(now.keyMonitors, 1u) << "day " << d;
        ASSERT_EQ(now.scrollMonitors, 1u) << "day " << d;
        ASSERT_EQ(now.connections, 1u) << "day " << d;
    }
    // Two repeating timers (poll and idle check) and nothing else between episodes.
    EXPECT_EQ(firstDay.timers, 2u);
    EXPECT_EQ(firstDay.posted, 0u);
    std::size_t heapAtEnd = heapInUse();  // before printf allocates its buffer
    // The heap in use may wobble by an allocator block, not grow with the days.
    EXPECT_LT(heapAtEnd, heapAfterFirstDay + 4096);
    EXPECT_EQ(entered, (std::set<std::string>{"idle", "inAIApp", "waitingForGeneration", "workout"}));
    EXPECT_EQ(left, entered);
    std::printf(
        "30 days: %d waits, %d workouts, %zu timers, heap in use %zu bytes after day 1, %zu at the end\n",
        waits, workouts, firstDay.timers, heapAfterFirstDay, heapAtEnd);
    EXPECT_GT(workouts, 1000);
    EXPECT_GT(waits, workouts);
}
