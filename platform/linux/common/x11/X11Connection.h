#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <xcb/xcb.h>

// A connection of our own to the X server: made when first needed, made again after it broke (not more
// often than every two seconds), and replies awaited only briefly, so a stuck server never stalls the main
// thread. What the X11 ports read of windows goes through one of these.
class X11Connection {
  public:
    struct FreeReply {
        void operator()(void* reply) const { std::free(reply); }
    };
    template <typename T>
    using Reply = std::unique_ptr<T, FreeReply>;
    //! Takes over a reply xcb allocated.
    template <typename T>
    static Reply<T> owned(T* reply) {
        return Reply<T>(reply);
    }

    explicit X11Connection(std::optional<std::string> displayName);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    //! True with a working connection. A new one is kept only when `setUp` (interning atoms, selecting
    //! events) returns true on it; without a display, or soon after the last attempt, there is none.
    bool ensureConnected(const std::function<bool()>& setUp);
    void disconnect();

    xcb_connection_t* get() const { return connection; }
    xcb_window_t root() const { return rootWindow; }

    //! The reply, or null after an error (its code in `errorCode` when given) or a timeout.
    void* awaitReply(unsigned int sequence, std::uint8_t* errorCode = nullptr);
    template <typename T>
    Reply<T> await(unsigned int sequence, std::uint8_t* errorCode = nullptr) {
        return Reply<T>(static_cast<T*>(awaitReply(sequence, errorCode)));
    }
    //! XCB_NONE without a connection or an answer.
    xcb_atom_t internAtom(const char* name);

  private:
    using Clock = std::chrono::steady_clock;

    std::optional<std::string> displayName;
    xcb_connection_t* connection = nullptr;
    xcb_window_t rootWindow = XCB_NONE;
    std::optional<Clock::time_point> lastConnectAttempt;
};
