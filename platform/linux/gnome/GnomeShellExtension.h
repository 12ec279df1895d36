#pragma once

#include <filesystem>
#include <string>

// Our GNOME Shell extension in the user's extension folder and in org.gnome.shell's enabled-extensions.
// GNOME Shell loads an extension installed while it runs only at the next login.
class GnomeShellExtension {
  public:
    static constexpr const char* uuid = "front-window@repbreak.dev";

    //! dataHome: the user's data folder ($XDG_DATA_HOME, by default ~/.local/share).
    explicit GnomeShellExtension(std::filesystem::path dataHome);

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
};
