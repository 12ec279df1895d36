#pragma once

#include <filesystem>
#include <optional>
#include <string>

// An agent's settings file, read whole and replaced whole: a backup beside it first, then the new text
// into a temporary file in the same folder, flushed to disk and renamed over it with the old file's
// mode, so that the agent never reads half a file and a crash leaves the old one. A link is followed:
// the file it names is the one replaced.
class SettingsFile {
  public:
    //! Larger than any settings file; a bound on what is read.
    static constexpr std::uintmax_t largest = 8 << 20;
    static constexpr const char* backupSuffix = ".repbreak-backup";

    explicit SettingsFile(std::filesystem::path path);

    std::filesystem::path path() const { return file; }
    //! The file's text; empty when there is no file; none (with the reason) when it cannot be read or is
    //! not a regular file.
    std::optional<std::string> read(std::string* problem) const;
    //! Writes the text in place of the file, making its folder when needed; the reason when that failed.
    std::optional<std::string> replace(const std::string& text) const;

  private:
    std::filesystem::path target() const;

    std::filesystem::path file;
};
