#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_set>

// The unique names of the latest clients seen leaving the bus. The bus never hands a unique name out
// twice, so a name once gone stays gone: the calls it left queued can be dropped without asking the bus
// about each. Bounded: past the limit the oldest name is forgotten, and asked about again if it ever shows
// up.
class DepartedSenders {
  public:
    explicit DepartedSenders(std::size_t limit) : limit(limit) {}

    bool contains(const std::string& sender) const { return names.contains(sender); }
    void add(const std::string& sender);

  private:
    std::size_t limit;
    std::unordered_set<std::string> names;
    std::deque<std::string> order;  // oldest first
};
