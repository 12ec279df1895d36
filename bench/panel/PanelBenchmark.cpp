// Runs the visible trainer panel in the waiting state for 10 s (on the offscreen platform unless told
// otherwise) and reports the CPU time per second of wall time and the frame rate; then hides it and
// counts the timer events its objects receive.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

#include "RepBreak/panel/Symbols.h"
#include "RepBreak/panel/TrainerVibeView.h"
#include "platform/linux/random/SystemRandomSource.h"
#include "tests/support/DetectorHarness.h"

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class Counter : public QObject {
  public:
    int paints = 0;
    int orbFrames = 0;
    int timers = 0;

  protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            orbFrames += target->objectName() == QLatin1String("orb") ? 1 : 0;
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

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");  // QT_QPA_PLATFORM=xcb measures a real X server
    }
    QApplication app(argc, argv);
    DetectorHarness harness;
    SystemRandomSource random;
    ExerciseCatalogue catalogue(random);
    Symbols symbols(harness.console);
    TrainerVibeView view({harness.loop, harness.console, catalogue, symbols}, harness.detector, nullptr,
                         nullptr, nullptr, nullptr);
    auto& d = *harness.detector;
    d.currentApp = std::string("Terminal");
    d.isInAITool = true;
    d.isWaitingForGeneration = true;
    d.currentState = VibeState::waitingForGeneration("Terminal", 12.7);
    d.waitingDuration = 12.7;

    Counter counter;
    view.installEventFilter(&counter);
    for (QObject* child : view.findChildren<QObject*>()) {
        child->installEventFilter(&counter);
    }
    view.show();
    run(0.5);
    counter.paints = 0;
    counter.orbFrames = 0;
    double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // The detector publishes the wait every 0.5 s, as its idle check does.
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, [&] { d.waitingDuration = d.waitingDuration.get() + 0.5; });
    progress.start(500);
    run(10);
    progress.stop();
    double elapsed = static_cast<double>(wall.elapsed()) / 1000;
    double cpu = cpuSeconds() - cpuStart;
    std::printf(
        "visible, waiting: %.2f %% of one core, %.1f frames/s (%.1f paint events/s on all widgets) over %.1f "
        "s\n",
        100 * cpu / elapsed, counter.orbFrames / elapsed, counter.paints / elapsed, elapsed);

    view.hide();
    run(0.2);
    counter.timers = 0;
    counter.paints = 0;
    cpuStart = cpuSeconds();
    run(3);
    std::printf(
        "hidden: %d timer events and %d paint events on the panel's objects in 3 s, %.2f %% of one core\n",
        counter.timers, counter.paints, 100 * (cpuSeconds() - cpuStart) / 3);
    return 0;
}
