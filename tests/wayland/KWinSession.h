#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A headless kwin_wayland (virtual output, XWayland) of the test's own with a fresh runtime folder and a
// private session bus, fake input allowed to every client. It runs from a private copy of the binary:
// the installed one carries a file capability that a container may refuse to execute.
class KWinSession {
  public:
    KWinSession();
    ~KWinSession();
    KWinSession(const KWinSession&) = delete;
    KWinSession& operator=(const KWinSession&) = delete;

    //! Empty when the compositor did not come up.
    const std::string& waylandSocket() const { return socket; }
    const std::string& busAddress() const { return bus; }
    const std::string& runtimeFolder() const { return runtime; }
    //! Starts a client in the session (Wayland, XWayland and the bus set); its process id.
    int start(const std::vector<std::string>& argv);
    //! Ends the compositor at once, as a crash would.
    void kill();

  private:
    std::filesystem::path runtimeDir;
    std::string runtime;
    std::string socket;
    std::string bus;
    std::string display;
    int pid = -1;
    int kwinPid = -1;
    std::vector<int> clients;
};
