/*
 * Reads a settings file whole and swaps in a new text through a temporary file and a rename. Both
 * operations first resolve a link afresh, so they act on the file it names at that moment. Nothing
 * is remembered between a read and a replace except the path, and failures come back as text for
 * the user.
 */
#include "RepBreak/hooks/SettingsFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileKind.h"

namespace {

// Call it right after the failing call, before anything else can change errno.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

//! Writes all of the text to the descriptor and to the disk.
bool writeAll(int descriptor, const std::string& text) {
    std::size_t done = 0;
    // A write may take only part of the text, so the rest is sent from where it stopped; an
    // interrupted one is simply tried again.
    while (done < text.size()) {
        ssize_t count = ::write(descriptor, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return ::fsync(descriptor) == 0;
}

//! The mode a new file gets from the user's umask.
mode_t newFileMode() {
    // The mask can only be read by setting it, so it is set and put straight back. With a mask of
    // 022 the result is 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// There is a single backup, overwritten each time, so it holds the text from just before the
// latest replacement.
std::optional<std::string> copyFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        return "cannot back it up to " + to.string() + ": " + error.message();
    }
    return std::nullopt;
}

}  // namespace

SettingsFile::SettingsFile(std::filesystem::path path) : file(std::move(path)) {}

std::filesystem::path SettingsFile::target() const {
    std::error_code error;
    // A link that cannot be resolved falls through to the path as given.
    if (std::filesystem::is_symlink(file, error)) {
        std::filesystem::path resolved = std::filesystem::canonical(file, error);
        if (!error) {
            return resolved;
        }
    }
    return file;
}

std::optional<std::string> SettingsFile::read(std::string* problem) const {
    std::filesystem::path path = target();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return std::string();
    }
    // Checked before opening, because opening a named pipe for reading would wait for a writer.
    if (std::optional<std::string> kind = FileKind::otherThanRegular(path.string())) {
        *problem = "it is " + *kind + ", not a file";
        return std::nullopt;
    }
    if (std::filesystem::file_size(path, error) > largest) {
        *problem = "it is larger than " + std::to_string(largest >> 20) + " MiB";
        return std::nullopt;
    }
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        *problem = systemError("cannot read it");
        return std::nullopt;
    }
    std::string text;
    std::array<char, 65536> buffer{};
    ssize_t count = 0;
    while ((count = ::read(descriptor, buffer.data(), buffer.size())) > 0 || (count < 0 && errno == EINTR)) {
        // An interrupted read has count -1 and must append nothing, hence the floor of 0.
        text.append(buffer.data(), static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    }
    bool failed = count < 0;
    ::close(descriptor);
    if (failed) {
        *problem = systemError("cannot read it");
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> SettingsFile::replace(const std::string& text) const {
    std::filesystem::path path = target();
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        return "cannot make " + path.parent_path().string() + ": " + error.message();
    }
    struct stat old {};
    bool existed = ::stat(path.c_str(), &old) == 0;
    if (existed) {
        // A failed backup ends the replacement while the file is still untouched.
        if (std::optional<std::string> problem = copyFile(path, path.string() + backupSuffix)) {
            return problem;
        }
    }
    // In the same folder, because a rename is atomic only within one file system. mkstemp fills in
    // the X's in place.
    std::string partial = path.string() + ".repbreak-XXXXXX";
    int descriptor = ::mkstemp(partial.data());
    if (descriptor < 0) {
        return systemError("cannot write beside it");
    }
    // mkstemp creates the file for its owner alone, so the mode is set explicitly; the mask strips
    // the file type bits from the old mode.
    mode_t mode = existed ? (old.st_mode & 07777) : newFileMode();
    bool written = ::fchmod(descriptor, mode) == 0 && writeAll(descriptor, text);
    // close stands first so that it runs even when writing failed.
    written = ::close(descriptor) == 0 && written;
    if (!written || ::rename(partial.c_str(), path.c_str()) != 0) {
        std::string problem = systemError("cannot write it");
        ::unlink(partial.c_str());
        return problem;
    }
    return std::nullopt;
}
