#pragma once

#include <string>
#include <sys/types.h>

#include "tests/support/XvfbServer.h"

// A private X server that openbox manages, for the tests of real windows: DISPLAY and Qt's platform point
// at it, so it is made before the QApplication. error() says what could not be started; the test then
// fails, it does not skip.
class OpenboxDesktop {
  public:
    OpenboxDesktop();
    ~OpenboxDesktop();
    OpenboxDesktop(const OpenboxDesktop&) = delete;
    OpenboxDesktop& operator=(const OpenboxDesktop&) = delete;

    //! Empty once openbox manages the screen.
    const std::string& error() const { return problem; }

  private:
    XvfbServer server;
    pid_t openbox = -1;
    std::string problem;
};
