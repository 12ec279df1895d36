#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// An observed subscription; dropping it stops the notifications.
class Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<void> token) : token(std::move(token)) {}
    void cancel() { token.reset(); }
    bool isActive() const { return token != nullptr; }

  private:
    std::shared_ptr<void> token;
};

// A value whose every write notifies its observers, also when the new value equals the old one.
// Observers are called synchronously, after the write, with the new value.
template <typename T>
class Published {
  public:
    using Observer = std::function<void(const T&)>;

    explicit Published(T initial = T{}) : value(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value; }
    operator const T&() const { return value; }

    Published& operator=(T newValue) {
        set(std::move(newValue));
        return *this;
    }

    void set(T newValue) {
        value = std::move(newValue);
        // Observers may subscribe or cancel while being notified; notify those alive at the write.
        std::vector<std::weak_ptr<Observer>> current = observers;
        for (auto& weak : current) {
            if (auto observer = weak.lock()) {
                (*observer)(value);
            }
        }
        prune();
    }

    [[nodiscard]] Subscription subscribe(Observer observer) {
        prune();
        auto shared = std::make_shared<Observer>(std::move(observer));
        observers.push_back(shared);
        return Subscription(shared);
    }

    std::size_t observerCount() const {
        std::size_t count = 0;
        for (auto& weak : observers) {
            count += weak.expired() ? 0 : 1;
        }
        return count;
    }

  private:
    void prune() {
        std::erase_if(observers, [](const std::weak_ptr<Observer>& weak) { return weak.expired(); });
    }

    T value;
    std::vector<std::weak_ptr<Observer>> observers;
};
