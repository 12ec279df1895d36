// The installed repbreak-hook as the agents run it: against a private bus where a receiver owns the
// application's name, with no receiver, with no bus, with a bus that never answers, with input that never
// ends. It must deliver exactly the five strings, print nothing, exit 0 and never hang.
#include <QTemporaryDir>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "interface/AgentEventNames.h"
#include "tests/support/PrivateSessionBus.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string busName = REPBREAK_BUNDLE_IDENTIFIER;

struct Received {
    std::string path, interface, member, signature;
    std::vector<std::string> strings;
    bool expectsReply = true;
    bool autoStarts = true;
};

// Owns the application's name on the bus and keeps every method call that reaches it.
class Receiver {
  public:
    Receiver() : thread([this] { run(); }) {
        while (!ready && !failed) {
            std::this_thread::sleep_for(1ms);
        }
    }
    ~Receiver() {
        stopping = true;
        thread.join();
    }
    bool owns() const { return ready; }
    std::vector<Received> calls() {
        std::lock_guard lock(mutex);
        return received;
    }
    bool waitForCalls(std::size_t count, std::chrono::milliseconds limit) {
        auto end = Clock::now() + limit;
        while (calls().size() < count && Clock::now() < end) {
            std::this_thread::sleep_for(2ms);
        }
        return calls().size() >= count;
    }

  private:
    static int keep(sd_bus_message* message, void* self, sd_bus_error* /*error*/) {
        if (sd_bus_message_is_method_call(message, nullptr, nullptr) > 0) {
            static_cast<Receiver*>(self)->record(message);
        }
        return 0;
    }
    void record(sd_bus_message* message) {
        Received call{
            sd_bus_message_get_path(message) ? sd_bus_message_get_path(message) : "",
            sd_bus_message_get_interface(message) ? sd_bus_message_get_interface(message) : "",
            sd_bus_message_get_member(message) ? sd_bus_message_get_member(message) : "",
            sd_bus_message_get_signature(message, 1) ? sd_bus_message_get_signature(message, 1) : "",
            {},
            sd_bus_message_get_expect_reply(message) > 0,
            sd_bus_message_get_auto_start(message) > 0};
        const char* text = nullptr;
        while (sd_bus_message_read_basic(message, 's', &text) > 0) {
            call.strings.emplace_back(text);
        }
        std::lock_guard lock(mutex);
        received.push_back(call);
    }
    void run() {
        sd_bus* bus = nullptr;
        if (sd_bus_open_user(&bus) < 0 || sd_bus_add_filter(bus, nullptr, keep, this) < 0 ||
            sd_bus_request_name(bus, busName.c_str(), 0) < 0) {
            failed = true;
            sd_bus_unref(bus);
            return;
        }
        ready = true;
        while (!stopping) {
            if (sd_bus_process(bus, nullptr) > 0) {
                continue;
            }
            sd_bus_wait(bus, 20000);
        }
        sd_bus_flush_close_unref(bus);
    }

