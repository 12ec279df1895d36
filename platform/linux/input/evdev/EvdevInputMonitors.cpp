/*
 * Reads key and wheel events straight from the device nodes and passes their kinds to the
 * registered monitors. The constructor watches the folder and then opens the nodes already there;
 * later nodes arrive through readFolderChanges(), and both ways end in openDevice(). Each open
 * device has a Qt notifier that calls drain(), which decodes what is queued and delivers it
 * through the registry. Delivery therefore depends on a running Qt event loop. An unplugged device
 * stays in the list with fd -1 until the next device is opened or the object is destroyed.
 */
#include "platform/linux/input/evdev/EvdevInputMonitors.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/linux/input/evdev/EvdevEventDecoder.h"

namespace {

template <std::size_t Bits>
bool testBit(const std::array<unsigned long, Bits>& words, unsigned bit) {
    // With 64-bit words, bit 70 is bit 6 of word 1. A bit beyond the array reads as unset.
    constexpr unsigned perWord = sizeof(unsigned long) * 8;
    return bit / perWord < words.size() && (words[bit / perWord] >> (bit % perWord)) & 1UL;
}

bool isEventNode(const std::string& name) {
    return name.starts_with("event");
}

int openNode(const std::filesystem::path& path) {
    // Non-blocking, so that drain() can read until the queue is empty without stalling the event
    // loop; close-on-exec keeps child processes from inheriting the device.
    return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

EvdevInputMonitors::Capabilities EvdevInputMonitors::kernelCapabilities(int fd) {
    constexpr unsigned perWord = sizeof(unsigned long) * 8;
    // Zeroed because the kernel may fill fewer bytes than the array holds, and the rest must read
    // as unset.
    std::array<unsigned long, EV_MAX / perWord + 1> types{};
    std::array<unsigned long, KEY_MAX / perWord + 1> keys{};
    std::array<unsigned long, REL_MAX / perWord + 1> relative{};
    Capabilities result;
    if (ioctl(fd, EVIOCGBIT(0, sizeof types), types.data()) < 0) {
        return result;  // not an input device at all
    }
    if (testBit(types, EV_KEY) && ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys.data()) >= 0) {
        // Letters and space: a keyboard, not a power button or a headset's volume keys.
        result.keyboard = testBit(keys, KEY_A) && testBit(keys, KEY_Z) && testBit(keys, KEY_SPACE);
    }
    if (testBit(types, EV_REL) && ioctl(fd, EVIOCGBIT(EV_REL, sizeof relative), relative.data()) >= 0) {
        result.wheel = testBit(relative, REL_WHEEL) || testBit(relative, REL_HWHEEL);
    }
    return result;
}

bool EvdevInputMonitors::hasReadableKeyboard(const std::filesystem::path& devices) {
    std::error_code error;
    // With the error_code overloads a missing or unreadable folder ends the loop instead of
    // throwing, and the answer is false.
    for (std::filesystem::directory_iterator it(devices, error), end; !error && it != end;
         it.increment(error)) {
        if (!isEventNode(it->path().filename().string())) {
            continue;
        }
        if (int fd = openNode(it->path()); fd >= 0) {
            bool keyboard = kernelCapabilities(fd).keyboard;
            close(fd);
            if (keyboard) {
                return true;
            }
        }
    }
    return false;
}

EvdevInputMonitors::EvdevInputMonitors(std::filesystem::path devices, Probe probe)
    : folder(std::move(devices)), probe(std::move(probe)) {
    watchFolder();  // before the listing, so that nothing plugged in between is missed
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        openDevice(it->path().filename().string());
    }
}

EvdevInputMonitors::~EvdevInputMonitors() {
    for (auto& device : devices) {
        // The notifier goes before its descriptor is closed, so that Qt never watches a closed or
        // reused number.
        delete device->notifier.data();
        if (device->fd >= 0) {
            close(device->fd);
        }
    }
    delete watchNotifier.data();
    if (watch >= 0) {
        close(watch);
    }
}

