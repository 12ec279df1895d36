/*
 * Follows desktop entry files on their way to the names shown for windows. DesktopEntry parses one
 * file's text, MessagesLocale lists the translation keys to try, and DesktopEntryIndex scans the
 * applications folders and looks names up by window instance and class. The index tests write real
 * files into temporary folders and collect the messages about skipped files in a RecordingConsole.
 * An index answers from its last scan, so a test that changes files calls refreshIfChanged before
 * it looks up again. The text made for log lines is checked here too.
 */
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/linux/common/xdg/DesktopEntry.h"
#include "platform/linux/common/xdg/DesktopEntryIndex.h"
#include "platform/linux/common/xdg/MessagesLocale.h"
#include "platform/linux/common/xdg/SafeText.h"
#include "platform/testing/RecordingConsole.h"
#include "tests/support/TempDir.h"

using namespace std::string_literals;

// The Name before the group and the Hidden=true of the action group must not leak into the entry.
// Blanks around keys and values are trimmed, a carriage return after the group header does no
// harm, \s becomes a space, and the first of two equal keys wins.
TEST(DesktopEntry, ReadsTheKeysOfItsOwnGroupOnly) {
    auto entry = DesktopEntry::parse(
        "Name=Before any group\n"
        "# a comment\n"
        "[Desktop Entry]\r\n"
        "Type = Application\n"
        "  Name=Visual\\sStudio Code  \n"
        "Name=Second Name\n"
        "Name[de]=Editor\n"
        "StartupWMClass=Code\n"
        "NoDisplay=true\n"
        "[Desktop Action new-window]\n"
        "Name=New Window\n"
        "Hidden=true\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->type, "Application");
    EXPECT_EQ(entry->name, "Visual Studio Code");
    EXPECT_EQ(entry->localizedNames.at("de"), "Editor");
    EXPECT_EQ(entry->startupWMClass, "Code");
    EXPECT_TRUE(entry->noDisplay);
    EXPECT_FALSE(entry->hidden);
}

TEST(DesktopEntry, LeavesOutNamesThatAreNotOneShortLineOfUtf8InItsOwnOrder) {
    // The limit is inclusive: the ja name has exactly this length and stays, the ko name is one
    // longer and goes.
    const std::string longest(DesktopEntry::longestName, 'x');
    // A bad value costs only its own key. C3 28 is a lead byte without its continuation, the \n
    // escape stands for a line break, and ED A0 80 encodes a surrogate, which UTF-8 forbids; the
    // four bytes of the es name are well formed and stay. The ru literal is split after \x85
    // because the c of "control" would be read as another hex digit.
    auto entry = DesktopEntry::parse(
        "[Desktop Entry]\n"
        "Name=Caf\xC3\xA9\n"
        "Name[de]=Bad \xC3\x28 bytes\n"
        "Name[fr]=Over\\nlong\n"
        "Name[es]=\xF0\x9F\x92\xBB\n"
        "Name[it]=\xED\xA0\x80\n"
        "Name[]=empty locale\n"
        "Name[he]=\xE2\x80\xAElanimreT\n"       // U+202E right-to-left override
        "Name[ar]=Terminal\xE2\x81\xA6x\n"      // U+2066 left-to-right isolate
        "Name[fa]=\xE2\x80\x8FTerminal\n"       // U+200F right-to-left mark
        "Name[ur]=Terminal\xD8\x9C\n"           // U+061C Arabic letter mark
        "Name[pt]=Two\xE2\x80\xA8lines\n"       // U+2028 line separator
        "Name[pl]=Two\xE2\x80\xA9paragraphs\n"  // U+2029 paragraph separator
        "Name[ru]=C1\xC2\x85"
        "control\n"  // U+0085 next line
        "Name[ja]=" +
        longest +
        "\n"
        "Name[ko]=" +
        longest + "y\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Caf\xC3\xA9");
    EXPECT_EQ(entry->localizedNames,
              (std::map<std::string, std::string, std::less<>>{{"es", "\xF0\x9F\x92\xBB"}, {"ja", longest}}));
}

TEST(DesktopEntry, WithoutItsGroupThereIsNoEntry) {
    EXPECT_FALSE(DesktopEntry::parse(""));
    EXPECT_FALSE(DesktopEntry::parse("Name=Loose\n[Other Group]\nName=Other\n"));
    // The s suffix keeps the full length; as a plain C string the text would end at its first zero
    // byte. The group header also lacks its closing bracket.
    EXPECT_FALSE(DesktopEntry::parse("\0\0\xFF[Desktop Entry"s));
    // The last line needs no line break, and an entry without a Name is still an entry: it just
    // has no name to offer, translated or not.
    auto hidden = DesktopEntry::parse("[Desktop Entry]\nHidden=true");
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->hidden);
    EXPECT_FALSE(hidden->name);
    EXPECT_FALSE(hidden->localizedName(MessagesLocale::parse("de_DE")));
}

