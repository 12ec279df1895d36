#pragma once

#include <optional>
#include <string>

// The installed application bundle the executable belongs to.
class Bundle {
  public:
    virtual ~Bundle() = default;
    //! None when the executable runs outside an installed bundle (from a build tree, say).
    virtual std::optional<std::string> identifier() const = 0;
    //! A file: URL of a resource the bundle ships; none when it is missing.
    virtual std::optional<std::string> urlForResource(const std::string& name) const = 0;
};
