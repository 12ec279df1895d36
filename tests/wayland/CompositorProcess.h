#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Starting and ending the processes of a test compositor, by their ids.
namespace compositor_process {

//! Starts the program (looked up in PATH) with output appended to the file; -1 when it cannot start.
int spawn(const std::vector<std::string>& argv, const std::string& output = "/dev/null");
//! Waits for the process to end; its exit code, -1 when it ended by a signal.
int wait(int pid);
//! A fresh folder of mode 0700 under /tmp.
std::filesystem::path makeRuntimeDir(const std::string& prefix);
//! Polls the condition every 50 ms; false when the limit passed first.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
//! The process running this executable (a private copy of a compositor); -1 when none.
int findByExecutable(const std::filesystem::path& executable);

}  // namespace compositor_process
