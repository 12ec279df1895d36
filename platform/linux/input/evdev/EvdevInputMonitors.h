#pragma once

#include <QPointer>
#include <QSocketNotifier>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/InputMonitors.h"
#include "platform/linux/input/InputMonitorRegistry.h"

// Global key and scroll events read straight from the kernel's input devices (/dev/input/event*), for
// sessions where no X server tells us: readable only to root and the "input" group. The folder is
// watched, so a device plugged in later (or given read access later) is opened then. Key codes are
// looked at only to tell keys from mouse buttons, and never kept.
class EvdevInputMonitors final : public InputMonitors {
  public:
    struct Capabilities {
        bool keyboard = false;
        bool wheel = false;
    };
    //! What the open device offers.
    using Probe = std::function<Capabilities(int fd)>;
    //! The kernel's answer (EVIOCGBIT): letters and space make a keyboard, a wheel axis a wheel mouse.
    static Capabilities kernelCapabilities(int fd);

    //! Opens every readable keyboard and wheel mouse in the folder, and those that appear in it later.
    explicit EvdevInputMonitors(std::filesystem::path devices, Probe probe = kernelCapabilities);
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
        std::string name;
        int fd = -1;  // -1 once unplugged
        QPointer<QSocketNotifier> notifier;
    };

    void openDevice(const std::string& name);
    void watchFolder();
    void readFolderChanges();
    void drain(Device& device);
    void unplug(Device& device);

    std::filesystem::path folder;
    Probe probe;
    int watch = -1;
    QPointer<QSocketNotifier> watchNotifier;
    std::vector<std::unique_ptr<Device>> devices;
    bool hasKeyboard = false;
    InputMonitorRegistry registry;
};
