/*
 * Turns successive reads of per-process CPU ticks into a percentage of one core. Each add appends
 * a running total to points, worked out against the previous read kept in last. percent then
 * divides the ticks gained since the window's start by its length, interpolating when that start
 * falls between two reads.
 */
#include "LoadScout/CPUWindow.h"

#include <algorithm>

bool CPUWindow::needsBaseline(MonotonicInstant now) const {
    return points.empty() || now - points.back().at > staleAfter;
}

void CPUWindow::add(MonotonicInstant at, const ClaudeTimes& times) {
    if (needsBaseline(at)) {
        points.assign(1, Point{at, 0});
    } else {
        points.push_back(Point{at, points.back().ticks + ticksSince(times)});
        // The front is needed only while the point after it is inside the window.
        while (points.size() > 2 && points.back().at - points[1].at >= span) {
            points.pop_front();
        }
    }
    last = times;
    // ticksSince searches last by pid, so it must stay sorted.
    std::sort(last.processes.begin(), last.processes.end(),
              [](const ProcessTimes& a, const ProcessTimes& b) { return a.pid < b.pid; });
}

std::uint64_t CPUWindow::ticksSince(const ClaudeTimes& times) const {
    auto startedAfterLast = [&](const ProcessTimes& process) {
        return static_cast<double>(process.startTicks) / static_cast<double>(ticksPerSecond) >=
               last.secondsSinceBoot;
    };
    std::uint64_t used = 0;
    for (const ProcessTimes& process : times.processes) {
        auto before = std::lower_bound(last.processes.begin(), last.processes.end(), process.pid,
                                       [](const ProcessTimes& each, pid_t pid) { return each.pid < pid; });
        if (before != last.processes.end() && before->pid == process.pid &&
            before->startTicks == process.startTicks) {
            // A count below the earlier one adds 0, since the unsigned subtraction would wrap.
            used += process.ticks >= before->ticks ? process.ticks - before->ticks : 0;
        } else if (startedAfterLast(process)) {
            used += process.ticks;
        }
    }
    return used;
}

// What had been used by the instant, taken as even between the reads around it.
double CPUWindow::ticksAt(MonotonicInstant at) const {
    if (at <= points.front().at) {
        return static_cast<double>(points.front().ticks);
    }
    // percent asks for no instant past the newest point, so the search finds one, and never the
    // first.
    auto after =
        std::find_if(points.begin(), points.end(), [&](const Point& point) { return point.at >= at; });
    auto before = std::prev(after);
    // With points at 0, 1.5 and 3 s holding 0, 30 and 90 ticks, the window starts at 1 s: share is
    // 2/3, giving 20 ticks. At 100 ticks a second percent is then 70 / 100 / 2 * 100 = 35.
    double share = Seconds(at - before->at) / Seconds(after->at - before->at);
    return static_cast<double>(before->ticks) + share * static_cast<double>(after->ticks - before->ticks);
}

double CPUWindow::percent() const {
    if (points.size() < 2) {
        return 0.0;
    }
    MonotonicInstant end = points.back().at;
    MonotonicInstant start =
        std::max(points.front().at, end - std::chrono::duration_cast<MonotonicInstant::duration>(span));
    double seconds = Seconds(end - start).count();
    if (seconds <= 0.0) {
        return 0.0;
    }
    double used = static_cast<double>(points.back().ticks) - ticksAt(start);
    return used / static_cast<double>(ticksPerSecond) / seconds * 100.0;
}
