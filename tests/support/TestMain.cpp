// Test entry point: an offscreen QApplication exists for every test, so window
// tests and tests that need an event loop run headless. A fault the program
// reports about its own windows (a window name nothing opens) fails the test
// that ran into it.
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
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    programHandler = qInstallMessageHandler(failOnWindowFaults);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
