#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The desktop's user notifications. Completions may run on any thread and should only print.
class Notifications {
  public:
    //! Authorisation options, bit values as the notification centre defines them.
    enum Option : int { badge = 1, sound = 2, alert = 4 };
    //! A choice the notification offers, where the server shows actions. The key "default" is the
    //! notification's own click.
    struct Action {
        std::string key;
        std::string label;
    };
    struct Content {
        std::string title;
        std::string subtitle;
        std::string body;
        bool playsDefaultSound = false;
        std::vector<Action> actions;
        //! An earlier request whose notification this one replaces while it is still shown.
        std::optional<std::string> replacing;
    };
    //! The identifier of the request whose notification the user acted on, and the action's key.
    using ActionHandler = std::function<void(const std::string& identifier, const std::string& key)>;
    using AuthorizationCompletion = std::function<void(bool granted, std::optional<std::string> error)>;
    using AddCompletion = std::function<void(std::optional<std::string> error)>;

    virtual ~Notifications() = default;
    virtual void requestAuthorization(int options, AuthorizationCompletion completion) = 0;
    //! Delivers at once. A new notification, unless the content names one to replace.
    virtual void add(const std::string& identifier, const Content& content, AddCompletion completion) = 0;
    //! Called on the main thread when the user chooses one of a notification's actions.
    virtual void setActionHandler(ActionHandler handler) = 0;
};
