// Putting a written file in place on a thread of its own: the calling thread
// goes on while the keeping waits on the disk, and hears the end afterwards;
// a failure comes with the system's reason; a cancel, or the keeper going,
// never waits for the thread and drops a file not yet in place; and the end
// of the program, by a signal too, lets a keeping still running finish first.

#include "core/DetachedWork.h"
#include "core/FileKeeping.h"
#include "core/ProcessSignals.h"
#include "core/ReplacingFile.h"
#include "support/ChildTest.h"
#include "support/FileContents.h"
#include "support/FileSizeLimit.h"
#include "support/KeepingGate.h"
#include "support/OutsideProgram.h"
#include "support/ThreadClock.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <thread>

using namespace kv;

namespace {

// The folder's entries, hidden ones too.
std::string entries(const QString& folder)
{
    const QStringList all = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    return all.join(", ").toStdString();
}

// A file written whole beside the target, not yet in place.
std::unique_ptr<ReplacingFile> written(const QString& target, const QByteArray& bytes)
{
    auto file = std::make_unique<ReplacingFile>(ReplaceRule::ChosenFile);
    EXPECT_TRUE(file->begin(target));
    EXPECT_TRUE(file->write(bytes));
    return file;
}

} // namespace

TEST(FileKeeping, TheFileIsPutInPlaceOffTheCallingThreadAndTheEndToldThere)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("report.txt");
    ASSERT_TRUE(kvtest::writeFile(target, "the old report"));
    kvtest::KeepingGate gate;
    FileKeeping keeping;
    std::optional<int> told;
    QThread* toldOn = nullptr;
    keeping.start(written(target, "the new report"), [&](int error) {
        told = error;
        toldOn = QThread::currentThread();
    }, gate.pause());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return gate.reached(); }) && gate.held()) << "kept on the calling thread";
    EXPECT_EQ(kvtest::readFile(target), "the old report");
    EXPECT_FALSE(told);

    gate.open();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return told.has_value(); }));
    EXPECT_EQ(*told, 0);
    EXPECT_EQ(toldOn, QThread::currentThread());
    EXPECT_EQ(kvtest::readFile(target), "the new report");
    EXPECT_EQ(entries(dir.path()), "report.txt");
}

// The disk fills as the held bytes are written out at the keeping.
TEST(FileKeeping, AFailureIsToldWithTheSystemsReasonAndTheOldFileStays)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("report.txt");
    ASSERT_TRUE(kvtest::writeFile(target, "the old report"));
    kvtest::FileSizeLimit disk(4096);
    ASSERT_TRUE(disk.ok());
    FileKeeping keeping;
    std::optional<int> told;
    keeping.start(written(target, QByteArray(10000, 'x')), [&](int error) { told = error; });
    ASSERT_TRUE(kvtest::WaitUntil([&] { return told.has_value(); }));
    EXPECT_EQ(*told, EFBIG);
    EXPECT_EQ(qt_error_string(*told), "File too large");
    EXPECT_EQ(kvtest::readFile(target), "the old report");
    EXPECT_EQ(entries(dir.path()), "report.txt");
}

// While the disk holds the keeping: a cancel, or the keeper going, returns
// at once; once the disk lets go the file is dropped, and nothing is told.
TEST(FileKeeping, ACancelNeverWaitsAndDropsTheFileNotYetInPlace)
{
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "the keeper went" : "cancelled");
        QTemporaryDir dir;
        const QString target = dir.filePath("report.txt");
        ASSERT_TRUE(kvtest::writeFile(target, "the old report"));
        kvtest::KeepingGate gate;
        auto keeping = std::make_unique<FileKeeping>();
        bool told = false;
        keeping->start(written(target, "the new report"), [&](int) { told = true; }, gate.pause());
        ASSERT_TRUE(kvtest::WaitUntil([&] { return gate.reached(); }) && gate.held());
        const kvtest::ThreadClock clock;
        if (destroyed)
            keeping.reset();
        else
            keeping->cancel();
        EXPECT_LT(clock.elapsed(), 1000) << "the keeping thread was waited for";

        gate.open();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return entries(dir.path()) == "report.txt"; }))
            << entries(dir.path());
        QTest::qWait(50);
        EXPECT_FALSE(told);
        EXPECT_EQ(kvtest::readFile(target), "the old report");
    }
}

// The program ends, normally or by a signal, while a keeping still waits on
// a slow disk: the keeping gets its few seconds, so a cancelled file not put
// in place goes with its temporary file; one held past them (a disk that
// syncs for longer) leaves no temporary file either, cancelled or not, and
// the old file stays; a file put in place before the end stays in place.
// Run in a child process of its own.
TEST(FileKeeping, TheProgramsEndLeavesNoTemporaryFileOfAKeeping)
{
    if (const QString folder = qEnvironmentVariable("KELVARA_KEEPING_CHILD"); !folder.isEmpty()) {
        EndingSignals ending;
        FileKeeping keeping;
        const int holdMs = qEnvironmentVariableIntValue("KELVARA_KEEPING_HOLD_MS");
        const auto slowDisk = [holdMs] { std::this_thread::sleep_for(std::chrono::milliseconds(holdMs)); };
        bool told = false;
        keeping.start(written(folder + "/report.txt", "the new report"), [&told](int) { told = true; }, slowDisk);
        if (qEnvironmentVariableIsSet("KELVARA_KEEPING_CANCEL")) {
            keeping.cancel();
        } else if (holdMs == 0) {
            EXPECT_TRUE(kvtest::WaitUntil([&] { return told; }));
        }
        if (qEnvironmentVariableIsSet("KELVARA_KEEPING_SIGNAL")) {
            ::raise(SIGTERM);
            ASSERT_TRUE(kvtest::WaitUntil([&] { return ending.receivedSignal() == SIGTERM; }));
            ending.endAsReceived();
            ADD_FAILURE() << "the signal did not end the process";
        }
        return;
    }
    struct Case {
        const char* what;
        int holdMs;
        bool cancelled;
        const char* left;
    };
    const Case cases[] = {
        {"cancelled, the disk slow", 500, true, "the old report"},
        {"cancelled, the disk held past the few seconds", 10000, true, "the old report"},
        {"not cancelled, the disk held past the few seconds", 10000, false, "the old report"},
        {"in place before the end", 0, false, "the new report"},
    };
    for (const Case& c : cases) {
        for (const bool bySignal : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (bySignal ? ", by a signal" : ", normally"));
            QTemporaryDir dir;
            ASSERT_TRUE(kvtest::writeFile(dir.filePath("report.txt"), "the old report"));
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("KELVARA_KEEPING_CHILD", dir.path());
            env.insert("KELVARA_KEEPING_HOLD_MS", QString::number(c.holdMs));
            if (c.cancelled)
                env.insert("KELVARA_KEEPING_CANCEL", "1");
            if (bySignal)
                env.insert("KELVARA_KEEPING_SIGNAL", "1");
            const kvtest::ProgramRun child =
                kvtest::RunChildTest("FileKeeping.TheProgramsEndLeavesNoTemporaryFileOfAKeeping", env);
            if (bySignal) {
                EXPECT_TRUE(child.finished && child.signalNumber == SIGTERM)
                    << child.problem();
            } else {
                EXPECT_TRUE(kvtest::ChildPassed(child));
            }
            EXPECT_EQ(entries(dir.path()), "report.txt");
            EXPECT_EQ(kvtest::readFile(dir.filePath("report.txt")), c.left);
        }
    }
}
