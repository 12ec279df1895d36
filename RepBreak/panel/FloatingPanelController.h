#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/Published.h"
#include "platform/ActiveWindow.h"
#include "platform/Console.h"
#include "platform/PanelContent.h"
#include "platform/PanelWindow.h"
#include "platform/PanelWindowFactory.h"
#include "platform/Screens.h"

// Owns the trainer panel and decides whether an automatic hide is allowed: not while the user pinned the
// panel from the menu, nor while a workout runs. Main thread only.
class FloatingPanelController {
  public:
    struct Ports {
        Console& console;
        PanelWindowFactory& windows;
        Screens& screens;
        //! Where the user works; without it the panel goes on the pointer's or the primary screen.
        ActiveWindow* activeWindow = nullptr;
    };

    explicit FloatingPanelController(Ports ports);
    ~FloatingPanelController();
    FloatingPanelController(const FloatingPanelController&) = delete;
    FloatingPanelController& operator=(const FloatingPanelController&) = delete;

    Published<bool> isVisible{false};
    Published<bool> wasManuallyOpened{false};
    Published<bool> isDismissedForSession{false};
    Published<bool> isInWorkoutMode{false};
    Published<bool> isHoldingNotice{false};

    //! Makes the hidden panel hosting the root view, 20 px in from the bottom-right corner of the visible
    //! area of the screen the user works on; each show places it there again.
    void setupPanel(std::unique_ptr<PanelContent> rootView, int width, int height);
    bool hasPanel() const { return panel != nullptr; }

    void show(bool animated, bool manually);
    void hide(bool animated);
    void showManually();
    void hideManually();
    void showAutomatically();
    void autoHide(bool animated);
    void dismissForSession(bool animated);
    //! While held, a notice is on show and automatic hides wait for the user.
    void holdForNotice(bool hold) { isHoldingNotice = hold; }
    void enterWorkoutMode();
    void exitWorkoutMode();

  private:
    void placeOnWorkingScreen();

    Ports ports;
    std::unique_ptr<PanelWindow> panel;
    int width = 0;
    int height = 0;
    std::optional<Screens::Point> origin;
    // Bumped by every show and hide, so that a fade-out finishing after a later show is recognised as stale.
    std::uint64_t visibilityChanges = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
