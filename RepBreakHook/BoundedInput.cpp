/*
 * Feeds a stream from a descriptor through a buffer until the input ends, the byte limit is used
 * up or the deadline passes. underflow() does the reading; cut records that the limit or the
 * clock, not the input, ended it.
 */
#include "RepBreakHook/BoundedInput.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

BoundedInput::BoundedInput(int descriptor, std::size_t limit, std::chrono::steady_clock::time_point deadline)
    : descriptor(descriptor), remaining(limit), deadline(deadline) {}

void BoundedInput::discardRest() {
    while (!traits_type::eq_int_type(underflow(), traits_type::eof())) {
        // Marks the buffered bytes as consumed, or underflow() would return the same one for ever.
        setg(egptr(), egptr(), egptr());
    }
}

BoundedInput::int_type BoundedInput::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    while (remaining > 0) {
        // Rounded up, so 0.4 ms left waits 1 ms instead of counting as expired.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            cut = true;
            return traits_type::eof();
        }
        pollfd ready{descriptor, POLLIN, 0};
        int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            cut = polled == 0;
            return traits_type::eof();
        }
        ssize_t count = ::read(descriptor, buffer.data(), std::min(buffer.size(), remaining));
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (count <= 0) {
            return traits_type::eof();
        }
        remaining -= static_cast<std::size_t>(count);
        setg(buffer.data(), buffer.data(), buffer.data() + count);
        return traits_type::to_int_type(*gptr());
    }
    // Also set when the input ends exactly at the limit, as no further read is tried.
    cut = true;
    return traits_type::eof();
}
