// Runs the visible trainer panel in its real window on every screen it can show (the waiting display,
// the workout prompt, a workout before, during and after its countdown) and reports, per screen, the CPU
// time per second of wall time, the wake-ups (voluntary context switches of all threads) and the paint
// events once the screen runs, and the CPU and wake-ups of its first two seconds apart; then hides it and
// counts the timer and paint events its objects receive; last, the CPU of a bare timer at the frame rate,
// the least any frame costs. Runs on the offscreen platform unless told
// otherwise (QT_QPA_PLATFORM=xcb DISPLAY=... measures a real X server, and then also the prompt under the
// screen saver, set off with `xset s activate`; XSERVER_PID=... adds the X server's CPU to each screen).
// A screen's first two seconds count from the change that shows it (the window's showing, the detector's
// state, a button's click), so that they include what that change draws at once.
// Arguments: the seconds per screen, and the one screen to measure ("workout prompt"); all by default.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>

#include "RepBreak/panel/views/TrainerVibeView.h"
#include "RepBreak/widgets/SightGate.h"
#include "RepBreak/widgets/Symbols.h"
#include "RepBreak/workout/views/WorkoutView.h"
#include "platform/linux/common/qt/PaintThreads.h"
#include "platform/linux/common/qt/WidgetPanelContent.h"
#include "platform/linux/compositor/XRenderLayerCompositor.h"
#include "platform/linux/panelwindow/PanelWindowChooser.h"
#include "platform/linux/panelwindow/x11/FloatingPanel.h"
#include "platform/linux/presence/DesktopScreenPresence.h"
#include "platform/linux/random/SystemRandomSource.h"
#include "tests/support/DetectorHarness.h"

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The X server's CPU seconds, when its pid is given; 0 otherwise. The run time of its threads in
// nanoseconds: its ticks in /proc/<pid>/stat count only whole hundredths of a second.
double serverCpuSeconds() {
    static const long pid = qEnvironmentVariableIntValue("XSERVER_PID");
    if (pid <= 0) {
        return 0;
    }
    QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    double total = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task + "/schedstat"));
        if (schedstat.open(QIODevice::ReadOnly)) {
            total += static_cast<double>(schedstat.readLine().split(' ').value(0).toLongLong()) / 1e9;
        }
    }
    return total;
}

// Every thread's voluntary context switches: each a wake-up of the process.
long wakeUps() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

class Counter : public QObject {
  public:
    int paints = 0;
    int timers = 0;

    void watch(QObject* root) {
        root->installEventFilter(this);
        for (QObject* child : root->findChildren<QObject*>()) {
            child->installEventFilter(this);
        }
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        } else if (event->type() == QEvent::Timer) {
            ++timers;
        }
        return false;
    }
};

