/*
 * Serves a bundle identifier and resource URLs from public fields that a test fills in.
 */
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/Bundle.h"

class FakeBundle final : public Bundle {
  public:
    std::optional<std::string> identifier() const override { return bundleIdentifier; }
    std::optional<std::string> urlForResource(const std::string& name) const override {
        /* A name missing from the map gives none; one mapped to an empty string gives that string. */
        auto found = resources.find(name);
        return found == resources.end() ? std::nullopt : std::optional(found->second);
    }

    std::optional<std::string> bundleIdentifier = "dev.repbreak.RepBreak";
    std::map<std::string, std::string> resources;
};
