#pragma once

#include <chrono>
#include <filesystem>
#include <string>

// A headless sway of the test's own with a fresh runtime folder, a private session bus and XWayland;
// clients start inside it with swaymsg exec. sway refuses root: run the test as an unprivileged user.
class SwaySession {
  public:
    SwaySession();
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    //! Empty when the compositor did not come up.
    const std::string& waylandSocket() const { return socket; }
    const std::string& ipcSocket() const { return ipc; }
    //! Runs the command line inside the compositor's session; true when sway accepted it.
    bool exec(const std::string& commandLine);
    //! A sway command such as [app_id="foot"] focus; true on success.
    bool command(const std::string& sway);
    //! Waits until a window matching the criteria is mapped.
    bool waitForWindow(const std::string& criteria,
                       std::chrono::milliseconds limit = std::chrono::seconds(15));
    //! Ends the compositor at once, as a crash would.
    void kill();

  private:
    std::filesystem::path runtimeDir;
    std::string socket;
    std::string ipc;
    int pid = -1;
    int swayPid = -1;
};
