#pragma once

#include <optional>
#include <string>

// What kind of file a path names, found without opening it: opening a FIFO waits for a writer, and a
// device may do anything. Stores that keep their data in a file refuse anything but a regular one.
namespace FileKind {

//! "a FIFO", "a character device", "a block device", "a socket" or "a folder" when the path (after
//! links) names one of these; none for a regular file or a path that names nothing one can see.
std::optional<std::string> otherThanRegular(const std::string& path);

}  // namespace FileKind
