#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

struct xcb_connection_t;

// Waits for an XEmbed system tray on the default screen of $DISPLAY: the owner of the selection
// _NET_SYSTEM_TRAY_S<screen>, announced through XFixes. Reports the first owner once, on the main thread.
class XEmbedTrayWatcher {
  public:
    //! Watches nothing (and never reports) when the X server or XFixes is out of reach.
    explicit XEmbedTrayWatcher(std::function<void()> onTrayAppeared);
    ~XEmbedTrayWatcher();
    XEmbedTrayWatcher(const XEmbedTrayWatcher&) = delete;
    XEmbedTrayWatcher& operator=(const XEmbedTrayWatcher&) = delete;

    bool isWatching() const { return connection != nullptr; }

  private:
    bool subscribe(int screen);
    bool trayHasOwner();
    void drain();
    void stop();

    std::function<void()> onTrayAppeared;
    //! Carries the queued first look; gone with the watcher, so is the look.
    QObject context;
    xcb_connection_t* connection = nullptr;
    unsigned int selection = 0;
    unsigned char xfixesEventBase = 0;
    std::unique_ptr<QSocketNotifier> notifier;
};
