#pragma once

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/StatusItem.h"

// The status item as a QSystemTrayIcon (StatusNotifierItem where a watcher runs, else the XEmbed tray)
// whose context menu is rendered from the menu model. No tray on the desktop means no button.
class QtStatusItem final : public StatusItem {
  public:
    using IconForSymbol = std::function<QIcon(const std::string& symbolName)>;

    QtStatusItem(IconForSymbol iconForSymbol, std::function<void()> onMiddleClick = {});
    ~QtStatusItem() override;

    bool hasButton() const override;
    void setImage(const std::string& symbolName, const std::string& accessibilityDescription) override;
    void setToolTip(const std::string& text) override;
    void setMenu(Menu menu) override;
    const Menu* menu() const override { return model ? &*model : nullptr; }
    void setItemTitle(int tag, const std::string& title) override;
    void setActionHandler(ActionHandler handler) override { onAction = std::move(handler); }

    //! The rendered menu, for tests and for showing it on a left click.
    QMenu* renderedMenu() const { return rendered.get(); }
    QSystemTrayIcon* trayIcon() const { return tray.get(); }

  private:
    void render(QMenu& into, const std::vector<MenuItem>& items);

    IconForSymbol iconForSymbol;
    std::function<void()> onMiddleClick;
    std::unique_ptr<QSystemTrayIcon> tray;
    std::optional<Menu> model;
    std::unique_ptr<QMenu> rendered;
    ActionHandler onAction;
};
