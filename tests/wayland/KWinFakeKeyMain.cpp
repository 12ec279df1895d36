// Types keys (evdev codes, KEY_A when none is given) into the KWin session on $WAYLAND_DISPLAY through
// fake input, one after another, or with "click X Y" clicks there, or with "hover X Y MS" keeps the pointer
// there for MS milliseconds; for the end-to-end script.
#include <cstdio>
#include <cstdlib>
#include <linux/input-event-codes.h>
#include <string>

#include "tests/wayland/KWinFakeKeyboard.h"

int main(int argc, char** argv) {
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    KWinFakeKeyboard keyboard(socket != nullptr ? socket : "");
    if (!keyboard.isReady()) {
        std::fprintf(stderr, "KWin offers no fake input here\n");
        return 1;
    }
    if (argc == 1) {
        return keyboard.type(KEY_A) ? 0 : 1;
    }
    if (argc == 5 && std::string(argv[1]) == "hover") {
        return keyboard.hover(std::atof(argv[2]), std::atof(argv[3]),
                              std::chrono::milliseconds(std::atoi(argv[4])))
                   ? 0
                   : 1;
    }
    if (argc == 4 && std::string(argv[1]) == "click") {
        return keyboard.click(std::atof(argv[2]), std::atof(argv[3])) ? 0 : 1;
    }
    for (int i = 1; i < argc; ++i) {
        if (!keyboard.type(static_cast<unsigned>(std::atoi(argv[i])))) {
            return 1;
        }
    }
    return 0;
}
