// The settings file on a real file system: a regular file is read and written; a FIFO or a device in its
// place is refused with one line, never opened (a FIFO's read would wait for ever).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/linux/settings/QtSettings.h"
#include "platform/testing/RecordingConsole.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// XDG_CONFIG_HOME in a fresh folder, for the test's life.
struct ConfigHome {
    // Has to be made before the QtSettings under test, so that the settings file it looks for is
    // file().
    ConfigHome() {
        ::setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
        fs::create_directories(dir.path / "RepBreak");
    }
    ~ConfigHome() { ::unsetenv("XDG_CONFIG_HOME"); }
    fs::path file() const { return dir.path / "RepBreak/RepBreak.ini"; }
    std::string refusal(const std::string& kind) const {
        return refusedAs("is " + kind + ", not a regular file");
    }
    // The whole console line, compared for equality, so a change to the wording in QtSettings must
    // be made here too.
    std::string refusedAs(const std::string& reason) const {
        return "\u26A0\uFE0F [Rep-Break] Settings file " + file().string() + " " + reason +
               ": not read or written";
    }
    TempDir dir;
};

// Looks at the type without opening the file, so it cannot block on the FIFO.
bool isFifo(const fs::path& path) {
    return fs::status(path).type() == fs::file_type::fifo;
}

TEST(QtSettings, ARegularFileIsReadAndWritten) {
    ConfigHome home;
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the settings are read.
    std::ofstream(home.file()) << "[General]\nworkoutDuration=45\nterminalApps=Konsole, My Term\n";
    RecordingConsole console;
    QtSettings settings("RepBreak", console);
    EXPECT_EQ(settings.location(), home.file().string());
    EXPECT_EQ(settings.value("workoutDuration"), "45");
    // A value with a comma must come back as one string, not cut at the comma.
    EXPECT_EQ(settings.value("terminalApps"), "Konsole, My Term");
    settings.setValue("snoozeUntil", "1797602709");
    EXPECT_TRUE(settings.isWritable());
    EXPECT_EQ(QtSettings("RepBreak", console).value("snoozeUntil"), "1797602709");
    EXPECT_EQ(console.take(), Lines{});
}

TEST(QtSettings, AFifoOrADeviceIsRefusedWithOneLineAndLeftAsItIs) {
    struct Case {
        std::string kind;
        std::function<void(const fs::path&)> make;
        fs::file_type type;
    };
    const Case cases[] = {
        {"a FIFO", [](const fs::path& file) { ::mkfifo(file.c_str(), 0600); }, fs::file_type::fifo},
        // /dev/zero would give a read that never ends.
        {"a character device", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
         fs::file_type::character},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case, as the FIFO of the first would stand in the way of the
        // second's link.
        ConfigHome home;
        c.make(home.file());
        RecordingConsole console;
        QtSettings settings("RepBreak", console);
        EXPECT_EQ(settings.value("workoutDuration"), std::nullopt) << c.kind;
        EXPECT_FALSE(settings.isWritable()) << c.kind;
        // A refused file still leaves the settings usable in memory: the value reads back while
        // isWritable() stays false.
        settings.setValue("workoutDuration", "60.0");
        EXPECT_EQ(settings.value("workoutDuration"), "60.0") << c.kind;  // until the process ends
        // One line in all, though the settings were opened, read twice and written once.
        EXPECT_EQ(console.take(), Lines{home.refusal(c.kind)}) << c.kind;
        // status() follows the link, so a link replaced by a regular file would show here.
        EXPECT_EQ(fs::status(home.file()).type(), c.type) << c.kind;
    }
}

TEST(QtSettings, AFileLargerThanSettingsEverAreIsRefusedWithOneLine) {
    ConfigHome home;
    std::string names;
    // Adds 9 bytes a turn and stops at the first length over 1048576: 116509 turns, 1048581 bytes.
    while (names.size() <= (1 << 20)) {
        names += "Konsole, ";
    }
    std::ofstream(home.file()) << "[General]\nworkoutDuration=45\nterminalApps=" << names << "XTerm\n";
    auto size = fs::file_size(home.file());
    RecordingConsole console;
    QtSettings settings("RepBreak", console);
    // This key stands well before the limit, yet it is not read either: the file is refused whole,
    // not cut short.
    EXPECT_EQ(settings.value("workoutDuration"), std::nullopt);
    EXPECT_EQ(settings.value("terminalApps"), std::nullopt);
    settings.setValue("workoutDuration", "60.0");
    EXPECT_FALSE(settings.isWritable());
    EXPECT_EQ(console.take(), Lines{home.refusedAs("is larger than 1 MiB, far more than settings take")});
    EXPECT_EQ(fs::file_size(home.file()), size);
}

TEST(QtSettings, AFileReplacedByAFifoWhileRunningIsNotWrittenThrough) {
    ConfigHome home;
    std::ofstream(home.file()) << "[General]\nworkoutDuration=45\n";
    RecordingConsole console;
    QtSettings settings("RepBreak", console);
    // The file was regular when the settings were opened, so a check at that time alone would miss
    // the swap. Opening a FIFO for writing with no reader would normally block.
    fs::remove(home.file());
    ::mkfifo(home.file().c_str(), 0600);
    // Two writes, but one refusal line is expected. The new value replaces the 45 read earlier, in
    // memory only.
    settings.setValue("workoutDuration", "60.0");
    settings.setValue("snoozeUntil", "");
    EXPECT_FALSE(settings.isWritable());
    EXPECT_EQ(settings.value("workoutDuration"), "60.0");
    EXPECT_EQ(console.take(), Lines{home.refusal("a FIFO")});
    EXPECT_TRUE(isFifo(home.file()));
}

}  // namespace
