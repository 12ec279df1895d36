/*
 * Writes a bus configuration into a temporary directory, runs dbus-daemon on it as a child process
 * and reads the bus address from its output. start() and restart() share launchDaemon(); only
 * start() exports the address to the environment. The directory lives as long as the object, so
 * each launch uses the same socket path. On failure the reason is kept in `failure`.
 */
#include "tests/support/PrivateSessionBus.h"

#include <QFile>
#include <signal.h>
#include <sys/prctl.h>

PrivateSessionBus::PrivateSessionBus(QString serviceDirectory, QString limits)
    : serviceDirectory(std::move(serviceDirectory)), limits(std::move(limits)) {}

PrivateSessionBus::~PrivateSessionBus() {
    stop();
}

bool PrivateSessionBus::start() {
    if (!launchDaemon()) {
        return false;
    }
    // Reached only after a successful launch, so a failed start leaves the variable as it was.
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toUtf8());
    return true;
}

bool PrivateSessionBus::restart() {
    // The old daemon has to be gone first, as the new one listens on the same path.
    stop();
    return launchDaemon();
}

bool PrivateSessionBus::launchDaemon() {
    if (!directory.isValid()) {
        failure = "no temporary directory: " + directory.errorString();
        return false;
    }
    QString configPath = directory.filePath("session.conf");
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) {
        failure = "cannot write " + configPath;
        return false;
    }
    config.write(
        QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <servicedir>%2</servicedir>
  <limit name="max_replies_per_connection">50000</limit>
  %3
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
            .arg(directory.filePath("bus"), serviceDirectory, limits)
            .toUtf8());
    // Closing flushes the buffered text, so the daemon finds the whole configuration when it
    // starts.
    config.close();

    daemon = std::make_unique<QProcess>();
    // Standard error goes straight to the test's own, while standard output stays readable here
    // for the address.
    daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Gone with the test process, however that ends; the bus then ends the services it started.
    daemon->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With --nofork the daemon stays the process QProcess started, so terminate() and the
    // parent-death signal reach it. --print-address=1 writes the address to standard output.
    daemon->start("dbus-daemon",
                  {"--nofork", "--nopidfile", "--config-file=" + configPath, "--print-address=1"});
    if (!daemon->waitForStarted(5000)) {
        failure = "dbus-daemon did not start: " + daemon->errorString();
        return false;
    }
    // Output may arrive in pieces, so this waits for a complete line; the 5 s apply to each wait,
    // not to the whole loop.
    while (!daemon->canReadLine()) {
        if (!daemon->waitForReadyRead(5000)) {
            failure = "dbus-daemon printed no address";
            return false;
        }
    }
    busAddress = QString::fromUtf8(daemon->readLine()).trimmed();
    return true;
}

void PrivateSessionBus::stop() {
    // Does nothing when no daemon runs, so the destructor can follow an explicit stop().
    if (daemon && daemon->state() != QProcess::NotRunning) {
        daemon->terminate();
        daemon->waitForFinished(5000);
    }
    // If the daemon outlasted the 5 s, destroying the QProcess kills it.
    daemon.reset();
}

bool PrivateSessionBus::writeServiceFile(const QString& directory, const QString& name,
                                         const QString& executable) {
    // The name serves both as the file's base name and as the bus name: org.example.A gives
    // org.example.A.service with Name=org.example.A.
    QFile file(directory + "/" + name + ".service");
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(name, executable).toUtf8());
    return true;
}
