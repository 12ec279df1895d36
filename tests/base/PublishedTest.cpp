/*
 * Counts the calls observers get from a Published value: a write notifies even when the value
 * stays equal, and a dropped or cancelled Subscription ends the calls.
 */
#include <gtest/gtest.h>
#include <vector>

#include "base/Published.h"

TEST(Published, NotifiesEveryWriteAlsoWhenUnchanged) {
    Published<int> value(1);
    std::vector<int> seen;
    Subscription subscription = value.subscribe([&](const int& v) { seen.push_back(v); });
    // Equal to the initial value, yet reported. Subscribing itself reports nothing, or seen would
    // begin with two 1s.
    value = 1;
    value = 2;
    value = 2;
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(value.get(), 2);
}

TEST(Published, DroppedSubscriptionStopsNotifications) {
    Published<int> value(0);
    int calls = 0;
    {
        Subscription subscription = value.subscribe([&](const int&) { ++calls; });
        value = 1;
    }
    value = 2;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value.observerCount(), 0u);
}

TEST(Published, ObserverMayCancelItselfAndOthersWhileNotified) {
    Published<int> value(0);
    // Both handles exist before the first lambda, which captures them by reference and cancels
    // them during the first write.
    Subscription first;
    Subscription second;
    int secondCalls = 0;
    first = value.subscribe([&](const int&) {
        first.cancel();
        second.cancel();
    });
    second = value.subscribe([&](const int&) { ++secondCalls; });
    value = 1;
    value = 2;
    // A cancelled observer is not called, not even later in the round that cancelled it.
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(value.observerCount(), 0u);
}
