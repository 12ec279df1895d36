#pragma once

#include <optional>
#include <string>
#include <utility>

// What stands in front on the desktop: an application with the names it is known by, no application at
// all (no window has the focus: the desktop was clicked, the last window closed), or a window that
// cannot be named.
class FrontmostApplication {
  public:
    //! `name` is the one the user knows, in the user's language: shown and logged. `untranslatedName` is
    //! the name before translation, when the application has one apart.
    static FrontmostApplication application(std::string name,
                                            std::optional<std::string> untranslatedName = std::nullopt) {
        return FrontmostApplication(Kind::application, std::move(name), std::move(untranslatedName));
    }
    static FrontmostApplication none() { return FrontmostApplication(Kind::none, {}, std::nullopt); }
    static FrontmostApplication unnamed() { return FrontmostApplication(Kind::unnamed, {}, std::nullopt); }
    //! For a desktop whose missing name means that no application is in front.
    static FrontmostApplication applicationOrNone(std::optional<std::string> name) {
        return name ? application(std::move(*name)) : none();
    }

    bool isApplication() const { return kind == Kind::application; }
    //! True when no application is in front: the user is in none.
    bool isNone() const { return kind == Kind::none; }
    bool isUnnamed() const { return kind == Kind::unnamed; }
    //! Empty unless an application is in front.
    const std::string& name() const { return shownName; }
    const std::optional<std::string>& untranslatedName() const { return untranslated; }

    bool operator==(const FrontmostApplication&) const = default;

  private:
    enum class Kind { application, none, unnamed };
    FrontmostApplication(Kind kind, std::string name, std::optional<std::string> untranslatedName)
        : kind(kind), shownName(std::move(name)), untranslated(std::move(untranslatedName)) {}

    Kind kind;
    std::string shownName;
    std::optional<std::string> untranslated;
};
