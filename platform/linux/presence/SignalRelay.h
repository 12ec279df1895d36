#pragma once

#include <QDBusMessage>
#include <QObject>
#include <functional>

// A slot for a bus signal, forwarding the whole message to a function.
class SignalRelay final : public QObject {
    Q_OBJECT
  public:
    explicit SignalRelay(std::function<void(const QDBusMessage&)> onSignal) : onSignal(std::move(onSignal)) {}

  public Q_SLOTS:
    void received(const QDBusMessage& message) { onSignal(message); }

  private:
    std::function<void(const QDBusMessage&)> onSignal;
};
