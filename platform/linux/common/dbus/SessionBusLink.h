#pragma once

#include <QDBusConnection>
#include <QString>

// A named connection to the session bus that is made again once its bus has gone. Qt's process-wide
// QDBusConnection::sessionBus() stays disconnected for good after the bus daemon restarts. Main thread.
class SessionBusLink {
  public:
    //! `address` empty: the session bus as DBUS_SESSION_BUS_ADDRESS names it when connecting.
    explicit SessionBusLink(QString name, QString address = QString());
    ~SessionBusLink();
    SessionBusLink(const SessionBusLink&) = delete;
    SessionBusLink& operator=(const SessionBusLink&) = delete;

    //! The connection, a new one when the previous one lost its bus (and again disconnected if the bus
    //! is still not there, so calls on it fail as calls to a missing bus do).
    QDBusConnection connection();

  private:
    void connect();

    QString baseName;
    QString address;
    QString currentName;
    int connections = 0;
    QDBusConnection bus;
};