std::optional<InputMonitors::Handle> EvdevInputMonitors::addGlobalMonitor(std::uint64_t mask,
                                                                          Handler handler) {
    // Without a keyboard this source says nothing about typing, so it offers no monitors at all.
    if (!isAvailable()) {
        return std::nullopt;
    }
    return registry.add(mask, std::move(handler));
}

void EvdevInputMonitors::removeMonitor(Handle handle) {
    registry.remove(handle);
}

void EvdevInputMonitors::openDevice(const std::string& name) {
    // The same name can arrive repeatedly: from both the listing and the watch, or from creation
    // followed by a permission change. An unplugged entry does not count as open, so a device that
    // returns under its old name is opened again.
    bool open = std::any_of(devices.begin(), devices.end(),
                            [&name](const auto& device) { return device->fd >= 0 && device->name == name; });
    if (!isEventNode(name) || open) {
        return;
    }
    int fd = openNode(folder / name);
    if (fd < 0) {
        return;  // not readable (yet: a change of its permissions brings it back here)
    }
    Capabilities capabilities = probe(fd);
    if (!capabilities.keyboard && !capabilities.wheel) {
        close(fd);
        return;
    }
    // Unplugged devices are cleared here because this runs from the constructor or the folder's
    // notifier, not from the device's own notifier, which unplug() must leave alive.
    for (const auto& device : devices) {
        if (device->fd < 0) {
            delete device->notifier.data();
        }
    }
    std::erase_if(devices, [](const auto& device) { return device->fd < 0; });
    hasKeyboard = hasKeyboard || capabilities.keyboard;
    auto device = std::make_unique<Device>();
    device->name = name;
    device->fd = fd;
    device->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    // The pointer stays valid when the vector grows, since the vector holds unique_ptrs. The
    // notifier is also the connection's context, so deleting it ends the connection before the
    // Device goes.
    Device* raw = device.get();
    QObject::connect(raw->notifier.data(), &QSocketNotifier::activated, raw->notifier.data(),
                     [this, raw] { drain(*raw); });
    devices.push_back(std::move(device));
}

void EvdevInputMonitors::watchFolder() {
    watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Without a watch the devices found by the listing still work; only later arrivals are missed.
    if (watch < 0) {
        return;
    }
    // A new node, a node moved in, or one whose permissions now let us read it.
    if (inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB) < 0) {
        close(watch);
        watch = -1;
        return;
    }
    watchNotifier = new QSocketNotifier(watch, QSocketNotifier::Read);
    QObject::connect(watchNotifier.data(), &QSocketNotifier::activated, watchNotifier.data(),
                     [this] { readFolderChanges(); });
}

void EvdevInputMonitors::readFolderChanges() {
    alignas(inotify_event) std::array<char, 4096> buffer{};
    while (true) {
        ssize_t got = read(watch, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* change = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // A length of 0 means the event concerns the folder itself and carries no name.
            if (change->len > 0) {
                openDevice(change->name);
            }
            // Records vary in size, as len counts the name with its padding: a 16-byte header and
            // "event5" padded to 16 bytes make a step of 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + change->len);
        }
    }
}

void EvdevInputMonitors::drain(Device& device) {
    std::array<input_event, 64> events{};
    // Checked anew each round, as a handler run by deliver() may take a while and more events may
    // have queued up.
    while (device.fd >= 0) {
        ssize_t got = read(device.fd, events.data(), sizeof events);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // End of file or ENODEV means the device is gone. Other errors, such as EAGAIN once
            // the queue is empty, just end this round and leave the device open.
            if (got == 0 || errno == ENODEV) {
                unplug(device);
            }
            return;
        }
        auto bytes =
            std::string_view(reinterpret_cast<const char*>(events.data()), static_cast<std::size_t>(got));
        for (std::uint64_t kind : EvdevEventDecoder::decode(bytes)) {
            registry.deliver(kind);
        }
    }
}

void EvdevInputMonitors::unplug(Device& device) {
    // Inside the device's own notifier: it goes with the next device opened, or at the end.
    device.notifier->setEnabled(false);
    close(device.fd);
    // Marks the entry as dead for drain(), openDevice() and the destructor, which must not close
    // the descriptor a second time.
    device.fd = -1;
}
