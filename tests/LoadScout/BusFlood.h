#pragma once

#include <QString>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

// Clients that each send their Hello and a whole queue of calls in one write and hang up a moment later,
// as a client that quits with calls outstanding does: raw sockets on the bus address, the messages
// marshalled by GDBus, nothing read back.
class BusFlood {
  public:
    struct Calls {
        QString destination;
        QString path;
        QString interface;
        QString method;
        std::size_t count;
    };

    //! For the unix-socket bus at the address.
    explicit BusFlood(QString busAddress) : busAddress(std::move(busAddress)) {}

    //! The connections at once, each on a thread of its own: connects, writes its Hello and the calls in a
    //! single write, and hangs up after the linger. Returns once all are gone; false when one failed.
    bool run(std::size_t connections, const Calls& calls, std::chrono::milliseconds linger);
    //! Why the last run failed.
    std::string error() const;

  private:
    void runOne(const QByteArray& burst, std::chrono::milliseconds linger);
    void fail(std::string why);

    QString busAddress;
    mutable std::mutex lock;
    std::string failure;
};
