/*
 * Keeps a bounded set of names, with a queue that picks the oldest to drop.
 */
#include "LoadScout/DepartedSenders.h"

void DepartedSenders::add(const std::string& sender) {
    if (limit == 0 || !names.insert(sender).second) {
        return;
    }
    order.push_back(sender);
    if (order.size() > limit) {
        names.erase(order.front());
        order.pop_front();
    }
}
