#pragma once

#include <QDBusVirtualObject>
#include <QStringList>
#include <mutex>

// org.kde.StatusNotifierWatcher with a host already there, as when a panel runs: it keeps the bus names
// items register with. Qt reads it with blocking calls, so it answers from a thread other than the item's.
class StatusNotifierWatcher final : public QDBusVirtualObject {
  public:
    //! The names given in RegisterStatusNotifierItem, in order.
    QStringList registeredItems() const;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

  private:
    mutable std::mutex guard;
    QStringList items;
};
