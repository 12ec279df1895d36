#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A dbus-daemon of the test's own, with a session configuration whose only service directory is the
// one given, listening on the socket path given. start() points DBUS_SESSION_BUS_ADDRESS at it; the
// destructor stops it. libdbus reads the session address once per process, so every bus a test process
// starts must listen on the same path.
class PrivateSessionBus {
  public:
    PrivateSessionBus(QString serviceDirectory, QString socketPath);
    ~PrivateSessionBus();

    //! False (with the reason in error()) when dbus-daemon cannot be started.
    bool start();
    void stop();
    QString address() const { return busAddress; }
    QString error() const { return failure; }

    //! Writes a service file that activates the executable under the name.
    static bool writeServiceFile(const QString& directory, const QString& name, const QString& executable);

  private:
    QString serviceDirectory;
    QString socketPath;
    QTemporaryDir configDirectory;
    std::unique_ptr<QProcess> daemon;
    QString busAddress;
    QString failure;
};
