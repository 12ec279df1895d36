/*
 * Checks how the client opens its service connection, what it logs on a loss and when it opens a
 * replacement. Losses are raised through the fake connector and time passes on a virtual loop, so
 * the one-second reconnect delay costs no real waiting. A reconnect needs the loop to advance,
 * which lets a test look at the gap in which the client holds no connection.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "RepBreak/detection/ProcessMonitorClient.h"
#include "platform/testing/FakeServiceConnector.h"
#include "platform/testing/RecordingConsole.h"
#include "platform/testing/VirtualMainLoop.h"

namespace {

// The client comes last because its initializer uses the three fakes above it, and members are
// built in declaration order.
struct ClientHarness {
    VirtualMainLoop loop;
    RecordingConsole console;
    FakeServiceConnector connector;
    std::shared_ptr<ProcessMonitorClient> client =
        ProcessMonitorClient::create({loop, console, connector}, "dev.repbreak.RepBreak.LoadScout");
};

const std::string invalidated = "\u26A0\uFE0F [XPC] Connection invalidated, reconnecting...";
const std::string interrupted = "\u26A0\uFE0F [XPC] Connection interrupted";

}  // namespace

TEST(ProcessMonitorClient, ConnectsByServiceNameAndResumes) {
    ClientHarness h;
    EXPECT_EQ(h.connector.requestedNames, std::vector<std::string>{"dev.repbreak.RepBreak.LoadScout"});
    ASSERT_NE(h.client->connection(), nullptr);
    EXPECT_EQ(h.client->connection(), h.connector.connections.back());
    EXPECT_TRUE(h.connector.latest().resumed);
    EXPECT_TRUE(h.console.entries().empty());
}

TEST(ProcessMonitorClient, InterruptionOnlyLogsAndKeepsTheConnection) {
    ClientHarness h;
    auto before = h.client->connection();
    h.connector.latest().interrupt();
    // Well past the one-second reconnect delay, so a reconnect wrongly scheduled by the
    // interruption would show up as a second connection.
    h.loop.advance(Seconds(5));
    EXPECT_EQ(h.console.entries(), std::vector<std::string>{interrupted});
    EXPECT_EQ(h.client->connection(), before);
    EXPECT_EQ(h.connector.connections.size(), 1u);
}

TEST(ProcessMonitorClient, InvalidationClearsAndReconnectsOneSecondLater) {
    ClientHarness h;
    h.connector.latest().invalidate();
    EXPECT_EQ(h.console.entries(), std::vector<std::string>{invalidated});
    EXPECT_EQ(h.client->connection(), nullptr);
    // 0.999 s and then 0.001 s make up the full delay, which catches a reconnect that comes a
    // millisecond early.
    h.loop.advance(Seconds(0.999));
    EXPECT_EQ(h.client->connection(), nullptr);
    h.loop.advance(Seconds(0.001));
    ASSERT_EQ(h.connector.connections.size(), 2u);
    EXPECT_EQ(h.client->connection(), h.connector.connections[1]);
    EXPECT_TRUE(h.connector.connections[1]->resumed);

    // The new connection has its own handlers: a second loss reconnects again.
    h.connector.latest().invalidate();
    h.loop.advance(Seconds(1));
    EXPECT_EQ(h.connector.connections.size(), 3u);
}

TEST(ProcessMonitorClient, NoConnectionObjectLeavesTheFieldEmpty) {
    VirtualMainLoop loop;
    RecordingConsole console;
    FakeServiceConnector connector;
    connector.makesConnections = false;
    auto client = ProcessMonitorClient::create({loop, console, connector}, "x.LoadScout");
    EXPECT_EQ(client->connection(), nullptr);
    EXPECT_TRUE(console.entries().empty());
}

TEST(ProcessMonitorClient, ReconnectScheduledForAGoneClientDoesNothing) {
    ClientHarness h;
    auto connection = h.connector.connections.back();
    h.client.reset();
    // The handler still logs without the client, but the reconnect due one second later must
    // request nothing.
    connection->invalidate();
    h.loop.advance(Seconds(2));
    EXPECT_EQ(h.connector.connections.size(), 1u);
    EXPECT_EQ(h.console.entries(), std::vector<std::string>{invalidated});
}

TEST(ProcessMonitorClient, InvalidationFromAnotherThreadRacesNoRead) {
    ClientHarness h;
    auto connection = h.connector.connections.back();
    std::atomic<bool> done = false;
    std::thread platformThread([&] {
        connection->invalidate();
        done = true;
    });
    int reads = 0;
    // The loop is not advanced here, so no reconnect can slip in and the field must be empty after
    // the join. The number of reads depends on scheduling and is not checked.
    while (!done) {
        reads += h.client->connection() ? 1 : 0;
    }
    platformThread.join();
    EXPECT_EQ(h.client->connection(), nullptr);
    h.loop.advance(Seconds(1));
    EXPECT_NE(h.client->connection(), nullptr);
    (void)reads;
}