void run(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

void click(QWidget* in, const char* name) {
    for (auto* button : in->findChildren<QAbstractButton*>(name)) {
        if (button->isVisible()) {
            button->click();
            return;
        }
    }
    std::fprintf(stderr, "no visible button %s\n", name);
    std::exit(1);
}

struct Bench {
    DetectorHarness harness;
    SystemRandomSource random;
    ExerciseCatalogue catalogue{random};
    Symbols symbols{harness.console};
    XRenderLayerCompositor compositor;
    DesktopScreenPresence presence;
    PanelWindowChooser factory{nullptr, SightGate::gating(presence)};
    TrainerVibeView* view = nullptr;
    std::unique_ptr<PanelWindow> window;
    FloatingPanel* panel = nullptr;
    bool clockRuns = true;

    Bench() {
        auto owned = std::make_unique<TrainerVibeView>(TrainerVibeView::Ports{.mainLoop = harness.loop,
                                                                              .console = harness.console,
                                                                              .catalogue = catalogue,
                                                                              .symbols = symbols,
                                                                              .compositor = &compositor},
                                                       harness.detector, nullptr, nullptr, nullptr, nullptr);
        view = owned.get();
        // Made as the application makes it: its animations pause while nobody can see them.
        window = factory.createPanel(std::make_unique<WidgetPanelContent>(std::move(owned)), 300, 400);
        panel = dynamic_cast<FloatingPanel*>(window.get());
    }

    // The virtual clock follows the wall clock, so that the glow swings and the countdown ticks.
    void followWallClock(QTimer& clock, QElapsedTimer& since) {
        since.start();
        QObject::connect(&clock, &QTimer::timeout, [&] {
            double due = static_cast<double>(since.nsecsElapsed()) / 1e9;
            double now =
                std::chrono::duration<double>(harness.loop.now() - VirtualMainLoop::defaultStart()).count();
            if (clockRuns && due > now) {
                harness.loop.advance(Seconds(due - now));
            }
        });
        clock.start(100);
    }

    std::string only;  // one screen to measure, or all

    //! Enter shows the screen: its first seconds count from before it, as a screen shown by the
    //! application does from the change that shows it.
    void measure(const char* screen, double seconds, Counter& counter, const std::function<void()>& enter) {
        // The first seconds of a screen include drawing the pictures it then only copies.
        double start = cpuSeconds();
        long firstWakeUps = wakeUps();
        enter();
        run(2);
        double firstSeconds = 100 * (cpuSeconds() - start) / 2;
        double firstRate = static_cast<double>(wakeUps() - firstWakeUps) / 2;
        if (!only.empty() && only != screen) {
            return;
        }
        counter.paints = 0;
        double cpuStart = cpuSeconds();
        double serverStart = serverCpuSeconds();
        long wakeUpsStart = wakeUps();
        QElapsedTimer wall;
        wall.start();
        run(seconds);
        double elapsed = static_cast<double>(wall.elapsed()) / 1000;
        std::printf(
            "%-18s %5.2f %% of one core, %5.1f paint events/s, %5.1f wake-ups/s over %.1f s (first 2 s: "
            "%5.2f %%, %6.1f wake-ups/s)\n",
            screen, 100 * (cpuSeconds() - cpuStart) / elapsed, counter.paints / elapsed,
            static_cast<double>(wakeUps() - wakeUpsStart) / elapsed, elapsed, firstSeconds, firstRate);
        if (qEnvironmentVariableIsSet("XSERVER_PID")) {
            std::printf("%-18s X server %.3f %% of one core\n", "",
                        100 * (serverCpuSeconds() - serverStart) / elapsed);
        }
        std::fflush(stdout);
    }
};

void measureHidden(FloatingPanel& panel, Counter& counter) {
    panel.orderOut();
    run(0.2);
    counter.timers = 0;
    counter.paints = 0;
    double cpuStart = cpuSeconds();
    run(3);
    std::printf(
        "hidden: %d timer events and %d paint events on the panel's objects in 3 s, %.2f %% of one core\n",
        counter.timers, counter.paints, 100 * (cpuSeconds() - cpuStart) / 3);
}

// What any animation at 25 frames a second costs on this machine before it draws anything: the wake-ups of
// a 40 ms timer alone, with nothing else running.
void measureTimerFloor() {
    QTimer tick;
    tick.start(40);
    run(0.2);
    double cpuStart = cpuSeconds();
    run(5);
    std::printf("floor: a 40 ms timer that does nothing, %.2f %% of one core\n",
                100 * (cpuSeconds() - cpuStart) / 5);
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The screen lock is asked on the session bus: never one that Qt would launch for the benchmark.
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
    // Qt's X connection as the application makes it: images without shared memory.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
    QApplication app(argc, argv);
    PaintThreads::keepToOne();
    double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    Bench bench;
    bench.only = argc > 2 ? argv[2] : "";
    auto& d = *bench.harness.detector;
    d.currentApp = std::string("Terminal");
    d.isInAITool = true;
    d.isWaitingForGeneration = true;
    d.currentState = VibeState::waitingForGeneration("Terminal", 12.7);
    d.waitingDuration = 12.7;

    QTimer clock;
    QElapsedTimer since;
    bench.followWallClock(clock, since);
    Counter counter;
    counter.watch(bench.panel);

    // The detector publishes the wait every 0.5 s, as its idle check does.
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, [&] { d.waitingDuration = d.waitingDuration.get() + 0.5; });
    progress.start(500);
    bench.measure("waiting", seconds, counter, [&] { bench.panel->orderFront(); });
    progress.stop();

    bench.measure("workout prompt", seconds, counter, [&] {
        d.isWaitingForGeneration = false;
        d.currentState = VibeState::workout();
    });
    if (QGuiApplication::platformName() == "xcb") {
        bench.measure("prompt, saver on", seconds, counter, [] {
            QProcess::execute("xset", {"s", "activate"});
        });
        QProcess::execute("xset", {"s", "reset"});
    }

    // An exercise long enough for the countdown's window is picked as the workout shows.
    bench.measure("workout ready", seconds, counter, [&] {
        click(bench.view, "letsGo");
        counter.watch(bench.view->workoutView());
        auto& shown = bench.view->workoutView()->viewModel();
        while (shown.currentExercise.get().duration < seconds + 3) {
            shown.shuffleExercise();
        }
    });
    bench.measure("workout countdown", seconds, counter, [&] { click(bench.view->workoutView(), "start"); });

    // The completion stays on screen while the clock stands still before the return to monitoring.
    bench.measure("completion", seconds, counter, [&] {
        auto& shown = bench.view->workoutView()->viewModel();
        shown.timeRemaining = 0;
        shown.tick();
        bench.clockRuns = false;
    });

    measureHidden(*bench.panel, counter);
    clock.stop();
    measureTimerFloor();
    return 0;
}
