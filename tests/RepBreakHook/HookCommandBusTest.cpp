// The installed repbreak-hook as the agents run it: against a private bus where a receiver owns the
// application's name, with no receiver, with no bus, with a bus that never answers, with input that never
// ends. It must deliver exactly the five strings, print nothing, exit 0 and never hang.
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "interface/AgentEventNames.h"
#include "tests/support/AgentEventWitness.h"
#include "tests/support/HookProcess.h"
#include "tests/support/PrivateSessionBus.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The name that ties the parts together: the receivers own it, the service file makes it
// startable, and the hook's calls have to arrive under it.
const std::string busName = REPBREAK_BUNDLE_IDENTIFIER;

using Received = AgentEventWitness::Call;
using HookRun = HookProcess::Run;

//! Runs repbreak-hook with the arguments, `input` on its standard input; `keepInputOpen` never closes it.
HookRun runHook(const std::vector<std::string>& arguments, const std::string& input,
                bool keepInputOpen = false) {
    return HookProcess::run(REPBREAK_HOOK_PATH, arguments, input, keepInputOpen);
}

// The fields that are wanted stand among others that must not be passed on, the prompt above all.
const std::string claudePrompt =
    R"({"session_id":"0b6e1c2a-77aa","transcript_path":"/home/ana/.claude/projects/shop/0b6e1c2a.jsonl",)"
    R"("cwd":"/home/ana/src/shop","permission_mode":"default","hook_event_name":"UserPromptSubmit",)"
    R"("prompt":"the prompt RepBreak never reads"})";

// Gives each case a private bus on which the application could be started: the service file for
// its name points to a script that leaves a mark. A call that allowed starting would show as that
// file, with no real application involved.
class HookCommandBusTest : public testing::Test {
  protected:
    void SetUp() override {
        // The steps build on each other: the folder has to exist for the script, and script and
        // service file are written before the bus starts, so that it knows the name from the
        // beginning.
        ASSERT_TRUE(services.isValid());
        // Were the hook's call to start the application, this would run and leave its mark.
        std::filesystem::path starter = std::filesystem::path(services.path().toStdString()) / "start.sh";
        std::ofstream(starter) << "#!/bin/sh\ntouch '" << activated() << "'\nsleep 5\n";
        // A newly written file is not executable, and the bus could not run it; the mark would
        // then be missing for the wrong reason.
        std::filesystem::permissions(starter, std::filesystem::perms::owner_all);
        ASSERT_TRUE(PrivateSessionBus::writeServiceFile(services.path(), QString::fromStdString(busName),
                                                        QString::fromStdString(starter.string())));
        ASSERT_TRUE(bus.start()) << bus.error().toStdString();
    }
    std::string activated() const { return services.filePath("activated").toStdString(); }

    // Declared before the bus, which is built from its path, and so removed only after the bus is
    // gone.
    QTemporaryDir services;
    PrivateSessionBus bus{services.path()};
};