// The encoding is dropped, and the keys run from the most to the least exact: with country and
// modifier, with country, with modifier, language alone. C, POSIX and an empty text give no keys,
// which leaves the untranslated Name.
TEST(MessagesLocale, OffersTheDesktopEntryKeysBestFirst) {
    struct Case {
        const char* text;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"de_DE.UTF-8@euro", {"de_DE@euro", "de_DE", "de@euro", "de"}},
        {"de_DE.UTF-8", {"de_DE", "de"}},
        {"sr@latin", {"sr@latin", "sr"}},
        {"fr", {"fr"}},
        {"C", {}},
        {"C.UTF-8", {}},
        {"POSIX", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessagesLocale::parse(c.text).candidates(), c.keys) << c.text;
    }
    // The first argument that is neither null nor empty decides alone: here null gives way to
    // fr_FR.UTF-8, and de_DE.UTF-8 is not added as a second choice.
    EXPECT_EQ(MessagesLocale::fromEnvironment(nullptr, "fr_FR.UTF-8", "de_DE.UTF-8").candidates(),
              (std::vector<std::string>{"fr_FR", "fr"}));
    EXPECT_EQ(MessagesLocale::fromEnvironment("it_IT", "fr_FR", "de_DE").candidates().front(), "it_IT");
    EXPECT_EQ(MessagesLocale::fromEnvironment("", "", "de_DE.UTF-8").candidates().front(), "de_DE");
}

TEST(DesktopEntryIndex, FindsTheXdgFoldersHomeFirst) {
    using Dirs = std::vector<std::filesystem::path>;
    // The arguments are the data home, the colon-separated data folders and the user's home; the
    // first two fall back to the XDG defaults when they are null.
    EXPECT_EQ(DesktopEntryIndex::applicationDirs(nullptr, nullptr, "/home/u"),
              (Dirs{"/home/u/.local/share/applications", "/usr/local/share/applications",
                    "/usr/share/applications"}));
    // Relative and empty parts of the list are left out, so "/a:relative:/b:" gives /a and /b. A
    // data home that is set replaces /home/u/.local/share.
    EXPECT_EQ(DesktopEntryIndex::applicationDirs("/data", "/a:relative:/b:", "/home/u"),
              (Dirs{"/data/applications", "/a/applications", "/b/applications"}));
    // Empty counts as not set, and without a home directory only the system folders remain.
    EXPECT_EQ(DesktopEntryIndex::applicationDirs("", "", nullptr),
              (Dirs{"/usr/local/share/applications", "/usr/share/applications"}));
}

