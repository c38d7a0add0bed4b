// Test entry point: an offscreen QApplication exists for every test, so window
// tests and tests that need an event loop run headless. A fault the program
// reports about its own windows (a window name nothing opens) fails the test
// that ran into it. The program runs in a throw-away home, and a test after
// which the program's own files in the user's real folders differ, or cannot
// all be seen, fails. Each test's waits run to its own time-out, counted from
// its start.
#include "support/OutsideProgram.h"
#include "support/TestHome.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <cstdio>

namespace {
QtMessageHandler programHandler = nullptr;

void failOnWindowFaults(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool fault = type == QtCriticalMsg || type == QtFatalMsg;
    if (fault && context.category && qstrcmp(context.category, "kelvara.windows") == 0)
        ADD_FAILURE() << message.toStdString();
    if (programHandler)
        programHandler(type, context, message);
    else
        fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

class TestClock : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { kvtest::TestTimeOut::startTest(); }
};

class UserFilesCheck : public testing::EmptyTestEventListener {
public:
    explicit UserFilesCheck(const kvtest::TestHome& home) : files_(home) {}
    void OnTestEnd(const testing::TestInfo&) override
    {
        const std::string changes = files_.changes();
        if (!changes.empty())
            ADD_FAILURE() << "The test reached the user's own files of the program:\n" << changes;
        if (!files_.unseen().empty())
            ADD_FAILURE() << "The check of the user's own files of the program could not see all of them, so what "
                             "the test did there is unknown:\n"
                          << files_.unseen();
    }

private:
    kvtest::UserFiles files_;
};
} // namespace

int main(int argc, char** argv)
{
    const kvtest::TestHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    programHandler = qInstallMessageHandler(failOnWindowFaults);
    testing::InitGoogleTest(&argc, argv);
    // Appended after the result printer, it runs before it at a test's end.
    testing::UnitTest::GetInstance()->listeners().Append(new UserFilesCheck(home));
    testing::UnitTest::GetInstance()->listeners().Append(new TestClock);
    return RUN_ALL_TESTS();
}
