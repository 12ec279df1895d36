/*
 * Checks how the X11 workspace names the application in front, against a private X server on which
 * the test itself sets the active-window property. The workspace reads that property, then the
 * window's class and GTK application id, and looks these up among desktop entries written to a
 * temporary folder. The answers fall into three kinds: a named application, a window without a
 * name, and no application. Several tests keep one workspace while the desktop changes, so each
 * answer must come from the present state and a failed lookup must not spoil the next.
 */
#include <gtest/gtest.h>

#include "platform/linux/frontapp/x11/X11Workspace.h"
#include "platform/testing/RecordingConsole.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/XvfbServer.h"

namespace {

// Gives each test its own X server, a client that plays the window manager, and two desktop
// entries. The server is declared before the desktop, which connects to its display.
class X11WorkspaceTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
        ASSERT_TRUE(desktop.isConnected());
        // The two entries are found differently: Terminal through its StartupWMClass, and Notes,
        // which has no such key, through its file name without ".desktop".
        data.write("applications/org.gnome.Terminal.desktop",
                   "[Desktop Entry]\nType=Application\nName=Terminal\nStartupWMClass=Gnome-terminal\n");
        data.write("applications/org.example.Notes.desktop",
                   "[Desktop Entry]\nType=Application\nName=Notes\nName[de]=Notizen\n");
    }

    // Each call makes a new workspace, so a test can ask about the same window in several locales.
    X11Workspace workspace(const char* locale) {
        return X11Workspace(server.display(), DesktopEntryIndex({data.path / "applications"},
                                                                MessagesLocale::parse(locale), console));
    }

    XvfbServer server;
    TestDesktop desktop{server.display()};
    TempDir data;
    RecordingConsole console;
};

}  // namespace

TEST_F(X11WorkspaceTest, ActiveTerminalWindowIsNamedByItsDesktopEntry) {
    auto terminal = desktop.createWindow("gnome-terminal-server", "Gnome-terminal");
    desktop.setActiveWindow(terminal);
    auto subject = workspace("C");
    EXPECT_EQ(subject.frontmostApplicationName(), "Terminal");
    auto window = subject.activeWindowClass();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->instance, "gnome-terminal-server");
    EXPECT_EQ(window->className, "Gnome-terminal");
}

TEST_F(X11WorkspaceTest, DesktopEntryGivesItsLocalizedNameAndItsUntranslatedOne) {
    desktop.setActiveWindow(desktop.createWindow("notes", "org.example.Notes"));
    EXPECT_EQ(workspace("de_DE.UTF-8").frontmostApplicationName(), "Notizen");
    // The first name is the one shown, the second the untranslated one. The kitty window below has
    // no entry, so it has just the one name.
    EXPECT_EQ(workspace("de_DE.UTF-8").frontmostApplication(),
              FrontmostApplication::application("Notizen", "Notes"));
    // The entry has no English translation, so the plain Name is used.
    EXPECT_EQ(workspace("en_US.UTF-8").frontmostApplicationName(), "Notes");
    desktop.setActiveWindow(desktop.createWindow("kitty", "kitty"));
    EXPECT_EQ(workspace("de_DE.UTF-8").frontmostApplication(), FrontmostApplication::application("kitty"));
}

TEST_F(X11WorkspaceTest, ClassWithoutDesktopEntryIsTheName) {
    auto subject = workspace("C");
    desktop.setActiveWindow(desktop.createWindow("kitty", "kitty"));
    EXPECT_EQ(subject.frontmostApplicationName(), "kitty");
    // With an empty class, the instance is the next choice for a name.
    desktop.setActiveWindow(desktop.createWindow("only-instance", ""));
    EXPECT_EQ(subject.frontmostApplicationName(), "only-instance");
}

// Keeps two answers apart that both give no name: none means that nothing is in front, unnamed
// that a window is active but has neither class nor instance.
TEST_F(X11WorkspaceTest, NoActiveWindowIsNoApplicationAndAClasslessWindowIsUnnamed) {
    auto subject = workspace("C");
    EXPECT_EQ(subject.frontmostApplication(), FrontmostApplication::none());  // never set
    desktop.setActiveWindow(XCB_NONE);
    EXPECT_EQ(subject.frontmostApplication(), FrontmostApplication::none());
    EXPECT_EQ(subject.frontmostApplicationName(), std::nullopt);
    desktop.setActiveWindow(desktop.createWindow("", ""));
    EXPECT_EQ(subject.frontmostApplication(), FrontmostApplication::unnamed());
    EXPECT_EQ(subject.frontmostApplicationName(), std::nullopt);
    desktop.setActiveWindow(desktop.createWindow("kitty", "kitty"));
    EXPECT_EQ(subject.frontmostApplicationName(), "kitty");
    desktop.clearActiveWindow();
    EXPECT_EQ(subject.frontmostApplication(), FrontmostApplication::none());
}

