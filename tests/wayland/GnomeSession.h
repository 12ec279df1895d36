#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A headless GNOME Shell (virtual monitor, XWayland) of the test's own: a fresh home and runtime folder,
// private session and system buses that outlive the shell (so it can be started again, as at a new
// login), settings in a key file, keys typed through Mutter's RemoteDesktop.
class GnomeSession {
  public:
    GnomeSession();
    ~GnomeSession();
    GnomeSession(const GnomeSession&) = delete;
    GnomeSession& operator=(const GnomeSession&) = delete;

    //! Starts the shell and leaves its overview; false when it did not come up.
    bool startShell();
    //! Ends the shell at once, as a crash would.
    void kill();
    const std::string& busAddress() const { return sessionBus; }
    const std::string& waylandSocket() const { return socket; }
    const std::filesystem::path& home() const { return homeDir; }
    //! Starts a client in the session; its process id.
    int start(const std::vector<std::string>& argv);
    //! Presses and releases a key (a Linux key code) through a RemoteDesktop session.
    bool type(unsigned keyCode);

  private:
    int startBus(const std::string& name);

    std::filesystem::path homeDir;
    std::string sessionBus;
    std::string systemBus;
    std::string socket;
    std::string display;
    std::string remoteSession;
    std::vector<int> buses;
    std::vector<int> clients;
    int shell = -1;
};
