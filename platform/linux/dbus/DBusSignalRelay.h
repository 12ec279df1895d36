#pragma once

#include <QObject>
#include <functional>

// A slot for QtDBus's string-based signal connections, forwarding to a function.
class DBusSignalRelay final : public QObject {
    Q_OBJECT
  public:
    explicit DBusSignalRelay(std::function<void()> action) : action(std::move(action)) {}

  public slots:
    void relay();

  private:
    std::function<void()> action;
};
