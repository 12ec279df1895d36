/*
 * One QTimer drives a list of members, and each handle shares ownership of both the tick and its
 * own member. Invalidating a handle marks the member first and then prunes the list, which also
 * works in the middle of a beat. When the list empties the timer is given up for good, and such a
 * tick accepts nobody again.
 */
#include "platform/linux/mainloop/SharedTick.h"

#include <algorithm>

#include "base/WeakCallback.h"

namespace {

constexpr auto joinWindow = std::chrono::milliseconds(1);

std::chrono::milliseconds periodOf(Seconds interval) {
    // A zero period would spin the loop; one millisecond is the finest Qt offers.
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(interval), std::chrono::milliseconds(1));
}

}  // namespace

class SharedTick::Handle final : public Timer {
  public:
    Handle(std::shared_ptr<SharedTick> tick, std::shared_ptr<Member> member)
        : tick(std::move(tick)), member(std::move(member)) {}
    ~Handle() override { invalidate(); }
    void invalidate() override {
        // The check makes a repeated call, such as the destructor's after an explicit
        // invalidate(), do nothing.
        if (member->valid) {
            member->valid = false;
            tick->dropInvalid();
        }
    }
    bool isValid() const override { return member->valid && tick->timer; }

  private:
    std::shared_ptr<SharedTick> tick;
    std::shared_ptr<Member> member;
};

std::shared_ptr<SharedTick> SharedTick::create(QObject& context, Seconds interval) {
    std::shared_ptr<SharedTick> tick(new SharedTick(context, periodOf(interval)));
    // Connecting needs a weak reference, which exists only once a shared_ptr owns the tick, so
    // this cannot move into the constructor.
    QObject::connect(tick->timer.data(), &QTimer::timeout, tick->timer.data(),
                     whileAlive(std::weak_ptr(tick), &SharedTick::beat));
    tick->timer->start();
    return tick;
}

SharedTick::SharedTick(QObject& context, std::chrono::milliseconds period)
    : timer(new QTimer(&context)), period(period), lastBeat(Clock::now()) {
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(period);
}

SharedTick::~SharedTick() {
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
}

bool SharedTick::accepts(Seconds interval) const {
    // With a 500 ms tick that beat at 0, a 0.5 s timer started 0.4 ms later joins; one started 3
    // ms later needs another tick.
    return timer && timer->isActive() && periodOf(interval) == period && Clock::now() - lastBeat < joinWindow;
}

std::unique_ptr<Timer> SharedTick::join(MainLoop::Task action) {
    auto member = std::make_shared<Member>();
    member->action = std::move(action);
    members.push_back(member);
    return std::make_unique<Handle>(shared_from_this(), std::move(member));
}

void SharedTick::beat() {
    lastBeat = Clock::now();
    // An action may invalidate any member, itself included, or drop the last handle to this tick.
    auto keep = shared_from_this();
    // The copy keeps iteration valid while actions join or leave. A newcomer waits for the next
    // beat, and a member invalidated earlier in this beat is skipped.
    auto running = members;
    for (const auto& member : running) {
        if (member->valid) {
            member->action();
        }
    }
}

void SharedTick::dropInvalid() {
    std::erase_if(members, [](const auto& member) { return !member->valid; });
    if (members.empty() && timer) {
        // Possibly inside its own timeout: let Qt delete it once the signal has returned.
        timer->stop();
        timer->deleteLater();
        timer.clear();
    }
}