// Asking the X server about a window that no longer exists brings an error reply. It must count as
// no application, and the same workspace must go on to name the next window, Alacritty.
TEST_F(X11WorkspaceTest, AClosedActiveWindowIsNoApplicationAndTheConnectionSurvives) {
    auto subject = workspace("C");
    auto gone = desktop.createWindow("kitty", "kitty");
    desktop.setActiveWindow(gone);
    EXPECT_EQ(subject.frontmostApplicationName(), "kitty");
    desktop.destroyWindow(gone);  // openbox leaves the property naming the closed window
    EXPECT_EQ(subject.frontmostApplication(), FrontmostApplication::none());
    desktop.setActiveWindow(0x3fffff);  // an id no client owns
    EXPECT_EQ(subject.frontmostApplication(), FrontmostApplication::none());
    desktop.setActiveWindow(desktop.createWindow("Alacritty", "Alacritty"));
    EXPECT_EQ(subject.frontmostApplicationName(), "Alacritty");
}

TEST_F(X11WorkspaceTest, AnActiveWindowPropertyOfTheWrongTypeIsNoApplication) {
    auto subject = workspace("C");
    auto kitty = desktop.createWindow("kitty", "kitty");
    // A wrong form of the property: its type and the width of its items in bits. The value is made
    // from a real window each time, so only the form can be the reason for refusing it.
    struct Case {
        const char* what;
        xcb_atom_t type;
        std::uint8_t format;
    };
    for (Case c : {Case{"CARDINAL", XCB_ATOM_CARDINAL, 32}, Case{"STRING", XCB_ATOM_STRING, 8},
                   Case{"WINDOW of 16-bit items", XCB_ATOM_WINDOW, 16}}) {
        // The valid property is set and read again in each round, so that the answer none comes
        // from this case's form and not from the round before.
        desktop.setActiveWindow(kitty);
        ASSERT_EQ(subject.frontmostApplicationName(), "kitty") << c.what;
        desktop.setActiveWindowOfType(c.type, c.format, kitty);
        EXPECT_EQ(subject.frontmostApplication(), FrontmostApplication::none()) << c.what;
    }
    desktop.setActiveWindow(kitty);
    EXPECT_EQ(subject.frontmostApplicationName(), "kitty");
}

TEST(X11WorkspaceWithoutServer, GivesNoneWithoutADisplay) {
    TempDir data;
    RecordingConsole console;
    X11Workspace none(std::nullopt, DesktopEntryIndex({data.path}, MessagesLocale::parse("C"), console));
    EXPECT_EQ(none.frontmostApplicationName(), std::nullopt);
    // Without a display the workspace cannot tell what is in front, so it answers unnamed and not
    // none, which would say that no window is active.
    EXPECT_TRUE(none.frontmostApplication().isUnnamed());
    X11Workspace unreachable(":9999", DesktopEntryIndex({data.path}, MessagesLocale::parse("C"), console));
    EXPECT_EQ(unreachable.frontmostApplicationName(), std::nullopt);
}

// The same workspace is asked before and after the window gets its GTK id, so the id must be read
// anew for the second answer. Before it is set, the class "Kgx" is the name: the entry's Exec=kgx
// does not link the two.
TEST_F(X11WorkspaceTest, GtkApplicationIdNamesTheWindowAlsoWhenSetLater) {
    data.write("applications/org.gnome.Console.desktop",
               "[Desktop Entry]\nType=Application\nName[de]=Konsole\nName=Console\nExec=kgx\n");
    auto subject = workspace("de_DE.UTF-8");
    auto window = desktop.createWindow("kgx", "Kgx");
    desktop.setActiveWindow(window);
    EXPECT_EQ(subject.frontmostApplication(), FrontmostApplication::application("Kgx"));
    desktop.setTextProperty(window, "_GTK_APPLICATION_ID", "org.gnome.Console");
    EXPECT_EQ(subject.frontmostApplication(), FrontmostApplication::application("Konsole", "Console"));
}
