/*
 * Loads a D-Bus daemon by speaking its wire protocol over raw sockets. run marshals one byte
 * burst, then starts a thread per connection that finds the socket, authenticates, writes the
 * burst, lingers and closes. The threads share the burst read-only and report through fail, whose
 * text sits behind the mutex; run joins them all before it reads the result.
 */
#include "tests/LoadScout/BusFlood.h"

#include <QStringList>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

// GDBus names a struct member after Qt's signals keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

// The socket named by the first unix: entry of a bus address; an abstract one keeps its leading NUL.
bool socketAddressOf(const QString& busAddress, sockaddr_un& address, socklen_t& length) {
    address = {};
    address.sun_family = AF_UNIX;
    for (const QString& entry : busAddress.split(u';')) {
        if (!entry.startsWith(QStringLiteral("unix:"))) {
            continue;
        }
        // Values are percent-decoded only after the splits, so an escaped comma or semicolon stays
        // inside its path.
        for (const QString& pair : entry.mid(5).split(u',')) {
            bool abstract = pair.startsWith(QStringLiteral("abstract="));
            if (!abstract && !pair.startsWith(QStringLiteral("path="))) {
                continue;
            }
            QByteArray path = QByteArray::fromPercentEncoding(pair.section(u'=', 1).toUtf8());
            std::size_t offset = abstract ? 1 : 0;
            // One byte stays free, for a path's terminating NUL.
            if (path.size() + offset >= sizeof(address.sun_path)) {
                return false;
            }
            std::memcpy(address.sun_path + offset, path.constData(), static_cast<std::size_t>(path.size()));
            // An abstract name is delimited by the length alone, so a trailing NUL would become
            // part of it; a path counts its terminator. With sun_path at offset 2, "/tmp/x" gives
            // 2 + 1 + 6 = 9 as abstract and 2 + 6 + 1 = 9 as path.
            length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                            static_cast<std::size_t>(path.size()) + (abstract ? 0 : 1));
            return true;
        }
    }
    return false;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // A stream socket may take only part of the data, so the loop goes on from the first
        // unwritten byte.
        ssize_t written = ::write(fd, data, size);
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The SASL EXTERNAL exchange that every bus client starts with.
bool authenticate(int fd) {
    // EXTERNAL wants the decimal uid's ASCII characters in hex: 1000 becomes 31303030.
    QByteArray uid = QByteArray::number(::getuid()).toHex();
    // The protocol requires one NUL byte ahead of the first command.
    QByteArray request = QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n";
    if (!writeAll(fd, request.constData(), static_cast<std::size_t>(request.size()))) {
        return false;
    }
    QByteArray line;
    char byte = 0;
    // Stops at the line's end, or when the bus closes the connection or the read fails.
    while (!line.endsWith("\r\n") && ::read(fd, &byte, 1) == 1) {
        line.append(byte);
    }
    return line.startsWith("OK ") && writeAll(fd, "BEGIN\r\n", 7);
}

void appendMessage(QByteArray& out, GDBusMessage* message, std::uint32_t serial) {
    // The serial is part of the marshalled bytes, so it must be set before the blob is made.
    g_dbus_message_set_serial(message, serial);
    gsize size = 0;
    guchar* blob = g_dbus_message_to_blob(message, &size, G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
    out.append(reinterpret_cast<const char*>(blob), static_cast<qsizetype>(size));
    g_free(blob);
}

}  // namespace

bool BusFlood::run(std::size_t connections, const Calls& calls, std::chrono::milliseconds linger) {
    QByteArray burst;
    GDBusMessage* hello = g_dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus", "Hello");
    appendMessage(burst, hello, 1);
    g_object_unref(hello);
    GDBusMessage* call = g_dbus_message_new_method_call(
        calls.destination.toUtf8().constData(), calls.path.toUtf8().constData(),
        calls.interface.toUtf8().constData(), calls.method.toUtf8().constData());
    for (std::size_t each = 0; each < calls.count; ++each) {
        // One message object is marshalled again under each new serial. Hello has 1, so three
        // calls get 2, 3 and 4, unique within a connection.
        appendMessage(burst, call, static_cast<std::uint32_t>(each + 2));
    }
    g_object_unref(call);
    {
        // The scope releases the lock before the threads start, as fail and error take it too.
        std::lock_guard<std::mutex> guard(lock);
        failure.clear();
    }
    std::vector<std::thread> threads;
    for (std::size_t each = 0; each < connections; ++each) {
        threads.emplace_back([this, &burst, linger] { runOne(burst, linger); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return error().empty();
}

std::string BusFlood::error() const {
    std::lock_guard<std::mutex> guard(lock);
    return failure;
}

void BusFlood::fail(std::string why) {
    std::lock_guard<std::mutex> guard(lock);
    // Only the first failure is kept when several connections fail.
    if (failure.empty()) {
        failure = std::move(why);
    }
}

void BusFlood::runOne(const QByteArray& burst, std::chrono::milliseconds linger) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!socketAddressOf(busAddress, address, length)) {
        fail("no unix socket in the bus address " + busAddress.toStdString());
        return;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The tests run in order and stop at the first failure, so connect never sees a negative
    // descriptor.
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        !authenticate(fd)) {
        fail("cannot connect and authenticate to " + busAddress.toStdString() + ": " + std::strerror(errno));
    } else if (!writeAll(fd, burst.constData(), static_cast<std::size_t>(burst.size()))) {
        fail(std::string("a write failed: ") + std::strerror(errno));
    } else {
        // Holds the connection open so the bus can take in the burst before the hang-up.
        std::this_thread::sleep_for(linger);
    }
    if (fd >= 0) {
        ::close(fd);
    }
}
