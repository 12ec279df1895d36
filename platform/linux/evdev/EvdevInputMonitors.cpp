/*
 * Turns events of the kernel's input devices into key and scroll deliveries. forEachDevice opens
 * the event nodes of a folder, capabilitiesOf asks each what it can send, and a visitor decides
 * whether to keep it. The constructor keeps keyboards and wheels, each with a QSocketNotifier that
 * calls drain when there is something to read; drain passes the events to the registry, which
 * holds the handlers from addGlobalMonitor. The notifiers need a running Qt event loop in the
 * thread that constructs the object.
 */
#include "platform/linux/evdev/EvdevInputMonitors.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

struct Capabilities {
    bool keyboard = false;
    bool wheel = false;
};

// The kernel fills an array of unsigned long, lowest bit first. With 64-bit words, bit 70 is bit 6
// of word 1. A bit beyond the array reads as not set.
template <std::size_t Bits>
bool testBit(const std::array<unsigned long, Bits>& words, unsigned bit) {
    constexpr unsigned perWord = sizeof(unsigned long) * 8;
    return bit / perWord < words.size() && (words[bit / perWord] >> (bit % perWord)) & 1UL;
}

Capabilities capabilitiesOf(int fd) {
    constexpr unsigned perWord = sizeof(unsigned long) * 8;
    // The division plus one leaves room for the highest code: KEY_MAX is 767, so 767 / 64 + 1
    // gives 12 words.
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

// The visitor returns true to take over the descriptor, which it must then close itself; on false
// it is closed here. A folder that can't be read gives no visits, and a node that can't be opened
// is skipped.
template <typename Visit>
void forEachDevice(const std::filesystem::path& folder, Visit visit) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->path().filename().string().starts_with("event")) {
            continue;
        }
        // drain reads until nothing is left, so without O_NONBLOCK its last read would block the
        // thread.
        int fd = open(it->path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        Capabilities capabilities = capabilitiesOf(fd);
        if (!visit(fd, capabilities)) {
            close(fd);
        }
    }
}

}  // namespace

bool EvdevInputMonitors::hasReadableKeyboard(const std::filesystem::path& devices) {
    bool found = false;
    forEachDevice(devices, [&found](int, Capabilities capabilities) {
        found = found || capabilities.keyboard;
        return false;
    });
    return found;
}

EvdevInputMonitors::EvdevInputMonitors(const std::filesystem::path& folder) {
    forEachDevice(folder, [this](int fd, Capabilities capabilities) {
        // A wheel mouse is kept even when no keyboard was found, but isAvailable depends on
        // hasKeyboard alone.
        if (!capabilities.keyboard && !capabilities.wheel) {
            return false;
        }
        hasKeyboard = hasKeyboard || capabilities.keyboard;
        auto device = std::make_unique<Device>();
        device->fd = fd;
        device->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        // The raw pointer stays valid when the vector grows, because the vector moves only the
        // unique_ptrs and not the devices.
        Device* raw = device.get();
        QObject::connect(raw->notifier.data(), &QSocketNotifier::activated, raw->notifier.data(),
                         [this, raw] { drain(*raw); });
        devices.push_back(std::move(device));
        return true;
    });
}

EvdevInputMonitors::~EvdevInputMonitors() {
    for (auto& device : devices) {
        // The notifier goes before its descriptor is closed, so that it never watches a closed or
        // reused number.
        delete device->notifier.data();
        close(device->fd);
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

void EvdevInputMonitors::drain(Device& device) {
    std::array<input_event, 64> events{};
    while (true) {
        ssize_t got = read(device.fd, events.data(), sizeof events);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // An unplugged device would keep waking its notifier, so it is switched off; the
            // descriptor stays open until the destructor. Other errors, such as EAGAIN once the
            // queue is empty, just end this round.
            if (got == 0 || errno == ENODEV) {
                device.notifier->setEnabled(false);  // unplugged
            }
            return;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof(input_event); ++i) {
            const input_event& event = events[i];
            // Codes from BTN_MISC up, where the button range starts, are dropped. High-resolution
            // wheel events match neither branch, so a notch is not delivered a second time through
            // them.
            if (event.type == EV_KEY && event.code < BTN_MISC) {
                // 1 is a press, 2 the auto-repeat of a held key, 0 the release.
                registry.deliver(event.value == 0 ? EventMask::keyUp : EventMask::keyDown);
            } else if (event.type == EV_REL && (event.code == REL_WHEEL || event.code == REL_HWHEEL) &&
                       event.value != 0) {
                registry.deliver(EventMask::scrollWheel);
            }
        }
    }
}