namespace {

// The head of a normal application entry with the given lines after it. Entries that are meant to
// be hidden or of another type are written out in full instead.
std::string entry(const std::string& lines) {
    return "[Desktop Entry]\nType=Application\nExec=true\n" + lines;
}

// A home and a system folder whose entries compete on purpose, so that each rule of precedence has
// a case in which the wrong order would give another name.
struct Installed {
    Installed() {
        home.write("applications/firefox.desktop", entry("Name=Firefox (Home)\n"));
        // Hides the system's xterm entry as well: a file at home stands in for the one with the
        // same id, even if all it says is Hidden.
        home.write("applications/xterm.desktop", "[Desktop Entry]\nHidden=true\n");
        system.write("applications/org.gnome.Terminal.desktop",
                     entry("Name=Terminal\nName[de]=Terminal\nStartupWMClass=Gnome-terminal\n"));
        system.write("applications/code.desktop", entry("Name=Visual Studio Code\nStartupWMClass=Code\n"));
        system.write("applications/kitty.desktop", entry("Name=kitty\n"));
        system.write("applications/Alacritty.desktop", entry("Name=Alacritty\nStartupWMClass=Alacritty\n"));
        system.write("applications/fedora-eclipse.desktop", entry("Name=Eclipse\n"));
        system.write("applications/kde4/konsole.desktop", entry("Name=Konsole\n"));
        system.write("applications/firefox.desktop", entry("Name=Firefox\n"));
        system.write("applications/xterm.desktop", entry("Name=XTerm\n"));
        // This entry is not an application and the next one has no name, so neither may answer a
        // lookup.
        system.write("applications/link.desktop", "[Desktop Entry]\nType=Link\nName=A Link\n");
        system.write("applications/nameless.desktop", entry(""));
        // This entry and by-class both fit the window both-instance / Both, which shows that the
        // instance is tried before the class.
        system.write("applications/by-instance.desktop",
                     entry("Name=By Instance\nStartupWMClass=both-instance\n"));
        system.write("applications/by-class.desktop", entry("Name=By Class\nStartupWMClass=Both\n"));
        system.write("applications/debian-uxterm.desktop", entry("Name=UXTerm\nStartupWMClass=UXTerm\n"));
        system.write("applications/org.kde.Dolphin.desktop", entry("Name=Dolphin\n"));
        // Two classes that differ only in case, so a lookup that ignored case from the start would
        // mix them up.
        system.write("applications/upper.desktop", entry("Name=Upper\nStartupWMClass=Mixed\n"));
        system.write("applications/lower.desktop", entry("Name=Lower\nStartupWMClass=mixed\n"));
        // There is no key for de_AT, so that locale has to fall back: with @euro it reaches
        // de@euro and gives "Editor Euro", without it de and "Bearbeiter".
        system.write("applications/Editor.desktop", entry("Name=Editor\n"
                                                          "Name[de]=Bearbeiter\n"
                                                          "Name[de_DE]=Editor DE\n"
                                                          "Name[de@euro]=Editor Euro\n"
                                                          "Name[de_DE@euro]=Editor DE Euro\n"
                                                          "Name[fr]=\xC3\x89"
                                                          "diteur\n"));
    }
    // Builds a new index on each call, since the locale is given at construction. The home folder
    // is passed first, which gives it precedence.
    DesktopEntryIndex index(const char* locale) const {
        return DesktopEntryIndex({home.path / "applications", system.path / "applications"},
                                 MessagesLocale::parse(locale), console);
    }
    // Mutable so that the const index() can hand it out for writing. An index also writes to it at
    // later scans, so it must outlive the index.
    mutable RecordingConsole console;
    TempDir home;
    TempDir system;
};

}  // namespace

