#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <chrono>
#include <memory>

#include "platform/Application.h"

// The application on QApplication: never a taskbar entry or main window, and it keeps running with no
// window open. SIGTERM, SIGINT and SIGHUP end it the orderly way, through terminate().
class QtApplication final : public Application {
  public:
    QtApplication();
    ~QtApplication() override;
    QtApplication(const QtApplication&) = delete;
    QtApplication& operator=(const QtApplication&) = delete;

    void setActivationPolicy(ActivationPolicy policy) override;
    //! Quits the event loop once it runs; safe to call before exec() and more than once. A modal dialog's
    //! loop that runs meanwhile ends too, and the main loop still ends after it.
    void terminate() override;

  private:
    void quitUntilTheMainLoopEnds();

    int signalPipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> signalNotifier;
    static constexpr std::chrono::milliseconds retryInterval{50};
    bool terminating = false;
    bool retrying = false;
    //! Ends the queued calls that reach this object when it goes.
    QObject lifetime;
};
