#include "platform/linux/settings/QtSettings.h"

QtSettings::QtSettings(const QString& application)
    : settings(QSettings::IniFormat, QSettings::UserScope, "RepBreak", application) {}

std::optional<std::string> QtSettings::value(const std::string& key) const {
    QVariant stored = settings.value(QString::fromStdString(key));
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
    settings.setValue(QString::fromStdString(key), QString::fromStdString(text));
    settings.sync();
    // QSettings keeps a value it could not write in memory and says so only here.
    if (settings.status() != QSettings::NoError) {
        writeFailed = true;
    }
}

bool QtSettings::isWritable() const {
    return !writeFailed && settings.isWritable();
}
