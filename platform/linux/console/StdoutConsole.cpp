#include "platform/linux/console/StdoutConsole.h"

#include <cerrno>
#include <string>
#include <unistd.h>

void StdoutConsole::print(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    // One call carries the whole line; loop only for the rare short write to a pipe that is full.
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}
