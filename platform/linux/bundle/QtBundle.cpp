/*
 * Locates the resource folder, reads the bundle identifier from its manifest once at construction,
 * and turns resource names into file URLs.
 */
#include "platform/linux/bundle/QtBundle.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

namespace {

QString resourceFolderOfExecutable() {
    // /proc/self/exe is the real path already, with every symlink resolved.
    QFileInfo executable(QFileInfo("/proc/self/exe").symLinkTarget());
    // An executable in /opt/app/bin gives /opt/app/bin/../share/repbreak, cleaned to
    // /opt/app/share/repbreak.
    return QDir::cleanPath(executable.absolutePath() + "/../share/repbreak");
}

}  // namespace

QtBundle::QtBundle() : resources(resourceFolderOfExecutable()) {
    load();
}

QtBundle::QtBundle(const QString& resourceFolder) : resources(QDir::cleanPath(resourceFolder)) {
    load();
}

void QtBundle::load() {
    QString manifest = resources + "/Info.ini";
    if (!QFileInfo(manifest).isFile()) {
        return;
    }
    QSettings info(manifest, QSettings::IniFormat);
    QString identifier = info.value("Bundle/Identifier").toString().trimmed();
    // A blank identifier counts as none, just as a missing manifest does.
    if (!identifier.isEmpty()) {
        bundleIdentifier = identifier.toStdString();
    }
}

std::optional<std::string> QtBundle::urlForResource(const std::string& name) const {
    // Without an identifier there is no bundle, so files that do exist in the folder are not
    // offered either.
    if (!bundleIdentifier) {
        return std::nullopt;
    }
    QFileInfo file(resources + "/" + QString::fromStdString(name));
    if (!file.isFile()) {
        return std::nullopt;
    }
    return QUrl::fromLocalFile(file.absoluteFilePath()).toString().toStdString();
}
