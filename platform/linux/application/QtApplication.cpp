#include "platform/linux/application/QtApplication.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

// The write end of the signal pipe, for the signal handler; a handler can reach nothing else.
volatile sig_atomic_t signalWriteEnd = -1;

void forwardSignal(int signalNumber) {
    int saved = errno;
    char byte = static_cast<char>(signalNumber);
    if (signalWriteEnd >= 0) {
        [[maybe_unused]] ssize_t ignored = ::write(signalWriteEnd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

QtApplication::QtApplication() {
    QApplication::setQuitOnLastWindowClosed(false);
    // Only the main loop's end says that quitting is done.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &lifetime,
                     [this] { terminating = false; });
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        signalWriteEnd = signalPipe[1];
        signalNotifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, signalNotifier.get(), [this] {
            char byte = 0;
            while (::read(signalPipe[0], &byte, 1) > 0) {
            }
            terminate();
        });
        struct sigaction action {};
        action.sa_handler = forwardSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
            sigaction(signalNumber, &action, nullptr);
        }
    }
}

QtApplication::~QtApplication() {
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        std::signal(signalNumber, SIG_DFL);
    }
    signalWriteEnd = -1;
    signalNotifier.reset();
    for (int end : signalPipe) {
        if (end >= 0) {
            ::close(end);
        }
    }
}

void QtApplication::setActivationPolicy(ActivationPolicy) {
    // Qt gives an application no taskbar entry of its own; only windows have one, and ours are tool
    // windows or none. Nothing to switch here.
}

void QtApplication::terminate() {
    if (terminating) {
        return;
    }
    terminating = true;
    retrying = false;
    quitUntilTheMainLoopEnds();
}

void QtApplication::quitUntilTheMainLoopEnds() {
    // Queued, so that a request made before the event loop starts still ends it. Qt's quit ends only a
    // running main loop: a modal dialog open before it (the GNOME consent alert) is rejected first, and
    // the request stays until the main loop has ended.
    QTimer::singleShot(retrying ? retryInterval : std::chrono::milliseconds(0), &lifetime, [this] {
        if (!terminating) {
            return;
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
        }
        QCoreApplication::quit();
        retrying = true;
        quitUntilTheMainLoopEnds();
    });
}