TEST(DesktopEntryIndex, MatchesWindowClassesAsGnomeShellDoes) {
    Installed installed;
    struct Case {
        const char* instance;
        const char* wmClass;
        const char* locale;
        std::optional<std::string> name;
    };
    // The first row is found through StartupWMClass, as the id org.gnome.Terminal resembles
    // neither of its names. kitty has no StartupWMClass and is found by its id. An id joins
    // sub-folder and file name with "-", so kde4/konsole.desktop becomes kde4-konsole. A locale
    // without a matching key, such as ja_JP, gets the plain Name.
    const Case cases[] = {
        {"gnome-terminal-server", "Gnome-terminal", "C", "Terminal"},
        {"gnome-terminal-server", "Gnome-terminal", "de_DE.UTF-8", "Terminal"},
        {"code", "Code", "C", "Visual Studio Code"},
        {"kitty", "kitty", "C", "kitty"},
        {"Alacritty", "Alacritty", "C", "Alacritty"},
        {"eclipse", "Fedora Eclipse", "C", "Eclipse"},  // lower-cased, spaces as "-"
        {"kde4-konsole", "konsole", "C", "Konsole"},    // ids of entries in sub-folders
        {"both-instance", "Both", "C", "By Instance"},  // StartupWMClass of the instance first
        {"other", "Both", "C", "By Class"},
        {"uxterm", "uxterm", "C", "UXTerm"},                     // KWin lower-cases XWayland classes
        {"org.kde.dolphin", "org.kde.dolphin", "C", "Dolphin"},  // desktop ids ignoring case too
        {"Mixed", "Mixed", "C", "Upper"},                        // the exact StartupWMClass first
        {"mixed", "mixed", "C", "Lower"},
        {"Navigator", "firefox", "C", "Firefox (Home)"},  // the home folder wins
        {"xterm", "XTerm", "C", std::nullopt},            // hidden in the home folder
        {"link", "Link", "C", std::nullopt},
        {"nameless", "Nameless", "C", std::nullopt},
        {"unknown", "Unknown", "C", std::nullopt},
        {"", "", "C", std::nullopt},
        {"editor", "Editor", "de_DE.UTF-8@euro", "Editor DE Euro"},
        {"editor", "Editor", "de_DE.UTF-8", "Editor DE"},
        {"editor", "Editor", "de_AT.UTF-8@euro", "Editor Euro"},
        {"editor", "Editor", "de_AT.UTF-8", "Bearbeiter"},
        {"editor", "Editor", "fr_CA.UTF-8",
         "\xC3\x89"
         "diteur"},
        {"editor", "Editor", "ja_JP.UTF-8", "Editor"},
        {"editor", "Editor", "C.UTF-8", "Editor"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(installed.index(c.locale).nameFor(c.instance, c.wmClass), c.name)
            << c.instance << " / " << c.wmClass << " under " << c.locale;
    }
    // namesFor gives the translation and the plain Name together, where nameFor picks one.
    auto editor = installed.index("de_AT.UTF-8").namesFor("editor", "Editor");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->localized, "Bearbeiter");
    EXPECT_EQ(editor->untranslated, "Editor");
    // Hidden, nameless and link entries are left out without a word; messages are for files that
    // cannot be read.
    EXPECT_EQ(installed.console.entries(), std::vector<std::string>{});
}

TEST(DesktopEntryIndex, SkipsFilesThatCannotBeReadWithOneLineEach) {
    TempDir data;
    auto dir = data.path / "applications";
    data.write("applications/good.desktop", entry("Name=Good\n"));
    // Its name sorts after those of the bad files, so finding it shows that they did not end the
    // scan.
    data.write("applications/zz-last.desktop", entry("Name=Last\n"));
    namespace fs = std::filesystem;
    // /proc/self/mem reports a regular file of size 0, and reading it at offset 0 fails with EIO, the
    // way a file on a broken network or FUSE mount does.
    fs::create_symlink("/proc/self/mem", dir / "failing.desktop");
    // A link to nothing and, on the next line, a link to itself: opening them fails with two
    // different errors.
    fs::create_symlink(dir / "uninstalled.desktop", dir / "vanished.desktop");
    fs::create_symlink(dir / "loop.desktop", dir / "loop.desktop");
    // A plain open of a FIFO for reading waits for a writer, so an index that tried it would hang
    // here.
    ASSERT_EQ(mkfifo((dir / "fifo.desktop").c_str(), 0600), 0);
    // A folder may end in .desktop too. It is searched like any other, and its entry gets the id
    // folder.desktop-inner.
    fs::create_directories(dir / "folder.desktop");
    data.write("applications/folder.desktop/inner.desktop", entry("Name=Inner\n"));
    // 1 << 20 is 1048576 filler bytes, exactly 1 MiB, so the lines before them push the file over
    // the limit.
    data.write("applications/huge.desktop", entry("Name=Huge\n" + std::string(1 << 20, '#')));
    RecordingConsole console;
    DesktopEntryIndex index({dir}, MessagesLocale::parse("C"), console);
    // Good, Last and Inner; the five bad files do not count.
    EXPECT_EQ(index.size(), 3u);
    EXPECT_EQ(index.nameFor("good", "Good"), "Good");
    EXPECT_EQ(index.nameFor("zz-last", "x"), "Last");
    EXPECT_EQ(index.nameFor("folder.desktop-inner", "x"), "Inner");
    const std::string skipped = "\u26A0\uFE0F [Rep-Break] Skipped desktop entry " + dir.string();
    // The messages come in the order of the file names, not in the order in which the files were
    // made above.
    EXPECT_EQ(console.take(), (std::vector<std::string>{
                                  skipped + "/failing.desktop: Input/output error",
                                  skipped + "/fifo.desktop: not a regular file",
                                  skipped + "/huge.desktop: larger than 1 MiB",
                                  skipped + "/loop.desktop: Too many levels of symbolic links",
                                  skipped + "/vanished.desktop: No such file or directory",
                              }));
    data.write("applications/new.desktop", entry("Name=New\n"));
    EXPECT_TRUE(index.refreshIfChanged());  // a rescan mid-run says so again, once each
    EXPECT_EQ(console.take().size(), 5u);
    EXPECT_EQ(index.nameFor("new", "x"), "New");
}

