#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

#include "platform/linux/application/QtApplication.h"

// The GNOME consent alert runs its own loop before the main loop starts: a SIGTERM then ends the alert
// and, once it is gone, the main loop as soon as it runs, instead of being spent on the alert alone.
TEST(QtApplication, ASigtermDuringADialogBeforeTheMainLoopEndsBoth) {
    QtApplication application;
    QMessageBox alert;
    alert.setText("Install?");
    QTimer::singleShot(50, [] { std::raise(SIGTERM); });
    bool closedByTheSignal = true;
    QTimer::singleShot(3000, &alert, [&] {
        closedByTheSignal = false;
        alert.done(0);
    });
    alert.exec();
    EXPECT_TRUE(closedByTheSignal);

    bool mainLoopEnded = true;
    QTimer::singleShot(3000, [&] {
        mainLoopEnded = false;
        QCoreApplication::exit(1);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(mainLoopEnded) << "the main loop went on after the signal";
}

// A signal while the main loop runs ends it once; the next run of a loop is not ended again.
TEST(QtApplication, ASigtermEndsTheRunningMainLoopOnce) {
    QtApplication application;
    QTimer::singleShot(50, [] { std::raise(SIGTERM); });
    EXPECT_EQ(QApplication::exec(), 0);
    bool ranOn = false;
    QTimer::singleShot(200, [&] {
        ranOn = true;
        QCoreApplication::exit(7);
    });
    EXPECT_EQ(QApplication::exec(), 7);
    EXPECT_TRUE(ranOn);
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
