/*
 * Holds settings as text in a map that tests can read and fill directly, with nothing touching the
 * disk.
 */
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/Settings.h"

class FakeSettings final : public Settings {
  public:
    std::optional<std::string> value(const std::string& key) const override {
        auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }
    void setValue(const std::string& key, const std::string& text) override { values[key] = text; }
    /* Only reports the flag; setValue() stores the text whatever it says. */
    bool isWritable() const override { return writable; }
    std::string location() const override { return "/home/user/.config/RepBreak/RepBreak.ini"; }

    std::map<std::string, std::string> values;
    bool writable = true;
};
