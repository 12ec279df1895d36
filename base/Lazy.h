#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

// One instance made on first use, safely from any thread, and kept by whoever owns the Lazy.
template <typename T>
class Lazy {
  public:
    explicit Lazy(std::function<std::shared_ptr<T>()> factory) : factory(std::move(factory)) {}

    std::shared_ptr<T> get() {
        std::call_once(once, [this] { instance = factory(); });
        return instance;
    }

  private:
    std::function<std::shared_ptr<T>()> factory;
    std::once_flag once;
    std::shared_ptr<T> instance;
};
