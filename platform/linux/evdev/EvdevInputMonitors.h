#pragma once

#include <QPointer>
#include <QSocketNotifier>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/InputMonitors.h"
#include "platform/linux/input/InputMonitorRegistry.h"

// Global key and scroll events read straight from the kernel's input devices (/dev/input/event*), for
// sessions where no X server tells us: readable only to root and the "input" group. Devices plugged in
// later are not seen. Key codes are looked at only to tell keys from mouse buttons, and never kept.
class EvdevInputMonitors final : public InputMonitors {
  public:
    //! Opens every readable keyboard and wheel mouse in the folder.
    explicit EvdevInputMonitors(const std::filesystem::path& devices);
    ~EvdevInputMonitors() override;
    EvdevInputMonitors(const EvdevInputMonitors&) = delete;
    EvdevInputMonitors& operator=(const EvdevInputMonitors&) = delete;

    //! True when some device in the folder is a keyboard this process may read.
    static bool hasReadableKeyboard(const std::filesystem::path& devices);

    bool isAvailable() const { return hasKeyboard; }
    std::optional<Handle> addGlobalMonitor(std::uint64_t mask, Handler handler) override;
    void removeMonitor(Handle handle) override;

  private:
    struct Device {
        int fd = -1;
        QPointer<QSocketNotifier> notifier;
    };

    void drain(Device& device);

    std::vector<std::unique_ptr<Device>> devices;
    bool hasKeyboard = false;
    InputMonitorRegistry registry;
};
