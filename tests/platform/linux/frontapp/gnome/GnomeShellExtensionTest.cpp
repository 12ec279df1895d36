#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/linux/frontapp/gnome/GnomeShellExtension.h"

namespace {

QByteArray read(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Each Shell gets the form it loads, and its metadata names that Shell's version: otherwise it would be
// installed, never loaded, and RepBreak would keep asking to log in again.
TEST(GnomeShellExtension, InstallsTheFormTheRunningShellLoads) {
    struct Case {
        int major;
        const char* marker;
    };
    for (const Case c : {Case{43, "imports.gi"}, Case{44, "imports.gi"}, Case{45, "export default class"},
                         Case{48, "export default class"}}) {
        QTemporaryDir home;
        GnomeShellExtension extension(home.path().toStdString(), c.major);
        ASSERT_TRUE(extension.install()) << c.major;
        EXPECT_TRUE(extension.isInstalled()) << c.major;
        EXPECT_TRUE(read(extension.folder() / "extension.js").contains(c.marker)) << c.major;
        QJsonObject metadata = QJsonDocument::fromJson(read(extension.folder() / "metadata.json")).object();
        EXPECT_EQ(metadata["uuid"].toString(), GnomeShellExtension::uuid) << c.major;
        EXPECT_TRUE(metadata["shell-version"].toArray().contains(QString::number(c.major))) << c.major;
    }
}

// A user whose GNOME was upgraded past 44 has the old form: it counts as not installed, and is replaced.
TEST(GnomeShellExtension, TheOldFormIsNotTheInstalledOneForANewShell) {
    QTemporaryDir home;
    ASSERT_TRUE(GnomeShellExtension(home.path().toStdString(), 44).install());
    GnomeShellExtension upgraded(home.path().toStdString(), 46);
    EXPECT_FALSE(upgraded.isInstalled());
    ASSERT_TRUE(upgraded.install());
    EXPECT_TRUE(upgraded.isInstalled());
    EXPECT_FALSE(GnomeShellExtension(home.path().toStdString(), 44).isInstalled());
}
