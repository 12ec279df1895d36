#include "platform/linux/settings/QtSettings.h"

#include <QStandardPaths>
#include <filesystem>

#include "base/FileKind.h"

QtSettings::QtSettings(const QString& application, Console& console)
    : console(console),
      path(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/RepBreak/" +
           application + ".ini") {
    // QSettings reads the file as it is made: the kind of file is checked before.
    if (!refused()) {
        settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
}

std::optional<std::string> QtSettings::refusal() const {
    std::string file = path.toStdString();
    if (auto kind = FileKind::otherThanRegular(file)) {
        return "is " + *kind + ", not a regular file";
    }
    // QSettings holds the whole file, and a value read several times over: a list of 100 MB took 1.2 GB.
    std::error_code error;
    if (std::filesystem::file_size(file, error) > largestFile && !error) {
        return "is larger than 1 MiB, far more than settings take";
    }
    return std::nullopt;
}

bool QtSettings::refused() {
    auto reason = refusal();
    if (reason && !refusalGiven) {
        refusalGiven = true;
        console.print("\u26A0\uFE0F [Rep-Break] Settings file " + path.toStdString() + " " + *reason +
                      ": not read or written");
    }
    return reason.has_value();
}

std::optional<std::string> QtSettings::value(const std::string& key) const {
    if (auto set = unsaved.find(key); set != unsaved.end()) {
        return set->second;
    }
    if (!settings) {
        return std::nullopt;
    }
    QVariant stored = settings->value(QString::fromStdString(key));
    if (!stored.isValid()) {
        return std::nullopt;
    }
    // A list ("a, b" in the file) or another type still reads as one text, which the reader judges.
    if (stored.canConvert<QStringList>() && stored.typeId() == QMetaType::QStringList) {
        return stored.toStringList().join(", ").toStdString();
    }
    return stored.toString().toStdString();
}

void QtSettings::setValue(const std::string& key, const std::string& text) {
    // The file may have been replaced since it was read; QSettings would read it again to merge.
    if (!settings || refused()) {
        unsaved[key] = text;
        writeFailed = true;
        return;
    }
    settings->setValue(QString::fromStdString(key), QString::fromStdString(text));
    settings->sync();
    // QSettings keeps a value it could not write in memory and says so only here.
    if (settings->status() != QSettings::NoError) {
        writeFailed = true;
    }
}

bool QtSettings::isWritable() const {
    return settings && !writeFailed && settings->isWritable();
}
