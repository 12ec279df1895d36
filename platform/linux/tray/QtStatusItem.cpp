/*
 * Shows a status item as a system tray icon with a Qt menu built from the port's menu model.
 * setMenu() keeps the model and renders it anew, and setItemTitle() later changes both in place.
 * Clicks on entries go out through onAction. Without a system tray there is no icon, and the
 * setters do nothing.
 */
#include "platform/linux/tray/QtStatusItem.h"

#include <QAction>
#include <QCursor>
#include <QKeySequence>

QtStatusItem::QtStatusItem(IconForSymbol iconForSymbol, std::function<void()> onMiddleClick)
    : iconForSymbol(std::move(iconForSymbol)), onMiddleClick(std::move(onMiddleClick)) {
    // Asked once, here: an item made before a tray exists stays without one.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray = std::make_unique<QSystemTrayIcon>();
        // A left click opens the menu too, as a status item in a menu bar does.
        QObject::connect(tray.get(), &QSystemTrayIcon::activated, tray.get(),
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             // No menu is rendered before the first setMenu(), so an early click
                             // does nothing.
                             if (reason == QSystemTrayIcon::Trigger && rendered) {
                                 rendered->popup(QCursor::pos());
                             } else if (reason == QSystemTrayIcon::MiddleClick && this->onMiddleClick) {
                                 this->onMiddleClick();
                             }
                         });
    }
}

QtStatusItem::~QtStatusItem() {
    if (tray) {
        tray->hide();
        // QSystemTrayIcon does not own its menu, so it lets go of it before the menu is destroyed.
        tray->setContextMenu(nullptr);
    }
}

bool QtStatusItem::hasButton() const {
    return tray != nullptr;
}

void QtStatusItem::setImage(const std::string& symbolName, const std::string& accessibilityDescription) {
    if (!tray) {
        return;
    }
    tray->setIcon(iconForSymbol(symbolName));
    // The description replaces an earlier tooltip, so a text for setToolTip() has to be set after
    // the image.
    tray->setToolTip(QString::fromStdString(accessibilityDescription));
    // The icon becomes visible with its first image.
    tray->show();
}

void QtStatusItem::setToolTip(const std::string& text) {
    if (tray) {
        tray->setToolTip(QString::fromStdString(text));
    }
}

void QtStatusItem::setMenu(Menu newMenu) {
    if (!tray) {
        return;
    }
    model = std::move(newMenu);
    auto menu = std::make_unique<QMenu>();
    render(*menu, model->items);
    tray->setContextMenu(menu.get());
    // Drop the old menu only after the tray holds the new one.
    rendered = std::move(menu);
}

// Calls itself for submenus, which Qt parents to the menu they are added to, so dropping the top
// menu frees the whole tree.
void QtStatusItem::render(QMenu& into, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (item.isSeparator) {
            into.addSeparator();
            continue;
        }
        QString title = QString::fromStdString(item.title);
        if (item.hasSubmenu()) {
            QMenu* submenu = into.addMenu(title);
            render(*submenu, item.submenu);
            continue;
        }
        QAction* action = into.addAction(title);
        action->setEnabled(item.isEnabled());
        // setItemTitle() finds the entry again by this tag.
        action->setData(item.tag);
        if (item.isChecked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (!item.keyEquivalent.empty()) {
            // A key equivalent of "q" becomes Ctrl+Q.
            action->setShortcut(QKeySequence("Ctrl+" + QString::fromStdString(item.keyEquivalent).toUpper()));
        }
        if (!item.action.empty()) {
            // The handler keeps its own copy of the item, so it does not point into a model that
            // setMenu() may replace.
            QObject::connect(action, &QAction::triggered, action, [this, chosen = item] {
                if (onAction) {
                    onAction(chosen);
                }
            });
        }
    }
}

void QtStatusItem::setItemTitle(int tag, const std::string& title) {
    if (!model || !rendered) {
        return;
    }
    MenuItem* item = model->itemWithTag(tag);
    if (!item) {
        return;
    }
    item->title = title;
    for (QAction* action : rendered->actions()) {
        // Separators and submenu entries carry no tag, and toInt() reads that as 0, so they are
        // skipped lest they match tag 0.
        if (!action->isSeparator() && !action->menu() && action->data().toInt() == tag) {
            action->setText(QString::fromStdString(title));
            return;
        }
    }
}
