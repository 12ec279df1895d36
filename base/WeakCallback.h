#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/MainLoop.h"

// Closures capture a weak reference to their owner and do nothing once it is gone; these two write that
// once. The owner is an object (the call gets it first, so a member function will do) or a lifetime token
// (a shared_ptr<bool> the owner resets, the call gets only the arguments).

//! Whether a call made while `T` lives runs with these arguments: the object comes first, a token is left
//! out.
template <typename T, typename F, typename... Args>
concept RunsWhileAlive = (std::is_same_v<T, bool> && std::is_invocable_v<const F&, Args...>) ||
                         (!std::is_same_v<T, bool> && std::is_invocable_v<const F&, T&, Args...>);

//! A callable that runs `call` with the callable's arguments while `owner` lives, and does nothing after.
template <typename T, typename F>
auto whileAlive(std::weak_ptr<T> owner, F call) {
    // Constrained, so that Qt's connect() can count the signal arguments the call takes.
    return [ owner = std::move(owner),
             call = std::move(call) ](auto&&... args) requires RunsWhileAlive<T, F, decltype(args)...> {
        if (auto locked = owner.lock()) {
            if constexpr (std::is_same_v<T, bool>) {
                std::invoke(call, std::forward<decltype(args)>(args)...);
            } else {
                std::invoke(call, *locked, std::forward<decltype(args)>(args)...);
            }
        }
    };
}

//! A callable that posts `call`, with copies of its arguments, to the main loop; the task runs it only if
//! `owner` still lives then. Callable from any thread, as post() is.
template <typename T, typename F>
auto postWhileAlive(MainLoop& loop, std::weak_ptr<T> owner, F call) {
    return [&loop, task = whileAlive(std::move(owner), std::move(call)) ](
        const auto&... args) requires RunsWhileAlive<T, F, decltype(args)...> {
        loop.post([task, ... args = args] { task(args...); });
    };
}
