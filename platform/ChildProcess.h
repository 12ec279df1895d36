#pragma once

#include <optional>
#include <string>
#include <vector>

// Runs a program to its end and hands back what it printed and how it ended. Standard error goes to the
// null device; standard output is always read to its end, so a chatty child never blocks.
class ChildProcess {
  public:
    struct Launch {
        std::string executable;
        std::vector<std::string> arguments;  // without argv[0], which is the executable
        //! "NAME=value" entries, exactly these; none means the caller's own environment.
        std::optional<std::vector<std::string>> environment;
    };
    struct Exit {
        //! The exit code when the child exited normally, -1 when a signal ended it.
        int status = -1;
        std::string output;
    };

    virtual ~ChildProcess() = default;
    //! Blocks until the child has ended and been reaped; none when it could not be started.
    virtual std::optional<Exit> run(const Launch& launch) = 0;
};
