// The composition root: the command line first, then the real ports of this desktop, handed to the
// application.

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RepBreak/DesktopPorts.h"
#include "RepBreak/agents/AgentSessions.h"
#include "RepBreak/history/sqlite/StatsCommand.h"
#include "RepBreak/hooks/AgentHooks.h"
#include "RepBreak/shell/AppDelegate.h"
#include "RepBreak/shell/AutostartEntry.h"
#include "RepBreak/shell/CommandLine.h"
#include "RepBreak/shell/views/RepBreakApp.h"
#include "RepBreak/shell/views/ShownTextTranslator.h"
#include "base/LocalTime.h"
#include "platform/linux/bundle/QtBundle.h"
#include "platform/linux/common/qt/PaintThreads.h"
#include "platform/linux/common/wayland/WaylandClient.h"
#include "platform/linux/instance/ApplicationBus.h"
#include "platform/linux/instance/InstanceHandOver.h"
#include "platform/linux/session/DesktopSession.h"

namespace {

constexpr const char* program = "repbreak";

//! The end of the running instance's snooze as HH:MM, or nothing when it cannot be had.
std::string runningSnoozeEnd() {
    std::optional<Instant> end;
    if (ApplicationBus::snoozeEnd(REPBREAK_BUNDLE_IDENTIFIER, end) != ApplicationBus::Delivery::done ||
        !end) {
        return {};
    }
    return LocalTime::format(*end, "%H:%M");
}

//! The running instance's answer to a command of the command line, as an exit code.
int sendToRunningInstance(int argc, char** argv, const CommandLine::Command& command) {
    QCoreApplication core(argc, argv);
    std::string action(command.option->action);
    std::optional<Instant> end;
    if (action == "resume" &&
        ApplicationBus::snoozeEnd(REPBREAK_BUNDLE_IDENTIFIER, end) == ApplicationBus::Delivery::done &&
        !end) {
        std::cout << CommandLine::notSnoozed << std::endl;
        return 0;
    }
    std::string error;
    switch (ApplicationBus::send(REPBREAK_BUNDLE_IDENTIFIER, action, command.minutes, &error)) {
        case ApplicationBus::Delivery::done:
            std::cout << CommandLine::doneText(command,
                                               action == "snooze-until-tomorrow" ? runningSnoozeEnd() : "")
                      << std::endl;
            return 0;
        case ApplicationBus::Delivery::notRunning:
            std::cerr << "Rep-Break is not running" << std::endl;
            return 1;
        case ApplicationBus::Delivery::noBus:
            std::cerr << "Rep-Break is not running (no session bus)" << std::endl;
            return 1;
        case ApplicationBus::Delivery::refused:
            break;
    }
    std::cerr << "Rep-Break refused: " << error << std::endl;
    return 1;
}

//! The running instance's agent sessions, one line each: agent, folder, state and since when.
int printAgentSessions() {
    int argc = 1;
    char name[] = "repbreak";
    char* argv[] = {name, nullptr};
    QCoreApplication core(argc, argv);
    std::vector<ApplicationBus::SessionLine> sessions;
    std::string error;
    switch (ApplicationBus::agentSessions(REPBREAK_BUNDLE_IDENTIFIER, sessions, &error)) {
        case ApplicationBus::Delivery::done:
            break;
        case ApplicationBus::Delivery::notRunning:
        case ApplicationBus::Delivery::noBus:
            std::cerr << "Rep-Break is not running" << std::endl;
            return 1;
        case ApplicationBus::Delivery::refused:
            std::cerr << "Rep-Break refused: " << error << std::endl;
            return 1;
    }
    if (sessions.empty()) {
        std::cout << "No agent sessions known" << std::endl;
    }
    for (const auto& session : sessions) {
        std::cout << session.agent << "  " << session.folder << "  " << session.state << "  since "
                  << LocalTime::format(session.since, "%Y-%m-%d %H:%M:%S") << std::endl;
    }
    return 0;
}

std::string executablePath(const char* fallback) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(fallback) : self.string();
}

