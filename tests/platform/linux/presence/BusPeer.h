#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <functional>
#include <memory>

// A second client of a private bus that plays a service: it owns the name, answers calls at the path and
// below it with the reply function, and emits signals there.
class BusPeer final : public QDBusVirtualObject {
  public:
    using Answer = std::function<QList<QVariant>(const QDBusMessage& call)>;

    BusPeer(const QString& address, const QString& connectionName, const QString& path, Answer answer)
        : bus(QDBusConnection::connectToBus(address, connectionName)), path(path), answer(std::move(answer)) {
        bus.registerVirtualObject(path, this, QDBusConnection::SubPath);
    }
    ~BusPeer() override {
        bus.unregisterObject(path);
        QDBusConnection::disconnectFromBus(bus.name());
    }

    bool own(const QString& service) { return bus.registerService(service); }
    void emitSignal(const QString& from, const QString& interface, const QString& name,
                    const QList<QVariant>& arguments) {
        QDBusMessage message = QDBusMessage::createSignal(from, interface, name);
        message.setArguments(arguments);
        bus.send(message);
    }
    bool isConnected() const { return bus.isConnected(); }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage) {
            return false;
        }
        connection.send(message.createReply(answer(message)));
        return true;
    }

  private:
    QDBusConnection bus;
    QString path;
    Answer answer;
};