TEST(SafeText, LogTextIsOneLineOfWellFormedUtf8InItsOwnOrder) {
    EXPECT_EQ(SafeText::forLog("caf\xC3\xA9 \xF0\x9F\x92\xBB"), "caf\xC3\xA9 \xF0\x9F\x92\xBB");
    // One "?" stands for each character or stray byte replaced. The line break, the escape
    // character and C3 give one each; the 28 after C3 is a valid "(" and stays. U+202E and U+2028
    // take three bytes each but still give a single "?".
    EXPECT_EQ(SafeText::forLog("a\nb\x1B[31m\xC3\x28\xE2\x80\xAE\xE2\x80\xA8z"), "a?b?[31m?(??z");
    // The ellipsis comes on top of the limit, and a text that just fits, as on the next line, gets
    // none.
    EXPECT_EQ(SafeText::forLog("abcdef", 4), "abcd…");
    EXPECT_EQ(SafeText::forLog("abcd", 4), "abcd");
}

TEST(DesktopEntryIndex, ScansAgainOnlyWhenAFolderOrAnEntryChanged) {
    TempDir home;
    std::filesystem::path dir = home.path / "applications";
    RecordingConsole console;
    DesktopEntryIndex index({dir}, MessagesLocale::parse("C"), console);
    // A folder that does not exist is no error: the index is empty, and it must still notice when
    // the folder appears.
    EXPECT_EQ(index.size(), 0u);
    EXPECT_FALSE(index.refreshIfChanged());
    home.write("applications/ghostty.desktop", entry("Name=Ghostty\nStartupWMClass=com.mitchellh.ghostty\n"));
    EXPECT_TRUE(index.refreshIfChanged());  // the folder appeared
    EXPECT_EQ(index.nameFor("ghostty", "com.mitchellh.ghostty"), "Ghostty");
    // A refresh has to remember the state it scanned, or each later call would scan again.
    EXPECT_FALSE(index.refreshIfChanged());
    // The change lies one level down, so watching the top folder's entries alone would not be
    // enough for what follows.
    home.write("applications/sub/warp.desktop", entry("Name=Warp\n"));
    EXPECT_TRUE(index.refreshIfChanged());
    EXPECT_EQ(index.nameFor("sub-warp", "x"), "Warp");
    std::filesystem::remove(dir / "ghostty.desktop");
    EXPECT_TRUE(index.refreshIfChanged());
    // A removed entry must not go on answering from the earlier scan.
    EXPECT_EQ(index.nameFor("ghostty", "com.mitchellh.ghostty"), std::nullopt);
    // Rewritten in place, which leaves the folder's time as it was.
    home.write("applications/sub/warp.desktop", entry("Name=Warp Terminal\n"));
    // The new text is also longer, so the file differs in size even if both writes fall within one
    // tick of the file clock.
    EXPECT_TRUE(index.refreshIfChanged());
    EXPECT_EQ(index.nameFor("sub-warp", "x"), "Warp Terminal");
    EXPECT_FALSE(index.refreshIfChanged());
    std::filesystem::remove_all(dir);
    // Losing the whole folder counts as a change and empties the index, which stays usable for the
    // folder's return.
    EXPECT_TRUE(index.refreshIfChanged());
    EXPECT_EQ(index.size(), 0u);
    home.write("applications/ghostty.desktop", entry("Name=Ghostty\n"));
    EXPECT_TRUE(index.refreshIfChanged());  // the folder came back
    EXPECT_EQ(index.nameFor("ghostty", "x"), "Ghostty");
}
