/*
 * Puts the trainer panel on screen and takes it off again, keeping the published flags in step.
 * Manual, automatic and dismissing calls first set flags saying why the panel is open, then go
 * through show or hide, which return early when there is no panel or nothing would change.
 * Automatic hides pass through autoHide, which those flags can veto. setupPanel has to succeed
 * before a show or hide has an effect. Show and hide share a counter that lets a late fade-out
 * notice that it has been overtaken.
 */
#include "RepBreak/panel/FloatingPanelController.h"

#include <utility>

#include "RepBreak/panel/PanelPlacement.h"
#include "base/WeakCallback.h"

namespace {
constexpr Seconds fadeDuration{0.3};
constexpr int screenInset = 20;
}  // namespace

FloatingPanelController::FloatingPanelController(Ports ports) : ports(ports) {}

FloatingPanelController::~FloatingPanelController() = default;

void FloatingPanelController::setupPanel(std::unique_ptr<PanelContent> rootView, int width, int height) {
    panel = ports.windows.createPanel(std::move(rootView), width, height);
    this->width = width;
    this->height = height;
    if (panel) {
        placeOnWorkingScreen();
    }
}

void FloatingPanelController::placeOnWorkingScreen() {
    std::optional<Screens::Rect> window;
    if (ports.activeWindow) {
        if (auto active = ports.activeWindow->activeWindow()) {
            window = active->frame;
        }
    }
    Screens::Point target;
    if (auto frame = PanelPlacement::visibleFrameFor(ports.screens.screens(), window,
                                                     ports.screens.pointerLocation())) {
        // The panel's far corner sits screenInset short of the frame's far corner. For a 300 by
        // 400 panel in a 1920 by 1080 frame at 0,0 this gives x = 1920 - 300 - 20 = 1600 and y =
        // 1080 - 400 - 20 = 660.
        target = {frame->x + frame->width - width - screenInset,
                  frame->y + frame->height - height - screenInset};
    }
    // Moving a window that is where it belongs would only be noise to the window manager.
    if (!origin || origin->x != target.x || origin->y != target.y) {
        origin = target;
        panel->setFrameOrigin(target.x, target.y);
    }
}

void FloatingPanelController::show(bool animated, bool manually) {
    if (!panel || isVisible.get()) {
        return;
    }
    ++visibilityChanges;
    placeOnWorkingScreen();
    if (animated && panel->canFade()) {
        // Alpha drops to zero before the window comes to the front, otherwise it would flash at
        // its former opacity before fading in.
        panel->setAlpha(0.0);
        panel->orderFront();
        panel->fadeAlpha(1.0, fadeDuration, PanelWindow::Easing::easeOut, {});
    } else {
        panel->orderFront();
        panel->setAlpha(1.0);
    }
    isVisible = true;
    ports.console.print(std::string("\u26A1\uFE0F [Rep-Break] Trainer panel activated (") +
                        (manually ? "manually" : "automatically") + ")");
}

void FloatingPanelController::hide(bool animated) {
    if (!panel || !isVisible.get()) {
        return;
    }
    std::uint64_t thisHide = ++visibilityChanges;
    if (animated && panel->canFade()) {
        // The window must stay ordered in until the fade ends, so orderOut waits in the completion
        // callback. The callback keeps this hide's number: if hide took 4 and a show then made the
        // counter 5, the numbers differ and the window stays.
        panel->fadeAlpha(0.0, fadeDuration, PanelWindow::Easing::easeIn,
                         whileAlive(std::weak_ptr<bool>(alive), [this, thisHide] {
                             // A show since this fade began owns the window now; leave it on screen.
                             if (thisHide == visibilityChanges) {
                                 panel->orderOut();
                             }
                         }));
    } else {
        panel->orderOut();
    }
    // Turns false while a fade may still be running, so that a show in the meantime gets past its
    // own visibility check.
    isVisible = false;
    ports.console.print("\U0001F4A4 [Rep-Break] Trainer panel deactivated");
}

void FloatingPanelController::showManually() {
    // Set even if the panel is already up: show then returns early, but a panel that opened
    // automatically is pinned from here on.
    wasManuallyOpened = true;
    isDismissedForSession = false;
    show(true, true);
}

void FloatingPanelController::hideManually() {
    wasManuallyOpened = false;
    isInWorkoutMode = false;
    hide(true);
}

void FloatingPanelController::showAutomatically() {
    isDismissedForSession = false;
    if (!wasManuallyOpened.get()) {
        show(true, false);
    }
}

void FloatingPanelController::autoHide(bool animated) {
    // These checks come before the visibility test, so a reason is printed even when the panel is
    // already hidden; the first that applies wins.
    if (wasManuallyOpened.get()) {
        ports.console.print("\U0001F4CC [Rep-Break] Panel pinned (manually opened) - not auto-hiding");
        return;
    }
    if (isInWorkoutMode.get()) {
        ports.console.print("\U0001F3CB\uFE0F [Rep-Break] In workout mode - not auto-hiding");
        return;
    }
    if (isHoldingNotice.get()) {
        ports.console.print("📣 [Rep-Break] Agent notice on show - not auto-hiding");
        return;
    }
    if (isVisible.get()) {
        hide(animated);
    }
}

void FloatingPanelController::dismissForSession(bool animated) {
    isDismissedForSession = true;
    // Clears the pin and the workout lock and calls hide directly, so none of autoHide's vetoes
    // apply.
    wasManuallyOpened = false;
    isInWorkoutMode = false;
    hide(animated);
    ports.console.print("\U0001F6AB [Rep-Break] Panel dismissed - will re-appear on next waiting event");
}

void FloatingPanelController::enterWorkoutMode() {
    isInWorkoutMode = true;
    ports.console.print("\U0001F3CB\uFE0F [Rep-Break] Entered workout mode - panel locked");
}

void FloatingPanelController::exitWorkoutMode() {
    isInWorkoutMode = false;
    ports.console.print("\u2705 [Rep-Break] Exited workout mode");
}
