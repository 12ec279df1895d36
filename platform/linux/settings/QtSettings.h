#pragma once

#include <QSettings>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/Console.h"
#include "platform/Settings.h"

// User preferences in an INI file under the organisation "RepBreak" ($XDG_CONFIG_HOME/RepBreak/).
// Anything there but a regular file (a FIFO, whose read would wait for ever, or a device), or a file
// larger than settings ever are, is refused with one line on the console: the store then reads as empty
// and cannot be written, as when the file cannot be read.
class QtSettings final : public Settings {
  public:
    QtSettings(const QString& application, Console& console);
    std::optional<std::string> value(const std::string& key) const override;
    void setValue(const std::string& key, const std::string& text) override;
    bool isWritable() const override;
    std::string location() const override { return path.toStdString(); }

    QString fileName() const { return path; }

  private:
    static constexpr std::uintmax_t largestFile = 1 << 20;

    //! Why the file is not one to read or write, if it is not.
    std::optional<std::string> refusal() const;
    //! True (after saying so once) when the file is not one to read or write.
    bool refused();

    Console& console;
    QString path;
    bool refusalGiven = false;
    //! None while the file is refused.
    std::unique_ptr<QSettings> settings;
    //! What was set while the file was refused, until the process ends.
    std::map<std::string, std::string> unsaved;
    //! A write that failed once (a full disk, a folder made read-only later) marks the store unwritable.
    bool writeFailed = false;
};
