/*
 * Checks how key presses and wheel turns are read from Linux input device nodes, first the
 * decoding of raw bytes and then the handling of devices that come and go. The decoder tests build
 * input_event structs from short records and compare the kinds of event that come out. The
 * hot-plug tests put named pipes into a temporary folder, write the same bytes into them and count
 * the callbacks while the Qt event loop runs. A device must exist under its event name before its
 * keys can count, and a pipe is held open for writing as long as it is plugged in.
 */
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/linux/input/evdev/EvdevEventDecoder.h"
#include "platform/linux/input/evdev/EvdevInputMonitors.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/TempDir.h"

namespace {

// The three fields of an input_event that decide its meaning. The tests leave out the time, which
// bytesOf fills in with one fixed value.
struct Record {
    unsigned short type;
    unsigned short code;
    int value;
};

// The bytes a device node gives for the records: whole input_event structs, stamped as the kernel does.
std::string bytesOf(const std::vector<Record>& records) {
    std::string bytes;
    for (const Record& record : records) {
        input_event event{};
        event.time = {1766000000, 250000};
        event.type = record.type;
        event.code = record.code;
        event.value = record.value;
        bytes.append(reinterpret_cast<const char*>(&event), sizeof event);
    }
    return bytes;
}

// Records and the kinds they must decode to, in order. An empty list means that nothing in them
// counts as input.
struct DecodeCase {
    const char* what;
    std::vector<Record> records;
    std::vector<std::uint64_t> kinds;
};

TEST(EvdevEventDecoder, TellsKeysAndWheelTurnsFromEverythingElse) {
    // For a key the value 1 is a press, 2 a repeat and 0 a release, and a repeat counts as keyDown
    // too. A mouse button also has the type EV_KEY, so the code must be looked at as well. A wheel
    // notch comes with a high-resolution twin, -1 and -120, and must count once.
    const std::vector<DecodeCase> cases = {
        {"a key pressed, with its scan code and sync",
         {{EV_MSC, MSC_SCAN, 0x70004}, {EV_KEY, KEY_A, 1}, {EV_SYN, SYN_REPORT, 0}},
         {EventMask::keyDown}},
        {"a held key repeating, then released",
         {{EV_KEY, KEY_A, 2}, {EV_SYN, SYN_REPORT, 0}, {EV_KEY, KEY_A, 0}, {EV_SYN, SYN_REPORT, 0}},
         {EventMask::keyDown, EventMask::keyUp}},
        {"a mouse button is no key", {{EV_KEY, BTN_LEFT, 1}, {EV_KEY, BTN_LEFT, 0}}, {}},
        {"one wheel notch with its high-resolution twin",
         {{EV_REL, REL_WHEEL, -1}, {EV_REL, REL_WHEEL_HI_RES, -120}, {EV_SYN, SYN_REPORT, 0}},
         {EventMask::scrollWheel}},
        {"a sideways notch", {{EV_REL, REL_HWHEEL, 1}}, {EventMask::scrollWheel}},
        {"pointer motion", {{EV_REL, REL_X, 5}, {EV_REL, REL_Y, -3}, {EV_SYN, SYN_REPORT, 0}}, {}},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(EvdevEventDecoder::decode(bytesOf(c.records)), c.kinds) << c.what;
    }
}

TEST(EvdevEventDecoder, IgnoresATrailingPartOfAnEvent) {
    std::string bytes = bytesOf({{EV_KEY, KEY_A, 1}, {EV_KEY, KEY_A, 0}});
    // Two events less one byte leave one whole event, the press. The incomplete release must be
    // dropped and not read past the end.
    bytes.resize(bytes.size() - 1);
    EXPECT_EQ(EvdevEventDecoder::decode(bytes), std::vector<std::uint64_t>{EventMask::keyDown});
}

// A named pipe stands in for a device node: the test writes what a keyboard would.
EvdevInputMonitors::Capabilities pipesAreKeyboards(int fd) {
    struct stat status {};
    // If fstat fails, the descriptor counts as no keyboard.
    bool pipe = fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
    return {pipe, false};
}

// A device for as long as it is plugged in: it makes the pipe and owns the descriptor. It cannot
// be copied, since two owners would close the same descriptor.
class PluggedPipe {
  public:
    PluggedPipe(const std::filesystem::path& path) {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        // Opening a pipe for writing alone, without blocking, fails on Linux while nobody reads
        // it. Opening it for both directions works at once.
        fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);  // a writer before the reader comes
        EXPECT_GE(fd, 0);
    }
    ~PluggedPipe() { unplug(); }
    PluggedPipe(const PluggedPipe&) = delete;
    PluggedPipe& operator=(const PluggedPipe&) = delete;

    void type() {
        std::string bytes = bytesOf({{EV_KEY, KEY_A, 1}, {EV_SYN, SYN_REPORT, 0}});
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Closes the descriptor once, however often it is called, and leaves the pipe's file in the
    // folder for the test to remove.
    void unplug() {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }

  private:
    int fd = -1;
};

class EvdevHotPlug : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        // This pipe is there before the monitors are made, so it is the keyboard found at the
        // start.
        present = std::make_unique<PluggedPipe>(folder.path / "event0");
        monitors = std::make_unique<EvdevInputMonitors>(folder.path, pipesAreKeyboards);
        ASSERT_TRUE(monitors->isAvailable());
        ASSERT_TRUE(monitors->addGlobalMonitor(EventMask::keyDown, [this] { ++keys; }));
    }
    // The count is the total since SetUp, so a test with a second key waits for 2.
    bool seesKeys(int count) {
        return runEventsUntil([&] { return keys >= count; }, std::chrono::seconds(5));
    }

    TempDir folder;
    std::unique_ptr<PluggedPipe> present;
    std::unique_ptr<EvdevInputMonitors> monitors;
    int keys = 0;
};

TEST_F(EvdevHotPlug, AKeyboardPluggedInLaterIsRead) {
    present->type();
    ASSERT_TRUE(seesKeys(1));
    PluggedPipe later(folder.path / "event7");
    later.type();
    EXPECT_TRUE(seesKeys(2)) << "the keyboard plugged in after the start was not read";
}

TEST_F(EvdevHotPlug, AKeyboardPluggedOutAndInAgainIsReadAgain) {
    // The order is that of a real replug: the descriptor closes, the node goes, the event loop
    // gets 100 ms to take notice, and only then does a new pipe appear under the same name.
    present.reset();
    std::filesystem::remove(folder.path / "event0");
    runEventsFor(std::chrono::milliseconds(100));
    PluggedPipe again(folder.path / "event0");
    again.type();
    EXPECT_TRUE(seesKeys(1));
}

TEST_F(EvdevHotPlug, OtherFilesInTheFolderAreLeftAlone) {
    folder.write("mouse0", "");
    folder.write("by-id/usb-keyboard", "");
    // This is a pipe, which pipesAreKeyboards would accept, so only its name can keep it from
    // being read.
    PluggedPipe notEvent(folder.path / "js0");
    notEvent.type();
    // That nothing happens cannot be waited for, so the loop gets a fixed time in which a key
    // would have arrived.
    runEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(keys, 0);
}

}  // namespace