TEST_F(HookCommandBusTest, DeliversTheFiveStringsOfEachAgentsEventAndNothingElse) {
    AgentEventWitness receiver(busName);
    // Without the name the calls would have no one to go to, and each wait below would run into
    // its limit.
    ASSERT_TRUE(receiver.owns());
    // The expected strings stand in the order of the call: agent, event, kind, session, folder.
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::vector<std::string> expected;
    };
    // Claude and gemini hand over the payload on standard input, codex as an argument, where type
    // is the event and thread-id the session. An event without a kind still sends five strings,
    // the third one empty. The non-ASCII folder has to arrive unchanged.
    const std::vector<Case> cases{
        {{"claude"}, claudePrompt, {"claude", "UserPromptSubmit", "", "0b6e1c2a-77aa", "/home/ana/src/shop"}},
        {{"claude"},
         R"({"session_id":"s1","transcript_path":"/t","cwd":"/w","hook_event_name":"Notification",)"
         R"("message":"Claude needs your permission to use Bash","notification_type":"permission_prompt"})",
         {"claude", "Notification", "permission_prompt", "s1", "/w"}},
        {{"gemini"},
         R"({"session_id":"g1","transcript_path":"/t","cwd":"/home/ana/Grüße","hook_event_name":"AfterAgent",)"
         R"("timestamp":"2026-12-01T10:00:00Z","prompt":"p","prompt_response":"r","stop_hook_active":false})",
         {"gemini", "AfterAgent", "", "g1", "/home/ana/Grüße"}},
        {{"codex", R"({"type":"agent-turn-complete","thread-id":"th-7","turn-id":"1","cwd":"/c",)"
                   R"("input-messages":["secret"],"last-assistant-message":"done"})"},
         "",
         {"codex", "agent-turn-complete", "", "th-7", "/c"}},
    };
    // The receiver keeps its calls from run to run, so run i has to bring the count to i + 1, and
    // the call at index i is the one it sent.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        HookRun run = runHook(cases[i].arguments, cases[i].input);
        EXPECT_EQ(run.status, 0) << i;
        EXPECT_EQ(run.output, "") << i;
        // The hook asks for no reply and may be gone before the receiver has seen its call, hence
        // the wait.
        ASSERT_TRUE(receiver.waitForCalls(i + 1, 3s)) << i;
        Received call = receiver.calls().at(i);
        EXPECT_EQ(call.path, "/dev/repbreak/RepBreak");
        EXPECT_EQ(call.interface, AgentEventNames::interfaceName);
        EXPECT_EQ(call.member, AgentEventNames::event);
        EXPECT_EQ(call.signature, AgentEventNames::eventSignature);
        EXPECT_EQ(call.strings, cases[i].expected) << i;
        // Without a reply to wait for the hook can exit at once, and without auto-start an agent's
        // event never launches the application.
        EXPECT_FALSE(call.expectsReply);
        EXPECT_FALSE(call.autoStarts);
    }
    // An extra call could still be on its way; it gets time to arrive before the total is
    // compared.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(receiver.calls().size(), cases.size());
}

TEST_F(HookCommandBusTest, MalformedInputSendsNothing) {
    AgentEventWitness receiver(busName);
    ASSERT_TRUE(receiver.owns());
    // In order: plain text, no input, an array around the object, an object without its closing
    // brace, 3 << 20 = 3145728 opening braces, a broken codex argument, an unknown agent and no
    // agent. The last two come with a good payload, so only the arguments can make the hook stay
    // silent.
    const std::vector<std::pair<std::vector<std::string>, std::string>> runs{
        {{"claude"}, "not json"},
        {{"claude"}, ""},
        {{"gemini"}, R"([{"hook_event_name":"BeforeTool"}])"},
        {{"claude"}, R"({"hook_event_name":"Stop","session_id":"s")"},
        {{"claude"}, std::string(3 << 20, '{')},
        {{"codex", "{not json"}, ""},
        {{"aider"}, claudePrompt},
        {{}, claudePrompt},
    };
    for (const auto& [arguments, input] : runs) {
        HookRun run = runHook(arguments, input);
        // Cut to 40 characters, or a failure would print the three million braces.
        EXPECT_EQ(run.status, 0) << input.substr(0, 40);
        EXPECT_EQ(run.output, "");
    }
    // One good event after them: it arrives, and is the only call.
    runHook({"claude"}, claudePrompt);
    ASSERT_TRUE(receiver.waitForCalls(1, 3s));
    // Leaves time for a late call from one of the runs before, which would raise the count above
    // one.
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(receiver.calls().size(), 1U);
    EXPECT_EQ(receiver.calls()[0].strings.at(1), "UserPromptSubmit");
}

TEST_F(HookCommandBusTest, TakesAllOfALargePayloadSoThatTheAgentsWriteCompletes) {
    AgentEventWitness receiver(busName);
    ASSERT_TRUE(receiver.owns());
    // A Claude Code PostToolUse after reading a large file: far more than a pipe holds.
    std::string payload =
        R"({"session_id":"s","transcript_path":"/t","cwd":"/w","hook_event_name":"PostToolUse",)"
        R"("tool_name":"Read","tool_input":{"file_path":"/w/big.log"},"tool_response":{"content":")" +
        std::string(600000, 'x') + R"("}})";
    // A pipe on Linux holds 64 KiB by default, so writing these 600000 bytes completes only while
    // the hook keeps reading.
    HookRun run = runHook({"claude"}, payload);
    EXPECT_EQ(run.status, 0);
    // The event, session and folder all come before the large content, yet the hook has to read on
    // to the end: stopping early would break the agent's write.
    EXPECT_TRUE(run.inputTaken);
    ASSERT_TRUE(receiver.waitForCalls(1, 3s));
    EXPECT_EQ(receiver.calls()[0].strings,
              (std::vector<std::string>{"claude", "PostToolUse", "", "s", "/w"}));
}

