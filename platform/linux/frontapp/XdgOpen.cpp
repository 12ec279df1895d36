#include "platform/linux/frontapp/XdgOpen.h"

#include <QProcess>
#include <QString>
#include <QStringList>

bool xdgOpen(const std::string& url) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{QString::fromStdString(url)});
}
