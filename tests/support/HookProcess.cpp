/*
 * Starts a program with pipes on its standard input and output, feeds it the input, collects its
 * output until the pipe closes, then reaps it and reports status and time. The steps run strictly
 * in that order in the calling thread. A failed pipe or spawn gives a Run that keeps its default
 * status of -1.
 */
#include "tests/support/HookProcess.h"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

HookProcess::Run HookProcess::run(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::string& input, bool keepInputOpen) {
    std::array<int, 2> in{};
    std::array<int, 2> out{};
    // Close-on-exec keeps the pipe ends themselves out of the child; the copies made by dup2 on 0
    // and 1 do survive. If the child inherited in[1], it would hold its own input open and never
    // see the end of it.
    if (::pipe2(in.data(), O_CLOEXEC) != 0 || ::pipe2(out.data(), O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        // argv points into the strings of `words`, so `words` must not change or go away before
        // the spawn.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // A hook that leaves before reading all of its input must not end us.
    std::signal(SIGPIPE, SIG_IGN);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    Run result;
    if (spawned == 0) {
        std::size_t written = 0;
        while (written < input.size()) {
            ssize_t count = ::write(in[1], input.data() + written, input.size() - written);
            // A pipe may take only part of the data, hence the loop. When the reader has gone, the
            // write fails instead of raising SIGPIPE, and inputTaken stays false.
            if (count <= 0) {
                break;
            }
            written += static_cast<std::size_t>(count);
        }
        result.inputTaken = written == input.size();
        if (!keepInputOpen) {
            ::close(in[1]);
        }
        std::array<char, 4096> buffer{};
        // Ends when the last write end of the pipe is closed, which is why the parent has closed
        // its own out[1] above.
        for (ssize_t count = 0; (count = ::read(out[0], buffer.data(), buffer.size())) > 0;) {
            result.output.append(buffer.data(), static_cast<std::size_t>(count));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        // A program killed by SIGKILL (9) gives 137, as a shell would report it.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Closes in[1] in just the cases the branch above did not, so the descriptor is closed once on
    // each path.
    if (keepInputOpen || spawned != 0) {
        ::close(in[1]);
    }
    ::close(out[0]);
    return result;
}
