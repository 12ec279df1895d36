#pragma once

#include <string>
#include <sys/types.h>

// A private X server on a free display, for as long as the object lives. display() is empty when the
// server could not be started; tests then fail, they do not skip.
class XvfbServer {
  public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return name; }

  private:
    pid_t pid = -1;
    std::string name;
};
