#pragma once

#include <QSettings>

#include "platform/Settings.h"

// User preferences in an INI file under the organisation "RepBreak" ($XDG_CONFIG_HOME/RepBreak/).
class QtSettings final : public Settings {
  public:
    explicit QtSettings(const QString& application);
    std::optional<std::string> value(const std::string& key) const override;
    void setValue(const std::string& key, const std::string& text) override;

    QString fileName() const { return settings.fileName(); }

  private:
    QSettings settings;
};
