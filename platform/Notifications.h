#pragma once

#include <functional>
#include <optional>
#include <string>

// The desktop's user notifications. Completions may run on any thread and should only print.
class Notifications {
  public:
    //! Authorisation options, bit values as the notification centre defines them.
    enum Option : int { badge = 1, sound = 2, alert = 4 };
    struct Content {
        std::string title;
        std::string subtitle;
        std::string body;
        bool playsDefaultSound = false;
    };
    using AuthorizationCompletion = std::function<void(bool granted, std::optional<std::string> error)>;
    using AddCompletion = std::function<void(std::optional<std::string> error)>;

    virtual ~Notifications() = default;
    virtual void requestAuthorization(int options, AuthorizationCompletion completion) = 0;
    //! Delivers at once. A new identifier makes a new notification; none replaces another.
    virtual void add(const std::string& identifier, const Content& content, AddCompletion completion) = 0;
};
