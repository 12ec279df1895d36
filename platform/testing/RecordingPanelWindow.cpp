/*
 * Keeps a panel window's state in plain fields and writes a line to the shared console for each
 * window call. A fade moves in two steps: fadeAlpha stores target and completion, and finishFade
 * later applies them. The factory hands its console and fade setting to each window.
 */
#include "platform/testing/RecordingPanelWindow.h"

#include "base/NumberText.h"

void RecordingPanelWindow::setFrameOrigin(int newX, int newY) {
    x = newX;
    y = newY;
    console.mark("window.setFrameOrigin(" + std::to_string(x) + ", " + std::to_string(y) + ")");
}

void RecordingPanelWindow::setAlpha(double newAlpha) {
    // The dropped fade's completion is discarded, not run.
    pendingTarget.reset();
    pendingCompletion = nullptr;
    alpha = newAlpha;
    console.mark("window.setAlpha(" + NumberText::shortest(alpha) + ")");
}

void RecordingPanelWindow::orderFront() {
    isOnScreen = true;
    console.mark("window.orderFront");
}

void RecordingPanelWindow::orderOut() {
    isOnScreen = false;
    console.mark("window.orderOut");
}

void RecordingPanelWindow::fadeAlpha(double target, Seconds duration, Easing easing,
                                     std::function<void()> completion) {
    // alpha keeps its old value until finishFade.
    pendingTarget = target;
    pendingCompletion = std::move(completion);
    console.mark("window.fadeAlpha(" + NumberText::shortest(target) + ", " +
                 NumberText::shortest(duration.count()) + ", " +
                 (easing == Easing::easeIn ? "easeIn" : "easeOut") + ")");
}

bool RecordingPanelWindow::finishFade() {
    if (!pendingTarget) {
        return false;
    }
    alpha = *pendingTarget;
    pendingTarget.reset();
    // The fade is cleared before its completion runs, so a completion that calls fadeAlpha leaves
    // that new fade pending.
    auto completion = std::move(pendingCompletion);
    pendingCompletion = nullptr;
    if (completion) {
        completion();
    }
    return true;
}

std::unique_ptr<PanelWindow> RecordingPanelWindowFactory::createPanel(std::unique_ptr<PanelContent>,
                                                                      int width, int height) {
    auto window = std::make_unique<RecordingPanelWindow>(console, fades);
    console.mark("factory.createPanel(" + std::to_string(width) + ", " + std::to_string(height) + ")");
    // Not owning: it dangles once the caller destroys the window.
    last = window.get();
    return window;
}
