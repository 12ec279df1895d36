#include "platform/linux/frontapp/kwin/KWinWorkspace.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

#include "platform/linux/frontapp/XdgOpen.h"

namespace {

constexpr int callTimeoutMs = 2000;

// The script reports the window KWin activates; the empty activation KWin sends before each switch, and
// windows of no interest, are skipped there. A closed front window is reported as none. The same text
// serves KWin 5 and 6.
std::string scriptText(const QString& service) {
    std::string text = R"JS(
var service = "SERVICE";
var reported = null;
function send(window) {
    reported = window;
    callDBus(service, "PATH", "INTERFACE", "Activated",
             window ? String(window.resourceClass) : "", window ? String(window.resourceName) : "",
             window ? String(window.desktopFileName) : "");
}
// KWin 6 renamed the client signals and properties to window ones; KWin 5 knows only the old names.
var kwin6 = workspace.windowActivated !== undefined;
(kwin6 ? workspace.windowActivated : workspace.clientActivated).connect(function (window) {
    if (window) { send(window); }
});
(kwin6 ? workspace.windowRemoved : workspace.clientRemoved).connect(function (window) {
    if (window === reported) { send(null); }
});
var active = kwin6 ? workspace.activeWindow : workspace.activeClient;
if (active) { send(active); }
)JS";
    auto replace = [&text](std::string_view key, const std::string& value) {
        text.replace(text.find(key), key.size(), value);
    };
    replace("SERVICE", service.toStdString());
    replace("PATH", KWinWorkspace::objectPath);
    replace("INTERFACE", KWinWorkspace::interfaceName);
    return text;
}

bool writePrivateFile(const std::string& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

}  // namespace

// The exported object: one method, callable only by KWin.
class KWinWorkspace::Receiver final : public QDBusVirtualObject {
  public:
    explicit Receiver(KWinWorkspace& owner) : owner(owner) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != interfaceName || message.member() != "Activated" ||
            message.signature() != "sss") {
            return false;
        }
        if (!owner.fromKWin(message.service())) {
            connection.send(
                message.createErrorReply(QDBusError::AccessDenied, "Only KWin may report windows"));
            return true;
        }
        const QList<QVariant> args = message.arguments();
        owner.activated({args[0].toString().toStdString(), args[1].toString().toStdString(),
                         args[2].toString().toStdString()});
        connection.send(message.createReply());
        return true;
    }

    QString introspect(const QString&) const override {
        return QStringLiteral(
                   "<interface name=\"%1\"><method name=\"Activated\"><arg type=\"s\" direction=\"in\"/>"
                   "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method>"
                   "</interface>")
            .arg(interfaceName);
    }

  private:
    KWinWorkspace& owner;
};

KWinWorkspace::KWinWorkspace(const QDBusConnection& bus, Console& console, DesktopEntryIndex applications,
                             const std::string& scriptFolder, std::vector<std::string> ownIds)
    : bus(bus),
      console(console),
      front(console, std::move(applications), std::move(ownIds)),
      receiver(std::make_unique<Receiver>(*this)),
      watcher(kwinService, bus, QDBusServiceWatcher::WatchForUnregistration) {
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &watcher, [this] { kwinGone(); });
    loaded = load(scriptFolder);
}

KWinWorkspace::~KWinWorkspace() {
    unload();
    bus.unregisterObject(objectPath);
    if (!scriptPath.empty()) {
        ::unlink(scriptPath.c_str());
    }
}

bool KWinWorkspace::isPresent(const QDBusConnection& bus) {
    return bus.isConnected() && bus.interface()->isServiceRegistered(kwinService).value();
}

bool KWinWorkspace::load(const std::string& scriptFolder) {
    kwinOwner = bus.interface()->serviceOwner(kwinService).value();
    // The script goes into the user's own runtime folder, never a shared one.
    if (scriptFolder.empty() || kwinOwner.isEmpty() ||
        !bus.registerVirtualObject(objectPath, receiver.get())) {
        return false;
    }
    scriptPath = scriptFolder + "/repbreak-kwin-front-window.js";
    if (!writePrivateFile(scriptPath, scriptText(bus.baseService()))) {
        console.print("⚠️ [Rep-Break] Could not write the KWin script to " + scriptPath);
        return false;
    }
    unload();  // a name can be loaded once; an earlier run may have left it behind
    auto call =
        QDBusMessage::createMethodCall(kwinService, "/Scripting", "org.kde.kwin.Scripting", "loadScript");
    call << QString::fromStdString(scriptPath) << QString(scriptName);
    QDBusReply<int> id = bus.call(call, QDBus::Block, callTimeoutMs);
    if (!id.isValid() || id.value() < 0) {
        console.print("⚠️ [Rep-Break] KWin did not load the front-window script");
        return false;
    }
    for (const QString& path :
         {QStringLiteral("/%1").arg(id.value()), QStringLiteral("/Scripting/Script%1").arg(id.value())}) {
        auto run = QDBusMessage::createMethodCall(kwinService, path, "org.kde.kwin.Script", "run");
        if (bus.call(run, QDBus::Block, callTimeoutMs).type() == QDBusMessage::ReplyMessage) {
            return true;
        }
    }
    console.print("⚠️ [Rep-Break] KWin did not run the front-window script");
    return false;
}

void KWinWorkspace::unload() {
    if (!bus.isConnected()) {
        return;
    }
    auto call =
        QDBusMessage::createMethodCall(kwinService, "/Scripting", "org.kde.kwin.Scripting", "unloadScript");
    call << QString(scriptName);
    bus.call(call, QDBus::Block, callTimeoutMs);
}

bool KWinWorkspace::fromKWin(const QString& sender) {
    if (sender.isEmpty()) {
        return false;
    }
    if (sender != kwinOwner) {
        // KWin may have started again under a new unique name.
        kwinOwner = bus.interface()->serviceOwner(kwinService).value();
    }
    return sender == kwinOwner;
}

void KWinWorkspace::activated(ReportedFrontWindow::Window window) {
    front.activated(std::move(window));
}

void KWinWorkspace::kwinGone() {
    front.clear();
    kwinOwner.clear();
    console.print("⚠️ [Rep-Break] KWin left the session bus: no application in front");
}

std::optional<std::string> KWinWorkspace::frontmostApplicationName() {
    return front.applicationName();
}

bool KWinWorkspace::openURL(const std::string& url) {
    return xdgOpen(url);
}