//! Writes or removes the autostart entry, as the settings' switch does.
int switchAutostart(bool on, const std::string& executable) {
    QtBundle bundle;
    AutostartEntry entry(AutostartEntry::configHomeFromEnvironment(),
                         bundle.identifier().value_or(REPBREAK_BUNDLE_IDENTIFIER), executable);
    if (entry.path().is_relative()) {
        std::cerr << program << ": no home folder for the autostart entry" << std::endl;
        return 1;
    }
    if (std::optional<std::string> problem = entry.setEnabled(on)) {
        std::cerr << program << ": cannot change " << entry.path().string() << ": " << *problem << std::endl;
        return 1;
    }
    std::cout << (on ? "Rep-Break starts at login (" + entry.path().string() + ")"
                     : std::string("Rep-Break no longer starts at login"))
              << std::endl;
    return 0;
}

//! What a command answers in this process; none when it is for the running instance or starts one.
std::optional<int> answerHere(const CommandLine::Command& command, const char* argv0) {
    if (command.error) {
        std::cerr << program << ": " << *command.error << "\n" << CommandLine::usage(program) << std::endl;
        return 2;
    }
    if (!command.option || command.option->kind != CommandLine::Kind::local) {
        return std::nullopt;
    }
    if (command.option->action == "autostart") {
        return switchAutostart(command.on.value_or(false), executablePath(argv0));
    }
    if (command.option->action == "status") {
        return printAgentSessions();
    }
    if (command.option->action == "install-hooks" || command.option->action == "remove-hooks") {
        AgentHooks hooks(AgentHooks::Folders::fromEnvironment(),
                         AgentHooks::hookBeside(executablePath(argv0)));
        return hooks.runCommand(command.option->action == "install-hooks", command.agent.value_or(""),
                                std::cout, std::cerr);
    }
    if (command.option->action == "stats") {
        return StatsCommand::printUsersHistory(command.has("json"), std::cout, std::cerr);
    }
    if (command.option->action == "help") {
        std::cout << CommandLine::help(program);
    } else if (command.option->action == "version") {
        std::cout << REPBREAK_DISPLAY_NAME << " " << REPBREAK_VERSION << std::endl;
    }
    return 0;
}

// No display name: Qt would append it to every window title ("Rep-Break Settings — Rep-Break").
void nameApplication() {
    QApplication::setApplicationName("RepBreak");
    QApplication::setOrganizationName("RepBreak");
    QApplication::setApplicationVersion(REPBREAK_VERSION);
    QApplication::setDesktopFileName(REPBREAK_BUNDLE_IDENTIFIER);
}

//! Takes the bus name for `delegate`'s actions; true when another instance holds it and was asked to show
//! its trainer instead.
bool handedOver(ApplicationBus& applicationBus, std::shared_ptr<AppDelegate>& delegate) {
    return InstanceHandOver::handedOver(
        applicationBus, REPBREAK_BUNDLE_IDENTIFIER,
        [&delegate](const std::string& action, std::optional<int> minutes) {
            return delegate ? delegate->activateAction(action, minutes)
                            : std::optional<std::string>("Rep-Break is still starting");
        },
        [&delegate] { return delegate ? delegate->snoozeEndTime() : std::nullopt; }, std::cout);
}

//! Loads the catalogue of the user's language, if there is one; English is in the sources.
void translateShownTexts(ShownTextTranslator& translator) {
    if (translator.loadFor(QLocale(), ShownTextTranslator::installedFolder())) {
        QApplication::installTranslator(&translator);
    }
}

//! The platform to ask Qt for when neither our command line nor the environment names one; empty for Qt's
//! own choice.
std::string platformToAsk(int argc, char** argv) {
    const char* variable = std::getenv("QT_QPA_PLATFORM");
    if (std::any_of(argv, argv + argc,
                    [](const char* argument) { return std::string_view(argument) == "-platform"; })) {
        return "";
    }
    return DesktopSession::qtPlatform(DesktopSession::Environment::fromProcess(),
                                      variable != nullptr ? variable : "");
}

