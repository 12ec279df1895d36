#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// A fixed set of application names that matches names regardless of case (the locale-independent
// Unicode default lower-case mapping) and of canonically equivalent spellings, and nothing else: no
// prefix, suffix or substring matches, except that a set made to accept versions also matches a member
// followed by a space and a version ("PyCharm 2024.3", as JetBrains Toolbox names its entries). Members
// keep the order they were given in.
class AppNameSet {
  public:
    enum class Versions { rejected, accepted };

    AppNameSet(std::initializer_list<const char*> names);
    explicit AppNameSet(const std::vector<std::string>& names, Versions versions = Versions::rejected);

    //! The matching key of a name: lower-cased and canonically decomposed.
    static std::string fold(std::string_view name);

    bool contains(std::string_view name) const { return containsFolded(fold(name)); }
    bool containsFolded(const std::string& foldedName) const;

    const std::vector<std::string>& members() const { return names; }
    std::size_t size() const { return names.size(); }
    //! The members joined with ", ", in their order.
    std::string joined() const;

  private:
    std::vector<std::string> names;
    std::unordered_set<std::string> folded;
    Versions versions = Versions::rejected;
};
