#pragma once
// Runs a test's part in a child run of this test program on an X server of
// its own (Xvfb, started here), with a window manager or none, for what only
// a real X server shows: activation and keyboard focus, the clipboard.
//
//   TEST(Suite, Name) { kvtest::RunUnderX("evilwm", inChild, {"xdotool"}); }
//
// In the child (UnderX set) it runs inChild; in the parent it starts the
// server and the window manager, runs the same test in the child and checks
// that it passed. A child that crashes fails the test here. A call skips the
// test when a program it needs is not installed; it is the last statement of
// its test.

#include "support/ChildTest.h"
#include "support/OutsideProgram.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace kvtest {

// Set in a child run of this test program under an X server of its own.
inline constexpr const char* UnderX = "KELVARA_TEST_UNDER_X";
// Set there too when a window manager runs on that server (its name).
inline constexpr const char* UnderWindowManager = "KELVARA_TEST_WINDOW_MANAGER";

inline void RunUnderX(const QString& windowManager, void (*inChild)(), const QStringList& tools = {})
{
    if (qEnvironmentVariableIsSet(UnderX)) {
        inChild();
        return;
    }
    for (const QString& program : QStringList{QStringLiteral("Xvfb"), windowManager} + tools) {
        if (!program.isEmpty() && QStandardPaths::findExecutable(program).isEmpty())
            GTEST_SKIP() << program.toStdString() << " is not installed";
    }

    // The server picks a display number that is free and says it.
    OutsideProgram server("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.start()) << server.problem();
    ASSERT_TRUE(server.waitForOutput("\n")) << server.problem();
    const QString display = ":" + QString::fromLatin1(server.outputSoFar()).trimmed();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.remove("XAUTHORITY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(UnderX, "1");
    ProgramOptions options;
    options.environment = env;
    std::optional<OutsideProgram> manager;
    QTemporaryDir managerHome;
    if (!windowManager.isEmpty()) {
        ASSERT_TRUE(managerHome.isValid());
        QStringList arguments{"-fn", "fixed"};
        if (windowManager == "openbox") {
            // A configuration of its own that starts nothing else, and a home
            // and folders of its own for what it reads and writes.
            arguments = QStringList{"--sm-disable", "--config-file", managerHome.filePath("rc.xml")};
            QFile rc(managerHome.filePath("rc.xml"));
            ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
            ASSERT_GT(rc.write("<?xml version=\"1.0\"?>\n"
                               "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                               "  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
                               "  <desktops><number>1</number></desktops>\n"
                               "</openbox_config>\n"),
                      0);
            ASSERT_TRUE(rc.flush());
            QProcessEnvironment own = env;
            own.insert("HOME", managerHome.path());
            for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                     "XDG_CONFIG_DIRS"})
                own.insert(name, managerHome.path());
            options.environment = own;
        }
        manager.emplace(windowManager, arguments, options);
        ASSERT_TRUE(manager->start()) << manager->problem();
        env.insert(UnderWindowManager, windowManager);
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const ProgramRun child = RunChildTest(QString("%1.%2").arg(test->test_suite_name(), test->name()), env);
    EXPECT_TRUE(ChildPassed(child));
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
}

} // namespace kvtest
