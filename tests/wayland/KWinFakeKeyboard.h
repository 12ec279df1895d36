#pragma once

#include <chrono>
#include <string>

struct wl_display;
struct org_kde_kwin_fake_input;

// Types keys and clicks into a KWin session through its fake input protocol, as a test client that the
// compositor lets in (KWIN_WAYLAND_NO_PERMISSION_CHECKS=1).
class KWinFakeKeyboard {
  public:
    explicit KWinFakeKeyboard(const std::string& socket);
    ~KWinFakeKeyboard();
    KWinFakeKeyboard(const KWinFakeKeyboard&) = delete;
    KWinFakeKeyboard& operator=(const KWinFakeKeyboard&) = delete;

    bool isReady() const { return input != nullptr; }
    //! Presses and releases one key (a Linux key code); true when the compositor took it.
    bool type(unsigned keyCode);
    //! Moves the pointer to the point of the workspace and clicks its left button there.
    bool click(double x, double y);
    //! Moves the pointer onto the point and keeps it there for the time (our device leaves with us).
    bool hover(double x, double y, std::chrono::milliseconds time);

  private:
    bool moveTo(double x, double y);

    wl_display* display = nullptr;
    org_kde_kwin_fake_input* input = nullptr;
};
