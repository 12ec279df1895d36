#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/PanelWindow.h"
#include "platform/PanelWindowFactory.h"
#include "platform/Screens.h"
#include "platform/testing/RecordingConsole.h"

// A panel window that marks every call in a console ("window.orderFront", "window.fadeAlpha(0.0, 0.3,
// easeIn)") so that tests see window calls and log lines in one sequence. A fade stays pending until the
// test finishes it; a newer fade or setAlpha drops it, as the real window does.
class RecordingPanelWindow final : public PanelWindow {
  public:
    RecordingPanelWindow(RecordingConsole& console, bool fades) : console(console), fades(fades) {}

    void setFrameOrigin(int x, int y) override;
    void setAlpha(double alpha) override;
    void orderFront() override;
    void orderOut() override;
    bool canFade() const override { return fades; }
    void fadeAlpha(double target, Seconds duration, Easing easing, std::function<void()> completion) override;

    //! Runs the pending fade to its end; false when none is pending.
    bool finishFade();
    bool hasPendingFade() const { return pendingCompletion != nullptr || pendingTarget.has_value(); }

    bool isOnScreen = false;
    double alpha = 1.0;
    int x = -1;
    int y = -1;

  private:
    RecordingConsole& console;
    bool fades;
    std::optional<double> pendingTarget;
    std::function<void()> pendingCompletion;
};

class RecordingPanelWindowFactory final : public PanelWindowFactory {
  public:
    RecordingPanelWindowFactory(RecordingConsole& console, bool fades) : console(console), fades(fades) {}
    std::unique_ptr<PanelWindow> createPanel(std::unique_ptr<PanelContent> content, int width,
                                             int height) override;

    //! The last window made, owned by whoever asked for it.
    RecordingPanelWindow* last = nullptr;

  private:
    RecordingConsole& console;
    bool fades;
};

class FakeScreens final : public Screens {
  public:
    std::optional<Rect> primaryVisibleFrame() const override { return frame; }
    std::optional<Rect> frame = Rect{0, 0, 1920, 1080};
};
