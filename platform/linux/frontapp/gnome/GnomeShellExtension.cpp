#include "platform/linux/frontapp/gnome/GnomeShellExtension.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <optional>

namespace {

const QStringList files{"metadata.json", "extension.js"};

QByteArray bundled(int flavour, const QString& name) {
    QFile file(QStringLiteral(":/gnome-shell-extension/%1/").arg(flavour) + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs gsettings with an argument list (no shell); its output, none on failure.
std::optional<QString> gsettings(const QStringList& arguments) {
    QProcess process;
    process.start("gsettings", arguments);
    if (!process.waitForFinished(3000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The items of a GVariant string array as gsettings prints it ("@as []" or "['a', 'b']"), still quoted.
QStringList quotedItems(const QString& array) {
    QStringList items;
    static const QRegularExpression item(R"('(?:[^'\\]|\\.)*')");
    for (auto match = item.globalMatch(array); match.hasNext();) {
        items << match.next().captured(0);
    }
    return items;
}

const QString quotedUuid = QStringLiteral("'%1'").arg(GnomeShellExtension::uuid);

}  // namespace

GnomeShellExtension::GnomeShellExtension(std::filesystem::path dataHome, int shellMajor)
    : dataHome(std::move(dataHome)), flavour(flavourFor(shellMajor)) {
    // The files are resources of a static library, which the linker does not register on its own.
    Q_INIT_RESOURCE(gnome);
}

std::filesystem::path GnomeShellExtension::folder() const {
    return dataHome / "gnome-shell" / "extensions" / uuid;
}

bool GnomeShellExtension::isInstalled() const {
    for (const QString& name : files) {
        QFile file(QString::fromStdString((folder() / name.toStdString()).string()));
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != bundled(flavour, name)) {
            return false;
        }
    }
    return true;
}

bool GnomeShellExtension::install() const {
    std::error_code error;
    std::filesystem::create_directories(folder(), error);
    if (error) {
        return false;
    }
    for (const QString& name : files) {
        QFile file(QString::fromStdString((folder() / name.toStdString()).string()));
        QByteArray content = bundled(flavour, name);
        if (content.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(content) != content.size()) {
            return false;
        }
    }
    return true;
}

std::optional<int> GnomeShellExtension::runningShellMajor(const QDBusConnection& bus) {
    auto get = QDBusMessage::createMethodCall("org.gnome.Shell", "/org/gnome/Shell",
                                              "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.gnome.Shell") << QStringLiteral("ShellVersion");
    QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, 3000);
    if (!reply.isValid()) {
        return std::nullopt;
    }
    bool isNumber = false;
    int major = reply.value().variant().toString().section('.', 0, 0).toInt(&isNumber);
    return isNumber ? std::optional<int>(major) : std::nullopt;
}

bool GnomeShellExtension::isEnabled() const {
    auto enabled = gsettings({"get", "org.gnome.shell", "enabled-extensions"});
    return enabled && quotedItems(*enabled).contains(quotedUuid);
}

bool GnomeShellExtension::enable() const {
    auto enabled = gsettings({"get", "org.gnome.shell", "enabled-extensions"});
    if (!enabled) {
        return false;
    }
    QStringList items = quotedItems(*enabled);
    if (!items.contains(quotedUuid)) {
        items << quotedUuid;
    }
    return gsettings({"set", "org.gnome.shell", "enabled-extensions", "[" + items.join(", ") + "]"})
        .has_value();
}
