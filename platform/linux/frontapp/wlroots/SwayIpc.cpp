#include "platform/linux/frontapp/wlroots/SwayIpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>

namespace {

constexpr char magic[] = "i3-ipc";
constexpr std::size_t magicSize = sizeof magic - 1;
constexpr std::size_t headerSize = magicSize + 8;
constexpr std::uint32_t subscribeType = 2;
constexpr std::uint32_t getTreeType = 4;
constexpr std::uint32_t windowEvent = 0x80000003;
// No reply of a desktop comes near this; a larger length means the stream is garbled.
constexpr std::uint32_t largestPayload = 64U << 20;

std::string text(const QJsonValue& value) {
    return value.isString() ? value.toString().toStdString() : std::string();
}

}  // namespace

SwayIpc::SwayIpc(const std::string& socketPath) {
    if (socketPath.empty()) {
        return;
    }
    QObject::connect(&socket, &QLocalSocket::readyRead, &socket, [this] { receive(); });
    QObject::connect(&socket, &QLocalSocket::disconnected, &socket, [this] { focusedWindow.reset(); });
    socket.connectToServer(QString::fromStdString(socketPath));
    if (!socket.waitForConnected(1000)) {
        return;
    }
    send(subscribeType, R"(["window"])");
    send(getTreeType, {});
}

void SwayIpc::send(std::uint32_t type, const QByteArray& payload) {
    QByteArray message(magic, magicSize);
    auto length = static_cast<std::uint32_t>(payload.size());
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&type), 4);
    message.append(payload);
    socket.write(message);
    socket.flush();
}

void SwayIpc::receive() {
    buffer.append(socket.readAll());
    while (static_cast<std::size_t>(buffer.size()) >= headerSize) {
        if (std::memcmp(buffer.constData(), magic, magicSize) != 0) {
            socket.abort();
            buffer.clear();
            return;
        }
        std::uint32_t length = 0;
        std::uint32_t type = 0;
        std::memcpy(&length, buffer.constData() + magicSize, 4);
        std::memcpy(&type, buffer.constData() + magicSize + 4, 4);
        if (length > largestPayload) {
            socket.abort();
            buffer.clear();
            return;
        }
        if (static_cast<std::size_t>(buffer.size()) < headerSize + length) {
            return;
        }
        QByteArray payload = buffer.mid(static_cast<qsizetype>(headerSize), length);
        buffer.remove(0, static_cast<qsizetype>(headerSize + length));
        handle(type, payload);
    }
}

void SwayIpc::handle(std::uint32_t type, const QByteArray& payload) {
    QJsonObject object = QJsonDocument::fromJson(payload).object();
    if (type == getTreeType) {
        focusedWindow.reset();
        findFocused(object);
    } else if (type == windowEvent) {
        QString change = object.value("change").toString();
        QJsonObject container = object.value("container").toObject();
        if (change == "focus") {
            take(container);
        } else if (change == "close" && container.value("id").toDouble() == focusedId) {
            focusedWindow.reset();
            focusedId = -1;
        } else if (container.value("id").toDouble() == focusedId) {
            take(container);  // a new title or class of the focused window
        }
    }
}

bool SwayIpc::findFocused(const QJsonObject& node) {
    if (node.value("focused").toBool() && node.contains("pid")) {
        take(node);
        return true;
    }
    for (const char* key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(key).toArray()) {
            if (findFocused(child.toObject())) {
                return true;
            }
        }
    }
    return false;
}

void SwayIpc::take(const QJsonObject& container) {
    QJsonObject properties = container.value("window_properties").toObject();
    focusedId = container.value("id").toDouble();
    focusedWindow =
        Window{text(container.value("app_id")), text(properties.value("class")),
               text(properties.value("instance")), static_cast<long>(container.value("pid").toDouble())};
}
