#include <gtest/gtest.h>
#include <string>

#include "LoadScout/ClientWatch.h"

// The sender goes into a match rule in quotes: only what the bus hands out as a unique name may.
TEST(ClientWatch, TakesOnlyTheBussUniqueNames) {
    const struct {
        std::string name;
        bool unique;
    } cases[] = {
        {":1.42", true},
        {":abc_DEF-9.x", true},
        {":" + std::string(254, '1'), true},
        {":" + std::string(255, '1'), false},
        {":", false},
        {"", false},
        {"org.example.Client", false},
        {"1.42", false},
        {":1.42'", false},
        {":1.42',arg0='x", false},
        {":1 42", false},
        {":1.4\\2", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClientWatch::isUniqueName(c.name), c.unique) << c.name;
    }
}