TEST_F(HookCommandBusTest, WithoutRepBreakItExitsAtOnceAndStartsNothing) {
    // No receiver is made here, so nobody owns the name and only the service file could bring
    // someone to answer.
    HookRun run = runHook({"claude"}, claudePrompt);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_LT(run.took, 2s);
    // The bus would start the script on its own, perhaps after the hook has exited, so the mark is
    // looked for only after a pause.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(std::filesystem::exists(activated()));
}

TEST_F(HookCommandBusTest, ChainsTheUsersOwnNotifyProgramWithThePayload) {
    AgentEventWitness receiver(busName);
    ASSERT_TRUE(receiver.owns());
    std::string mark = services.filePath("notified").toStdString();
    std::string payload = R"({"type":"agent-turn-complete","thread-id":"t","cwd":"/c"})";
    // What follows --then is the user's program with its own arguments, and the payload comes
    // last. For sh -c the word after the script is $0, so "first" becomes $1 and the payload $2,
    // which the script writes to the mark joined by a bar.
    HookRun run = runHook({"codex", "--then", "/bin/sh", "-c",
                           "printf '%s|%s' \"$1\" \"$2\" > '" + mark + "'", "sh", "first", payload},
                          "");
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(receiver.waitForCalls(1, 3s));
    // Chaining comes on top of the event and does not replace it.
    EXPECT_EQ(receiver.calls()[0].strings.at(1), "agent-turn-complete");
    std::ifstream written(mark);
    std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "first|" + payload);
}

TEST(HookCommandWithoutBusTest, NeverHangsOnABusThatIsGoneSilentOrAnInputThatNeverEnds) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::string socketPath = folder.filePath("silent").toStdString();
    // A bus that takes the connection and never says a word.
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    // std::string::copy adds no terminator; the zeroed structure and the one byte held back supply
    // it.
    socketPath.copy(socketAddress.sun_path, sizeof(socketAddress.sun_path) - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&socketAddress), sizeof(socketAddress)), 0);
    // No one ever calls accept: connections wait in the backlog, so connecting succeeds and the
    // first answer never comes.
    ASSERT_EQ(::listen(listener, 8), 0);

    // The flag says whether standard input stays open. The rounds are a silent bus, a socket that
    // does not exist, no address at all, and a silent bus together with an input that does not
    // end.
    const std::vector<std::pair<std::string, bool>> buses{
        {"unix:path=" + socketPath, false},
        {"unix:path=" + folder.filePath("missing").toStdString(), false},
        {"", false},
        {"unix:path=" + socketPath, true},
    };
    for (const auto& [address, inputStaysOpen] : buses) {
        // Without an address the bus is looked for under XDG_RUNTIME_DIR, so that points to a
        // folder never created; otherwise the hook could find the bus of the real session.
        if (address.empty()) {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            ::setenv("XDG_RUNTIME_DIR", folder.filePath("none").toStdString().c_str(), 1);
        } else {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        }
        // The first 20 characters end inside the session id, before any event name, so the hook
        // cannot finish by having found its fields; it has to give up waiting for more.
        HookRun run =
            runHook({"claude"}, inputStaysOpen ? claudePrompt.substr(0, 20) : claudePrompt, inputStaysOpen);
        EXPECT_EQ(run.status, 0) << address;
        EXPECT_EQ(run.output, "") << address;
        // sd-bus alone would wait 25 s for the greeting's answer.
        EXPECT_LT(run.took, 2s) << address;
    }
    ::close(listener);
}

}  // namespace
