#pragma once

#include <filesystem>
#include <vector>

// Tells whether anything changed in a set of folders since they were armed, from inotify. It has no
// wake-up of its own: its owner asks when it likes, at the cost of one read. Folders that do not exist
// yet are looked for by name each time instead.
class FolderWatch {
  public:
    FolderWatch() = default;
    FolderWatch(FolderWatch&& other) noexcept;
    FolderWatch& operator=(FolderWatch&& other) noexcept;
    ~FolderWatch();

    //! Watches these folders as they are now, and waits for the missing ones to appear. False when
    //! inotify cannot watch them all; changed() then knows nothing.
    bool arm(const std::vector<std::filesystem::path>& existing,
             const std::vector<std::filesystem::path>& missing);
    bool armed() const { return fd >= 0; }
    //! Whether a watched folder or a file in it was created, written, moved, removed or changed its
    //! attributes, or a missing folder appeared, since arm().
    bool changed();

  private:
    void close();

    int fd = -1;
    std::vector<std::filesystem::path> missing;
};
