#pragma once

#include <filesystem>
#include <optional>
#include <string>

class QDBusConnection;

// Our GNOME Shell extension in the user's extension folder and in org.gnome.shell's enabled-extensions, in
// the form the running Shell loads: the imports.* script up to 44, the ES module from 45 on. GNOME Shell
// loads an extension installed while it runs only at the next login.
class GnomeShellExtension {
  public:
    static constexpr const char* uuid = "front-window@repbreak.dev";

    //! dataHome: the user's data folder ($XDG_DATA_HOME, by default ~/.local/share); shellMajor: the
    //! running Shell's major version.
    GnomeShellExtension(std::filesystem::path dataHome, int shellMajor);
    //! The major version in org.gnome.Shell's ShellVersion ("45.2" is 45); none when the Shell does not say.
    static std::optional<int> runningShellMajor(const QDBusConnection& bus);
    //! The resource folder of the form for that Shell: 43 (the imports.* script) or 45 (the ES module).
    static int flavourFor(int shellMajor) { return shellMajor >= 45 ? 45 : 43; }

    //! The folder holds this version of our files.
    bool isInstalled() const;
    bool isEnabled() const;
    //! Writes the files; true on success.
    bool install() const;
    //! Adds the extension to enabled-extensions, keeping the others; true on success.
    bool enable() const;
    std::filesystem::path folder() const;

  private:
    std::filesystem::path dataHome;
    int flavour;
};
