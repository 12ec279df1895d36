#pragma once

#include <QString>
#include <optional>
#include <string>

#include "platform/Bundle.h"

// The installed bundle around the executable: prefix/bin/repbreak beside prefix/share/repbreak/, whose
// Info.ini names the bundle. Found from the executable's real path, so a symlink to it works too.
class QtBundle final : public Bundle {
  public:
    //! The bundle of the running executable.
    QtBundle();
    //! The bundle whose resources live in this folder (prefix/share/repbreak).
    explicit QtBundle(const QString& resourceFolder);

    std::optional<std::string> identifier() const override { return bundleIdentifier; }
    std::optional<std::string> urlForResource(const std::string& name) const override;

  private:
    void load();

    QString resources;
    std::optional<std::string> bundleIdentifier;
};
