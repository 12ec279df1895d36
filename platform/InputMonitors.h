#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// Masks of the event kinds a global monitor observes.
namespace EventMask {
inline constexpr std::uint64_t keyDown = 1ULL << 10;
inline constexpr std::uint64_t keyUp = 1ULL << 11;
inline constexpr std::uint64_t scrollWheel = 1ULL << 22;
}  // namespace EventMask

// Observes input addressed to other applications anywhere on the desktop. Handlers learn only that an
// event of their mask happened, never which key or where: nothing about the input is kept.
class InputMonitors {
  public:
    using Handle = std::uint64_t;
    using Handler = std::function<void()>;

    virtual ~InputMonitors() = default;
    //! Installs a monitor; none when global input cannot be observed. The handler may run on any
    //! thread and should only post work to the main loop.
    virtual std::optional<Handle> addGlobalMonitor(std::uint64_t mask, Handler handler) = 0;
    virtual void removeMonitor(Handle handle) = 0;
};
