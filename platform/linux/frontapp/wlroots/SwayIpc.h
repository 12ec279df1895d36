#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <cstdint>
#include <optional>
#include <string>

// The focused window as sway's IPC tells it (its socket in $SWAYSOCK): the app id of a Wayland window,
// or the class and instance of an XWayland one, which the foreign-toplevel protocol leaves empty.
class SwayIpc {
  public:
    struct Window {
        std::string appId;
        std::string className;
        std::string instance;
        long pid = 0;
    };

    //! Connects, asks for the tree and subscribes to window events; quiet when there is no socket.
    explicit SwayIpc(const std::string& socketPath);
    const std::optional<Window>& focused() const { return focusedWindow; }

  private:
    void send(std::uint32_t type, const QByteArray& payload);
    void receive();
    void handle(std::uint32_t type, const QByteArray& payload);
    bool findFocused(const class QJsonObject& node);
    void take(const class QJsonObject& container);

    QLocalSocket socket;
    QByteArray buffer;
    std::optional<Window> focusedWindow;
    double focusedId = -1;
};
