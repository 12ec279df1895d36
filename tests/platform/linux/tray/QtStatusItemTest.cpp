// The status item as a StatusNotifierItem tray sees it: on a private session bus with a watcher of the
// test's own and a real X server, the tray's calls (Activate, SecondaryActivate, ContextMenu, a click in
// the exported menu) reach the item's hooks, and its icon, tool tip and menu read as the model says.
#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMenu>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/tray/QtStatusItem.h"
#include "tests/platform/linux/tray/StatusNotifierHost.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/XvfbServer.h"

namespace {

using Lines = std::vector<std::string>;

// The two colours stand for the symbols, so a pixel read back over the bus tells which one is
// shown: #c80000 for "dumbbell", #0000c8 for anything else.
QColor colorOf(const std::string& symbolName) {
    return symbolName == "dumbbell" ? QColor(200, 0, 0) : QColor(0, 0, 200);
}

QIcon iconFor(const std::string& symbolName) {
    QPixmap pixmap(22, 22);
    // One solid colour, so the first pixel speaks for the whole image, also after scaling.
    pixmap.fill(colorOf(symbolName));
    return QIcon(pixmap);
}

// The pixel colours of the IconPixmap images (ARGB32 in network byte order), one "#rrggbb" per image.
Lines pixmapColors(const QVariant& property) {
    Lines colors;
    const auto images = property.value<QDBusArgument>();
    images.beginArray();
    while (!images.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        images.beginStructure();
        images >> width >> height >> bytes;
        images.endStructure();
        // Four bytes a pixel: a 22 x 22 image must carry 1936 bytes. An image whose size
        // disagrees, or an empty one, adds no colour, and the check keeps the reads of bytes 1 to
        // 3 in range.
        if (bytes.size() == width * height * 4 && !bytes.isEmpty()) {
            // Byte 0 is alpha in this byte order; red, green and blue follow it.
            colors.push_back(QColor(static_cast<unsigned char>(bytes[1]),
                                    static_cast<unsigned char>(bytes[2]),
                                    static_cast<unsigned char>(bytes[3]))
                                 .name()
                                 .toStdString());
        }
    }
    images.endArray();
    return colors;
}

// The title of the ToolTip (sa(iiay)ss), which a tray shows on hover.
std::string toolTipTitle(const QVariant& property) {
    const auto toolTip = property.value<QDBusArgument>();
    QString iconName;
    QString title;
    QString description;
    toolTip.beginStructure();
    toolTip >> iconName;
    // The icon images are of no interest here, but a D-Bus argument is read strictly in sequence,
    // so they have to be consumed to reach the title behind them.
    toolTip.beginArray();
    while (!toolTip.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        toolTip.beginStructure();
        toolTip >> width >> height >> bytes;
        toolTip.endStructure();
    }
    toolTip.endArray();
    toolTip >> title >> description;
    toolTip.endStructure();
    return title.toStdString();
}

// One item of the exported menu with its submenu. The root is a node too, but it only holds the
// top-level items.
struct MenuNode {
    int id = 0;
    QVariantMap properties;
    std::vector<MenuNode> children;
};

// A (ia{sv}av) layout node of com.canonical.dbusmenu.
MenuNode readNode(const QDBusArgument& argument) {
    MenuNode node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        // Each child arrives wrapped in a variant that holds another node of the same shape, hence
        // the recursion.
        QDBusVariant child;
        argument >> child;
        node.children.push_back(readNode(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

// One line an item, as a tray draws it: label and state; a submenu's items indented below it.
void describe(const MenuNode& node, const std::string& indent, Lines& lines) {
    // Starts with the children, so the root itself gets no line.
    for (const MenuNode& child : node.children) {
        const QVariantMap& p = child.properties;
        std::string line = indent;
        if (p.value("type").toString() == "separator") {
            line += "---";
        } else {
            line += p.value("label").toString().toStdString();
            // An absent "enabled" counts as enabled, the protocol's default, so only an explicit
            // false is marked.
            if (p.contains("enabled") && !p.value("enabled").toBool()) {
                line += " [disabled]";
            }
            if (p.value("toggle-type").toString() == "checkmark") {
                line += p.value("toggle-state").toInt() == 1 ? " [checked]" : " [unchecked]";
            }
            if (p.contains("shortcut")) {
                // A shortcut is a list of key presses, each a list of key names: one press of
                // Control and T becomes " [Control+T]".
                for (const QStringList& keys : qdbus_cast<QList<QStringList>>(p.value("shortcut"))) {
                    line += " [" + keys.join('+').toStdString() + "]";
                }
            }
        }
        lines.push_back(line);
        describe(child, indent + "  ", lines);
    }
}

// The id of the item with the label, at any depth; 0 when there is none.
int idOf(const MenuNode& node, const QString& label) {
    for (const MenuNode& child : node.children) {
        if (child.properties.value("label").toString() == label) {
            return child.id;
        }
        // Searches depth first, and the first match wins. A 0 from the subtree means not found
        // there, and the search moves on to the next sibling.
        if (int id = idOf(child, label)) {
            return id;
        }
    }
    return 0;
}

// An action of 0 leaves the item with nothing to run. The tests expect "Status: Monitoring" to be
// drawn disabled for that, while "Snooze", also 0 but with a submenu, stays enabled.
MenuItem item(const std::string& title, int action, int tag, const std::string& key = "") {
    MenuItem made;
    made.title = title;
    made.action = action;
    made.tag = tag;
    made.keyEquivalent = key;
    return made;
}

// Covers the shapes the export must carry: shortcuts, separators, an item without an action, and a
// submenu with a checked entry. Where an item has an action, its tag is the same number, so the
// recorded tag identifies it.
Menu trayMenu() {
    MenuItem snooze = item("Snooze", 0, 30);
    snooze.submenu = {item("15 Minutes", 31, 31), item("1 Hour", 32, 32)};
    snooze.submenu[1].isChecked = true;
    return Menu{{item("Show Trainer", 10, 10, "t"), MenuItem::separator(), item("Status: Monitoring", 0, 20),
                 snooze, MenuItem::separator(), item("Quit", 99, 99, "q")}};
}

// Puts a status item on a bus where a watcher already runs, and records what the item's hooks
// report. The host is declared before the item, so the watcher is up before the item looks for a
// tray and is taken down after the item is gone.
class QtStatusItemOnStatusNotifierTray : public testing::Test {
  protected:
    void SetUp() override {
        // Checked before the item is made, because without a watcher the item would find no tray
        // and the later failures would mislead.
        ASSERT_TRUE(host.isWatching()) << "the watcher's name could not be taken";
        statusItem = std::make_unique<QtStatusItem>(iconFor, [this] { hooks.emplace_back("middle click"); });
        ASSERT_TRUE(statusItem->hasButton()) << "Qt saw no StatusNotifierItem tray";
        statusItem->setActionHandler(
            [this](const MenuItem& chosen) { hooks.push_back("action " + std::to_string(chosen.tag)); });
        statusItem->setImage("dumbbell", "Rep-Break");
        statusItem->setMenu(trayMenu());
        // Registration is asynchronous; until it arrives there is no bus name to address the item
        // by.
        ASSERT_TRUE(runEventsUntil([&] { return !host.registeredItems().isEmpty(); }))
            << "the item did not register with the watcher";
        service = host.registeredItems().last();
    }

    QVariantMap properties() { return host.itemProperties(service); }

    // Fetches the menu afresh on each call, so the tests see what a tray would get at that moment.
    MenuNode layout() {
        QDBusMessage getLayout =
            QDBusMessage::createMethodCall(service, menuPath(), "com.canonical.dbusmenu", "GetLayout");
        // Parent 0 is the root, depth -1 asks for all levels, and an empty name list asks for all
        // properties.
        getLayout << 0 << -1 << QStringList();
        QDBusMessage reply = host.call(getLayout);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // The reply holds a revision number and then the root node. A failed call gives an empty
        // node, so the test reports mismatches instead of reading a missing argument.
        return reply.arguments().size() == 2 ? readNode(reply.arguments().at(1).value<QDBusArgument>())
                                             : MenuNode{};
    }

    Lines menuLines() {
        Lines lines;
        describe(layout(), "", lines);
        return lines;
    }

    QString menuPath() { return properties().value("Menu").value<QDBusObjectPath>().path(); }

    //! What a click on the exported item with the label sets off.
    Lines click(const QString& label) {
        hooks.clear();
        // Looked up in a fresh layout each time, since ids from an earlier layout may no longer
        // apply after setMenu.
        int id = idOf(layout(), label);
        EXPECT_NE(id, 0) << "no item " << label.toStdString();
        QDBusMessage event =
            QDBusMessage::createMethodCall(service, menuPath(), "com.canonical.dbusmenu", "Event");
        // The arguments are item id, event type, event data and timestamp; the last two are
        // fillers, but their types must match the method's signature.
        event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        EXPECT_EQ(host.call(event).type(), QDBusMessage::ReplyMessage);
        // The result is ignored on purpose: an item that runs nothing, like the status line,
        // leaves the hooks empty until the 500 ms are over, and the empty list is then the answer.
        runEventsUntil([&] { return !hooks.empty(); }, std::chrono::milliseconds(500));
        return hooks;
    }

    // Takes the bus address from the environment when the fixture is built, which is after main
    // has started the private bus.
    StatusNotifierHost host{qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS")};
    std::unique_ptr<QtStatusItem> statusItem;
    QString service;
    Lines hooks;
};

}  // namespace

TEST_F(QtStatusItemOnStatusNotifierTray, RegistersAndShowsTheSymbolAndTheDescriptionAsTheTrayReadsThem) {
    // Registered once, under the unique name of the connection that serves the item.
    EXPECT_EQ(host.registeredItems().size(), 1);
    // A leading colon marks a unique connection name, as opposed to a well-known one the item
    // would have to claim.
    EXPECT_TRUE(service.startsWith(':')) << service.toStdString();
    QVariantMap shown = properties();
    EXPECT_EQ(shown.value("Status").toString().toStdString(), "Active");
    // The application's name, which a tray shows where it lists its items.
    EXPECT_EQ(shown.value("Title").toString().toStdString(), "RepBreak");
    EXPECT_EQ(toolTipTitle(shown.value("ToolTip")), "Rep-Break");
    Lines colors = pixmapColors(shown.value("IconPixmap"));
    ASSERT_FALSE(colors.empty());
    // The item may offer several sizes; the expected list repeats the colour once for each, so
    // every image has to show the symbol.
    EXPECT_EQ(colors, Lines(colors.size(), "#c80000"));

    statusItem->setImage("pause", "Rep-Break (snoozed)");
    statusItem->setToolTip("Rep-Break\nSnoozed until 14:30");
    shown = properties();
    colors = pixmapColors(shown.value("IconPixmap"));
    ASSERT_FALSE(colors.empty());
    EXPECT_EQ(colors, Lines(colors.size(), "#0000c8"));
    EXPECT_EQ(toolTipTitle(shown.value("ToolTip")), "Rep-Break\nSnoozed until 14:30");
}

TEST_F(QtStatusItemOnStatusNotifierTray, TheExportedMenuIsTheModelAndItsClicksRunTheActions) {
    EXPECT_EQ(menuLines(),
              (Lines{"Show Trainer [Control+T]", "---", "Status: Monitoring [disabled]", "Snooze",
                     "  15 Minutes", "  1 Hour [checked]", "---", "Quit [Control+Q]"}));

    struct Case {
        QString label;
        Lines hooks;
    };
    // Covers top-level and nested items as well as the status line, whose click must set off
    // nothing.
    for (const Case& c : std::vector<Case>{{"Show Trainer", {"action 10"}},
                                           {"15 Minutes", {"action 31"}},
                                           {"1 Hour", {"action 32"}},
                                           {"Quit", {"action 99"}},
                                           {"Status: Monitoring", {}}}) {
        EXPECT_EQ(click(c.label), c.hooks) << c.label.toStdString();
    }

    statusItem->setItemTitle(20, "Status: Waiting (Terminal)");
    runEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(menuLines()[2], "Status: Waiting (Terminal) [disabled]");

    Menu shorter{{item("Resume Now", 40, 40), item("Quit", 99, 99, "q")}};
    // A whole new model replaces the old one: none of the earlier lines may remain, and the click
    // after it shows that the new items are wired to the handler.
    statusItem->setMenu(shorter);
    runEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(menuLines(), (Lines{"Resume Now", "Quit [Control+Q]"}));
    EXPECT_EQ(click("Resume Now"), Lines{"action 40"});
}

TEST_F(QtStatusItemOnStatusNotifierTray, APrimaryActivationOpensTheMenuAndASecondaryOneIsTheMiddleClick) {
    struct Case {
        const char* method;
        Lines hooks;
        bool menuOpen;
    };
    // A context-menu request is the tray's to answer, with the exported menu: the item does nothing.
    for (const Case& c : std::vector<Case>{{"Activate", {}, true},
                                           {"SecondaryActivate", {"middle click"}, false},
                                           {"ContextMenu", {}, false}}) {
        hooks.clear();
        QDBusMessage activation = QDBusMessage::createMethodCall(service, "/StatusNotifierItem",
                                                                 "org.kde.StatusNotifierItem", c.method);
        // The screen position a tray sends with the click, as x and y.
        activation << 100 << 10;
        QDBusMessage reply = host.call(activation);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << c.method << ": " << reply.errorMessage().toStdString();
        // A fixed wait, because two of the cases expect no menu and two expect no hook, which only
        // passing time can show.
        runEventsFor(std::chrono::milliseconds(200));
        EXPECT_EQ(hooks, c.hooks) << c.method;
        EXPECT_EQ(statusItem->renderedMenu()->isVisible(), c.menuOpen) << c.method;
        // Closes what Activate opened; otherwise the next case would find the menu still visible.
        statusItem->renderedMenu()->hide();
    }
}

int main(int argc, char** argv) {
    // A server and a bus of the test's own; without them the test fails.
    XvfbServer server;
    if (server.display().empty()) {
        std::fprintf(stderr, "FAIL: Xvfb could not be started\n");
        return 1;
    }
    QTemporaryDir services;
    PrivateSessionBus bus(services.path());
    if (!bus.start()) {
        std::fprintf(stderr, "FAIL: %s\n", qPrintable(bus.error()));
        return 1;
    }
    // Both variables must be set before QApplication is constructed, which is when Qt chooses its
    // platform plugin and connects. Overwriting DISPLAY keeps the test off the desktop it was
    // started from.
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    // The tray item's title is expected to read "RepBreak", which comes from here.
    QApplication::setApplicationName("RepBreak");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
