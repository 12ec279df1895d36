#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <cstdint>

#include "platform/linux/input/idle/IdleInputMonitors.h"

// Tells the idle input monitors when Mutter counts the user idle and when input comes back: an idle watch
// of IdleInputMonitors::idleTimeout, and a user-active watch, which fires once and is armed again at each
// idleness. Mutter counts all input, pointer motion included.
class MutterIdleMonitor final : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* service = "org.gnome.Mutter.IdleMonitor";

    MutterIdleMonitor(QDBusConnection bus, IdleInputMonitors& monitors);
    ~MutterIdleMonitor() override;

    bool isWatching() const { return idleWatch != 0; }

  private slots:
    void fired(uint id);

  private:
    std::uint32_t addWatch(const char* method, const QList<QVariant>& arguments);
    void armUserActive();

    QDBusConnection bus;
    IdleInputMonitors& monitors;
    QDBusServiceWatcher watcher;
    std::uint32_t idleWatch = 0;
    std::uint32_t activeWatch = 0;
};
