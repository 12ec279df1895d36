/*
 * Passes each slot call straight to a std::function given at construction, so the code handling
 * the events need not be a QObject.
 */
#pragma once

#include <QObject>
#include <QString>
#include <functional>

// Slots for the notification server's signals, forwarding to functions.
class NotificationSignalRelay final : public QObject {
    Q_OBJECT
  public:
    NotificationSignalRelay(std::function<void(uint, const QString&)> onAction,
                            std::function<void(uint)> onClosed)
        : onAction(std::move(onAction)), onClosed(std::move(onClosed)) {}

  public slots:
    void actionInvoked(uint id, const QString& key) { onAction(id, key); }
    // The second argument is dropped: onClosed learns which id closed and nothing more.
    void notificationClosed(uint id, uint) { onClosed(id); }

  private:
    std::function<void(uint, const QString&)> onAction;
    std::function<void(uint)> onClosed;
};
