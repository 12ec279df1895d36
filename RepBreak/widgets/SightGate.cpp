#include "RepBreak/widgets/SightGate.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

#include "RepBreak/widgets/FrameTimer.h"

SightGate::SightGate(QWidget& window, ScreenPresence& presence)
    : QObject(&window), window(window), presence(presence) {
    screenSubscription = presence.screenSeen().subscribe([this](bool) { update(); });
    watchCoverage();
    // Qt makes a window anew when its kind changes.
    window.installEventFilter(this);
    update();
}

std::function<void(QWidget& window)> SightGate::gating(ScreenPresence& presence) {
    return [&presence](QWidget& window) { new SightGate(window, presence); };
}

SightGate* SightGate::of(const QWidget& widget) {
    // Without a meta-object of its own, qobject_cast (and findChild) would take any QObject for a gate.
    for (QObject* child : widget.window()->children()) {
        if (auto* gate = dynamic_cast<SightGate*>(child)) {
            return gate;
        }
    }
    return nullptr;
}

void SightGate::add(FrameTimer* timer) {
    std::erase_if(timers, [](const QPointer<FrameTimer>& known) { return known.isNull(); });
    if (std::find(timers.begin(), timers.end(), timer) == timers.end()) {
        timers.emplace_back(timer);
    }
}

bool SightGate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window && (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)) {
        watchCoverage();
        update();
    }
    return QObject::eventFilter(watched, event);
}

void SightGate::watchCoverage() {
    // Qt may make the native window anew, and goes without one for a moment in between.
    WId id = window.internalWinId();
    if (id == 0 || id == watchedId) {
        covered = id != 0 && covered;
        return;
    }
    watchedId = id;
    Published<bool>& windowCovered = presence.windowCovered(static_cast<std::uint64_t>(id));
    covered = windowCovered.get();
    coverSubscription = windowCovered.subscribe([this](bool now) {
        covered = now;
        update();
    });
}

void SightGate::update() {
    bool now = presence.screenSeen().get() && !covered;
    if (now == seen) {
        return;
    }
    seen = now;
    // A timer may go with its view while another's frame runs.
    std::vector<QPointer<FrameTimer>> current = timers;
    for (const auto& timer : current) {
        if (timer) {
            timer->apply();
        }
    }
}
