#pragma once

#include <chrono>
#include <string>
#include <vector>

// A program run as an agent runs its hook: arguments, a text on standard input, standard output kept.
namespace HookProcess {

struct Run {
    int status = -1;  //!< the exit status, or 128 and the signal
    std::string output;
    //! Whether the program took all of the input, rather than leaving with the pipe closed on it.
    bool inputTaken = false;
    std::chrono::microseconds took{};
};

//! Runs the program; `keepInputOpen` writes the input and never closes it until the program exits.
Run run(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
        bool keepInputOpen = false);

}  // namespace HookProcess
