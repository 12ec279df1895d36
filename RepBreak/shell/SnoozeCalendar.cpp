#include "RepBreak/shell/SnoozeCalendar.h"

#include <ctime>
#include <tuple>

namespace SnoozeCalendar {
namespace {

using Stamp = std::tuple<int, int, int, int, int, int>;  // year, month, day, hour, minute, second

std::optional<std::tm> localAt(std::time_t time) {
    std::tm local{};
    if (!localtime_r(&time, &local)) {
        return std::nullopt;
    }
    return local;
}

Stamp stampOf(const std::tm& local) {
    return {local.tm_year, local.tm_mon, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace

std::optional<Instant> nineOClockTomorrow(Instant now) {
    auto today = localAt(std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(now)));
    if (!today) {
        return std::nullopt;
    }
    // Noon of the next day exists in every zone, so mktime() settles the date without surprises.
    std::tm noon = *today;
    noon.tm_mday += 1;
    noon.tm_hour = 12;
    noon.tm_min = 0;
    noon.tm_sec = 0;
    noon.tm_isdst = -1;
    std::time_t noonTime = std::mktime(&noon);
    if (noonTime == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    std::tm target = noon;
    target.tm_hour = 9;
    const Stamp wanted = stampOf(target);

    // 09:00 read with and without daylight saving time: the valid readings are its occurrences.
    std::optional<std::time_t> first;
    for (int isdst : {0, 1}) {
        std::tm candidate = target;
        candidate.tm_isdst = isdst;
        std::time_t time = std::mktime(&candidate);
        auto back = localAt(time);
        if (time != static_cast<std::time_t>(-1) && back && stampOf(*back) == wanted &&
            (!first || time < *first)) {
            first = time;
        }
    }
    if (!first) {
        // Skipped by a clock change: the first instant whose local time is past 09:00 is the gap's end.
        std::time_t low = noonTime - 12 * 3600 - 3 * 3600;  // before any reading of 09:00 that day
        std::time_t high = noonTime;
        while (high - low > 1) {
            std::time_t middle = low + (high - low) / 2;
            auto local = localAt(middle);
            if (!local) {
                return std::nullopt;
            }
            (stampOf(*local) >= wanted ? high : low) = middle;
        }
        first = high;
    }
    return std::chrono::system_clock::from_time_t(*first);
}

}  // namespace SnoozeCalendar
