#pragma once

#include <string>
#include <vector>

// Modal alerts on the main thread.
class Alerts {
  public:
    enum class Style { warning = 0, informational = 1, critical = 2 };
    struct Alert {
        Style style = Style::warning;
        std::string messageText;
        std::string informativeText;
        //! The first is the default button.
        std::vector<std::string> buttons;
    };
    static constexpr int firstButtonReturn = 1000;

    virtual ~Alerts() = default;
    //! Blocks until the user answers; firstButtonReturn plus the index of the button pressed.
    virtual int runModal(const Alert& alert) = 0;
};
