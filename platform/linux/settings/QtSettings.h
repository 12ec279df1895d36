#pragma once

#include <QSettings>

#include "platform/Settings.h"

// User preferences in an INI file under the organisation "RepBreak" ($XDG_CONFIG_HOME/RepBreak/).
class QtSettings final : public Settings {
  public:
    explicit QtSettings(const QString& application);
    std::optional<std::string> value(const std::string& key) const override;
    void setValue(const std::string& key, const std::string& text) override;
    bool isWritable() const override;
    std::string location() const override { return settings.fileName().toStdString(); }

    QString fileName() const { return settings.fileName(); }

  private:
    QSettings settings;
    //! A write that failed once (a full disk, a folder made read-only later) marks the store unwritable.
    bool writeFailed = false;
};
