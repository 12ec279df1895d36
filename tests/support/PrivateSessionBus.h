#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A dbus-daemon of the test's own, with a session configuration whose only service directory is the
// one given, listening on a socket in a temporary directory of its own. start() points
// DBUS_SESSION_BUS_ADDRESS at it; the destructor stops it. Limits, when given, are more elements of the
// configuration (such as <limit name="max_match_rules_per_connection">4</limit>).
class PrivateSessionBus {
  public:
    explicit PrivateSessionBus(QString serviceDirectory, QString limits = {});
    ~PrivateSessionBus();

    //! False (with the reason in error()) when dbus-daemon cannot be started.
    bool start();
    //! A new daemon on the same socket. The environment is left alone: like a running application's, it
    //! still names the address the old daemon printed, with that daemon's GUID.
    bool restart();
    void stop();
    QString address() const { return busAddress; }
    QString error() const { return failure; }

    //! Writes a service file that activates the executable under the name.
    static bool writeServiceFile(const QString& directory, const QString& name, const QString& executable);

  private:
    bool launchDaemon();

    QString serviceDirectory;
    QString limits;
    QTemporaryDir directory;  // the configuration and the socket
    std::unique_ptr<QProcess> daemon;
    QString busAddress;
    QString failure;
};
