#pragma once

#include <string>
#include <variant>

// Where the developer is: in an AI tool, waiting in one, doing neither, or due for a workout.
class VibeState {
  public:
    struct InAIApp {
        std::string app;
        bool operator==(const InAIApp&) const = default;
    };
    struct WaitingForGeneration {
        std::string app;
        double idleTime = 0;  // seconds since the wait began
        bool operator==(const WaitingForGeneration&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Workout {
        bool operator==(const Workout&) const = default;
    };
    using Case = std::variant<InAIApp, WaitingForGeneration, Idle, Workout>;

    VibeState() : value(Idle{}) {}
    static VibeState inAIApp(std::string app) { return VibeState(InAIApp{std::move(app)}); }
    static VibeState waitingForGeneration(std::string app, double idleTime) {
        return VibeState(WaitingForGeneration{std::move(app), idleTime});
    }
    static VibeState idle() { return VibeState(Idle{}); }
    static VibeState workout() { return VibeState(Workout{}); }

    const Case& get() const { return value; }
    template <typename C>
    bool is() const {
        return std::holds_alternative<C>(value);
    }
    template <typename C>
    const C* as() const {
        return std::get_if<C>(&value);
    }

    bool operator==(const VibeState&) const = default;

    //! For test failure messages and diagnostics: "inAIApp(Terminal)", "waitingForGeneration(Cursor, 12.5)".
    std::string describe() const;

  private:
    explicit VibeState(Case value) : value(std::move(value)) {}
    Case value;
};
