/*
 * Checks how a start-at-login entry is quoted, written and removed, using a real folder under the
 * system's temporary directory. One test gives paths to the static quoting function alone. The
 * other takes a single entry through off, on, off and off again, and compares the written file as
 * a whole.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "RepBreak/shell/AutostartEntry.h"

namespace {

std::string read(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AutostartEntry, ExecQuotesAnyPathAsTheDesktopEntryFormatAsks) {
    struct Case {
        std::string path;
        std::string exec;
    };
    // Two layers of escaping add up: a backslash goes before a dollar sign, backquote, quote or
    // backslash, then each backslash is doubled. One backslash in the path therefore comes out as
    // four.
    const Case cases[] = {
        {"/usr/bin/repbreak", R"("/usr/bin/repbreak")"},
        {"/home/a b/bin/repbreak", R"("/home/a b/bin/repbreak")"},
        {"/opt/$HOME/`x`/\"q\"", R"("/opt/\\$HOME/\\`x\\`/\\"q\\"")"},
        {"/opt/back\\slash", R"("/opt/back\\\\slash")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AutostartEntry::execArgument(c.path), c.exec) << c.path;
    }
}

TEST(AutostartEntry, TheSwitchWritesAndRemovesTheEntry) {
    std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("autostart-test-" + std::to_string(::getpid()));
    // A folder left over from an earlier process with the same id could make the entry look
    // enabled at the start.
    std::filesystem::remove_all(config);
    AutostartEntry entry(config, "dev.repbreak.RepBreak", "/prefix dir/bin/repbreak");
    EXPECT_EQ(entry.path(), config / "autostart" / "dev.repbreak.RepBreak.desktop");
    EXPECT_FALSE(entry.isEnabled());

    EXPECT_EQ(entry.setEnabled(true), std::nullopt);
    EXPECT_TRUE(entry.isEnabled());
    // The quotes enclose the program path with its space, while the option stays outside them as a
    // separate argument.
    EXPECT_EQ(
        read(entry.path()),
        "[Desktop Entry]\nType=Application\nName=Rep-Break\n"
        "Comment=Micro-workouts while your AI tool is generating\n"
        "Exec=\"/prefix dir/bin/repbreak\" --condensed-log\nIcon=dev.repbreak.RepBreak\nTerminal=false\n"
        "X-GNOME-Autostart-enabled=true\n");

    EXPECT_EQ(entry.setEnabled(false), std::nullopt);
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_EQ(entry.setEnabled(false), std::nullopt) << "switching off twice is no error";

    // A config folder that cannot be made: the error comes back and nothing is enabled.
    std::ofstream(config / "file") << "x";
    // A regular file stands where the folder should be, so no directory can be made beneath it.
    AutostartEntry blocked(config / "file", "dev.repbreak.RepBreak", "/bin/repbreak");
    EXPECT_NE(blocked.setEnabled(true), std::nullopt);
    EXPECT_FALSE(blocked.isEnabled());
    std::filesystem::remove_all(config);
}

}  // namespace