// The agents' events reach the delegate through the bus, and --status reads its sessions there.
void serveAgents(ApplicationBus& applicationBus, const std::shared_ptr<AppDelegate>& delegate) {
    applicationBus.serveAgents(
        [&delegate](const AgentEvent& event) {
            if (delegate) {
                delegate->agentEvent(event);
            }
        },
        [&delegate] {
            std::vector<ApplicationBus::SessionLine> lines;
            if (delegate && delegate->agentSessions()) {
                for (const AgentSession& session : delegate->agentSessions()->sessions()) {
                    lines.push_back({session.agent, session.id, AgentSessions::printable(session.folder),
                                     AgentSessions::stateText(session.state), session.since});
                }
            }
            return lines;
        });
}

// Sets the variables for Qt's own X connection that the user has not set, and answers their names.
std::vector<const char*> setConnectionVariables(const std::string& platform) {
    std::vector<const char*> set;
    auto setOne = [&set](const char* name) {
        if (std::getenv(name) == nullptr) {
            setenv(name, "1", 1);
            set.push_back(name);
        }
    };
    const char* requested = std::getenv("QT_QPA_PLATFORM");
    if (DesktopSession::qtWithoutXInput2(DesktopSession::Environment::fromProcess(),
                                         platform.empty() && requested != nullptr ? requested : platform)) {
        setOne("QT_XCB_NO_XI2");
    }
    // The panel's repaints are small and many (the waiting display's bar, some 15 a second): as plain
    // images, not through shared memory, whose completion event wakes the X server, Qt's event thread and
    // the main thread once more for each.
    setOne("QT_XCB_NO_MITSHM");
    return set;
}

int runApplication(int argc, char** argv, bool condensedLog) {
    // An argument rather than QT_QPA_PLATFORM, which the programs RepBreak opens would inherit.
    std::string option = "-platform";
    std::string platform = platformToAsk(argc, argv);
    std::vector<char*> arguments(argv, argv + argc);
    if (!platform.empty()) {
        arguments.push_back(option.data());
        arguments.push_back(platform.data());
    }
    int qtArgc = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    std::vector<const char*> connectionVariables = setConnectionVariables(platform);
    QApplication qtApplication(qtArgc, arguments.data());
    // Read by Qt's connection just now; the programs RepBreak opens go without them.
    for (const char* name : connectionVariables) {
        unsetenv(name);
    }
    nameApplication();
    PaintThreads::keepToOne();

    ApplicationBus applicationBus(REPBREAK_BUNDLE_IDENTIFIER);
    std::shared_ptr<AppDelegate> delegate;
    if (handedOver(applicationBus, delegate)) {
        return 0;
    }
    ShownTextTranslator translator;
    translateShownTexts(translator);

    DesktopPorts ports(executablePath(argv[0]), condensedLog);
    if (WaylandClient* wayland = ports.desktop->wayland()) {
        // The session is over, and Qt's Wayland platform would end the process with status 1 on its own
        // thread any moment now: end first, with success, after the line about it.
        wayland->onLost([] {
            std::fflush(stdout);
            std::_Exit(0);
        });
    }
    RepBreakApp app(ports.appPorts(), ports.workoutDuration, &ports.autostart);
    AgentHooks agentHooks(AgentHooks::Folders::fromEnvironment(),
                          AgentHooks::hookBeside(executablePath(argv[0])));
    app.showAgentHooks(agentHooks);
    delegate = app.delegate();
    serveAgents(applicationBus, delegate);
    ports.statusBar.setMiddleClickAction([&app] { app.openSettings(); });
    int code = app.run();
    // The delegate's panel uses the ports to its end: let it go with the application, before them.
    delegate.reset();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine::Command command = CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (auto code = answerHere(command, argv[0])) {
        return *code;
    }
    if (!command.starts()) {
        return sendToRunningInstance(argc, argv, command);
    }
    return runApplication(argc, argv, command.has("condensed-log"));
}
