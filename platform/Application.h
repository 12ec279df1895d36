#pragma once

// The running application as the desktop sees it.
class Application {
  public:
    enum class ActivationPolicy { regular = 0, accessory = 1 };

    virtual ~Application() = default;
    //! Accessory: no taskbar entry, no main window, no application menu.
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    //! Asks the application to end; the termination steps run once the event loop has stopped.
    virtual void terminate() = 0;
};