    std::mutex mutex;
    std::vector<Received> received;
    std::atomic<bool> ready{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> stopping{false};
    std::thread thread;
};

struct HookRun {
    int status = -1;
    std::string output;
    std::chrono::milliseconds took{};
};

//! Runs repbreak-hook with the arguments, `input` on its standard input; `keepInputOpen` never closes it.
HookRun runHook(const std::vector<std::string>& arguments, const std::string& input,
                bool keepInputOpen = false) {
    std::array<int, 2> in{};
    std::array<int, 2> out{};
    if (::pipe2(in.data(), O_CLOEXEC) != 0 || ::pipe2(out.data(), O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> words{REPBREAK_HOOK_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    auto start = Clock::now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    HookRun run;
    if (spawned == 0) {
        std::signal(SIGPIPE, SIG_IGN);
        [[maybe_unused]] ssize_t ignored = ::write(in[1], input.data(), input.size());
        if (!keepInputOpen) {
            ::close(in[1]);
        }
        std::array<char, 4096> buffer{};
        for (ssize_t count = 0; (count = ::read(out[0], buffer.data(), buffer.size())) > 0;) {
            run.output.append(buffer.data(), static_cast<std::size_t>(count));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (keepInputOpen) {
        ::close(in[1]);
    }
    ::close(out[0]);
    return run;
}

const std::string claudePrompt =
    R"({"session_id":"0b6e1c2a-77aa","transcript_path":"/home/ana/.claude/projects/shop/0b6e1c2a.jsonl",)"
    R"("cwd":"/home/ana/src/shop","permission_mode":"default","hook_event_name":"UserPromptSubmit",)"
    R"("prompt":"the prompt RepBreak never reads"})";

class HookCommandBusTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(services.isValid());
        // Were the hook's call to start the application, this would run and leave its mark.
        std::filesystem::path starter = std::filesystem::path(services.path().toStdString()) / "start.sh";
        std::ofstream(starter) << "#!/bin/sh\ntouch '" << activated() << "'\nsleep 5\n";
        std::filesystem::permissions(starter, std::filesystem::perms::owner_all);
        ASSERT_TRUE(PrivateSessionBus::writeServiceFile(services.path(), QString::fromStdString(busName),
                                                        QString::fromStdString(starter.string())));
        ASSERT_TRUE(bus.start()) << bus.error().toStdString();
    }
    std::string activated() const { return services.filePath("activated").toStdString(); }

    QTemporaryDir services;
    PrivateSessionBus bus{services.path()};
};

TEST_F(HookCommandBusTest, DeliversTheFiveStringsOfEachAgentsEventAndNothingElse) {
    Receiver receiver;
    ASSERT_TRUE(receiver.owns());
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::vector<std::string> expected;
    };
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
    for (std::size_t i = 0; i < cases.size(); ++i) {
        HookRun run = runHook(cases[i].arguments, cases[i].input);
        EXPECT_EQ(run.status, 0) << i;
        EXPECT_EQ(run.output, "") << i;
        ASSERT_TRUE(receiver.waitForCalls(i + 1, 3s)) << i;
        Received call = receiver.calls().at(i);
        EXPECT_EQ(call.path, "/dev/repbreak/RepBreak");
        EXPECT_EQ(call.interface, AgentEventNames::interfaceName);
        EXPECT_EQ(call.member, AgentEventNames::event);
        EXPECT_EQ(call.signature, AgentEventNames::eventSignature);
        EXPECT_EQ(call.strings, cases[i].expected) << i;
        EXPECT_FALSE(call.expectsReply);
        EXPECT_FALSE(call.autoStarts);
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(receiver.calls().size(), cases.size());
}

TEST_F(HookCommandBusTest, MalformedInputSendsNothing) {
    Receiver receiver;
    ASSERT_TRUE(receiver.owns());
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
        EXPECT_EQ(run.status, 0) << input.substr(0, 40);
        EXPECT_EQ(run.output, "");
    }
    // One good event after them: it arrives, and is the only call.
    runHook({"claude"}, claudePrompt);
    ASSERT_TRUE(receiver.waitForCalls(1, 3s));
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(receiver.calls().size(), 1U);
    EXPECT_EQ(receiver.calls()[0].strings.at(1), "UserPromptSubmit");
}

TEST_F(HookCommandBusTest, WithoutRepBreakItExitsAtOnceAndStartsNothing) {
    HookRun run = runHook({"claude"}, claudePrompt);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_LT(run.took, 2s);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(std::filesystem::exists(activated()));
}

TEST_F(HookCommandBusTest, ChainsTheUsersOwnNotifyProgramWithThePayload) {
    Receiver receiver;
    ASSERT_TRUE(receiver.owns());
    std::string mark = services.filePath("notified").toStdString();
    std::string payload = R"({"type":"agent-turn-complete","thread-id":"t","cwd":"/c"})";
    HookRun run = runHook({"codex", "--then", "/bin/sh", "-c",
                           "printf '%s|%s' \"$1\" \"$2\" > '" + mark + "'", "sh", "first", payload},
                          "");
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(receiver.waitForCalls(1, 3s));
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
    socketPath.copy(socketAddress.sun_path, sizeof(socketAddress.sun_path) - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&socketAddress), sizeof(socketAddress)), 0);
    ASSERT_EQ(::listen(listener, 8), 0);

    const std::vector<std::pair<std::string, bool>> buses{
        {"unix:path=" + socketPath, false},
        {"unix:path=" + folder.filePath("missing").toStdString(), false},
        {"", false},
        {"unix:path=" + socketPath, true},
    };
    for (const auto& [address, inputStaysOpen] : buses) {
        if (address.empty()) {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            ::setenv("XDG_RUNTIME_DIR", folder.filePath("none").toStdString().c_str(), 1);
        } else {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        }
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
