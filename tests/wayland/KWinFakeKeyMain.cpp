// Types one key into the KWin session on $WAYLAND_DISPLAY through fake input; for the end-to-end script.
#include <cstdio>
#include <cstdlib>
#include <linux/input-event-codes.h>
#include <string>

#include "tests/wayland/KWinFakeKeyboard.h"

int main(int argc, char** argv) {
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    KWinFakeKeyboard keyboard(socket != nullptr ? socket : "");
    unsigned key = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : KEY_A;
    if (!keyboard.isReady() || !keyboard.type(key)) {
        std::fprintf(stderr, "KWin offers no fake input here\n");
        return 1;
    }
    return 0;
}
