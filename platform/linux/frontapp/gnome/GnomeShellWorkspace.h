#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Workspace.h"
#include "platform/linux/common/xdg/DesktopEntryIndex.h"
#include "platform/linux/frontapp/ReportedFrontWindow.h"

// The frontmost application on GNOME's Wayland session: our GNOME Shell extension exports the focused
// window's class, instance and app id on the shell's bus connection, with a signal on each change.
class GnomeShellWorkspace final : public QObject, public Workspace {
    Q_OBJECT

  public:
    static constexpr const char* shellService = "org.gnome.Shell";
    static constexpr const char* objectPath = "/dev/repbreak/RepBreak/GnomeShellFrontWindow";
    static constexpr const char* interfaceName = "dev.repbreak.RepBreak.FrontWindow";

    //! ownIds: the app id and window class of this program's own windows, which never count as the front.
    GnomeShellWorkspace(QDBusConnection bus, Console& console, DesktopEntryIndex applications,
                        std::vector<std::string> ownIds);

    //! GNOME Shell owns its name on this bus.
    static bool isPresent(const QDBusConnection& bus);

    std::optional<std::string> frontmostApplicationName() override;
    FrontmostApplication frontmostApplication() override {
        return FrontmostApplication::applicationOrNone(frontmostApplicationName());
    }
    bool openURL(const std::string& url) override;

  private slots:
    void changed(const QString& wmClass, const QString& instance, const QString& appId);

  private:
    void query();
    void shellGone();

    QDBusConnection bus;
    Console& console;
    ReportedFrontWindow front;
    QDBusServiceWatcher watcher;
    bool answered = false;
};
