#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Workspace.h"
#include "platform/linux/common/xdg/DesktopEntryIndex.h"
#include "platform/linux/frontapp/ReportedFrontWindow.h"

// The frontmost application on KDE Plasma's Wayland session: a KWin script, loaded over D-Bus, reports each
// activated window (class, instance, desktop file) to an object this class exports, which answers only
// KWin's own bus name. The script is unloaded again at the end.
class KWinWorkspace final : public Workspace {
  public:
    static constexpr const char* kwinService = "org.kde.KWin";
    static constexpr const char* objectPath = "/dev/repbreak/RepBreak/KWinFrontWindow";
    static constexpr const char* interfaceName = "dev.repbreak.RepBreak.FrontWindow";
    static constexpr const char* scriptName = "dev.repbreak.RepBreak.front-window";

    //! scriptFolder: where the script file is written (the runtime folder).
    //! ownIds: the app id and window class of this program's own windows, which never count as the front.
    KWinWorkspace(const QDBusConnection& bus, Console& console, DesktopEntryIndex applications,
                  const std::string& scriptFolder, std::vector<std::string> ownIds);
    ~KWinWorkspace() override;
    KWinWorkspace(const KWinWorkspace&) = delete;
    KWinWorkspace& operator=(const KWinWorkspace&) = delete;

    //! KWin owns its name on this bus.
    static bool isPresent(const QDBusConnection& bus);
    //! The script runs and reports to us.
    bool isLoaded() const { return loaded; }

    std::optional<std::string> frontmostApplicationName() override;
    FrontmostApplication frontmostApplication() override {
        return FrontmostApplication::applicationOrNone(frontmostApplicationName());
    }
    bool openURL(const std::string& url) override;

  private:
    class Receiver;
    bool load(const std::string& scriptFolder);
    void unload();
    bool fromKWin(const QString& sender);
    void activated(ReportedFrontWindow::Window window);
    void kwinGone();

    QDBusConnection bus;
    Console& console;
    ReportedFrontWindow front;
    std::unique_ptr<Receiver> receiver;
    QDBusServiceWatcher watcher;
    QString kwinOwner;
    std::string scriptPath;
    bool loaded = false;
};
