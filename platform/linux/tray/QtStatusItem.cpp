#include "platform/linux/tray/QtStatusItem.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeySequence>

QtStatusItem::QtStatusItem(IconForSymbol iconForSymbol, std::function<void()> onMiddleClick)
    : iconForSymbol(std::move(iconForSymbol)), onMiddleClick(std::move(onMiddleClick)) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        makeTray();
    } else if (QGuiApplication::platformName() == "xcb") {
        // Qt looks for a tray only once; a tray that starts later needs an icon made then.
        trayWatcher = std::make_unique<XEmbedTrayWatcher>([this] { trayAppeared(); });
    }
}

void QtStatusItem::makeTray() {
    tray = std::make_unique<QSystemTrayIcon>();
    // A left click opens the menu too, as a status item in a menu bar does.
    QObject::connect(tray.get(), &QSystemTrayIcon::activated, tray.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger && rendered) {
                             rendered->popup(QCursor::pos());
                         } else if (reason == QSystemTrayIcon::MiddleClick && this->onMiddleClick) {
                             this->onMiddleClick();
                         }
                     });
}

void QtStatusItem::trayAppeared() {
    if (tray || !QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    makeTray();
    if (onButtonAppeared) {
        onButtonAppeared();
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

namespace {

//! A title of parts joined by " · " (the status and the agents working), each part translated on its own.
QString translatedTitle(const std::string& title) {
    QStringList parts;
    for (const QString& part : QString::fromStdString(title).split(" · ")) {
        parts << QCoreApplication::translate("RepBreak", part.toUtf8().constData());
    }
    return parts.join(" · ");
}

}  // namespace

void QtStatusItem::setToolTip(const std::string& text) {
    if (tray) {
        QStringList lines;
        for (const QString& line : QString::fromStdString(text).split('\n')) {
            lines << QCoreApplication::translate("RepBreak", line.toUtf8().constData());
        }
        tray->setToolTip(lines.join('\n'));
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
    // The old menu may be the one whose action runs now, with Qt still delivering its mouse release or
    // key press to it: free it only once control is back in the event loop.
    if (rendered) {
        rendered.release()->deleteLater();
    }
    rendered = std::move(menu);
}

void QtStatusItem::render(QMenu& into, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (item.isSeparator) {
            into.addSeparator();
            continue;
        }
        QString title = translatedTitle(item.title);
        if (item.hasSubmenu()) {
            QMenu* submenu = into.addMenu(title);
            render(*submenu, item.submenu);
            continue;
        }
        QAction* action = into.addAction(title);
        action->setEnabled(item.isEnabled());
        action->setData(item.tag);
        if (item.isChecked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (!item.keyEquivalent.empty()) {
            action->setShortcut(QKeySequence("Ctrl+" + QString::fromStdString(item.keyEquivalent).toUpper()));
        }
        if (item.hasAction()) {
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
        if (!action->isSeparator() && !action->menu() && action->data().toInt() == tag) {
            action->setText(translatedTitle(title));
            return;
        }
    }
}
