// Writing a file on a thread of its own: the file replaces its target only
// when whole; Cancel between pieces, within one or during the sync, a full
// disk, a missing folder, a folder that is a file, a file nobody may write, a
// folder at the target name and a source that runs out of memory each keep
// the old file as it was and leave no temporary file behind, with the errno
// of the failure.
// A writer whose disk holds it is let go without a wait, its temporary file
// removed, and never puts the file in place afterwards.

#include "core/BackgroundFileWrite.h"
#include "core/DetachedWork.h"
#include "support/FileContents.h"
#include "support/FileSizeLimit.h"
#include "support/KeepingGate.h"
#include "support/OutsideProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <atomic>
#include <memory>
#include <unistd.h>

using namespace kv;

namespace {

// Every entry of the folder, hidden ones too.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Ten pieces of 1000 octets; `during(k)` runs as piece k is made.
BackgroundFileWrite::Source tenPieces(std::function<void(int)> during = {})
{
    auto made = std::make_shared<int>(0);
    return {[made, during](QByteArray& piece, const std::atomic<bool>&) {
                if (*made == 10)
                    return false;
                if (during)
                    during(*made);
                piece = QByteArray(1000, char('a' + *made));
                ++*made;
                return true;
            },
            [made] { return *made * 100; },
            {}};
}

int runToEnd(BackgroundFileWrite& write)
{
    write.start();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return write.finished(); }));
    return write.result();
}

TEST(BackgroundFileWrite, ReplacesTheFileOnlyWhenWhole)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("report.txt");
    ASSERT_TRUE(kvtest::writeFile(target, "the old report"));
    BackgroundFileWrite write(target, tenPieces());
    EXPECT_EQ(runToEnd(write), 0);
    EXPECT_EQ(write.permille(), 1000);
    QByteArray expected;
    for (int k = 0; k < 10; ++k)
        expected += QByteArray(1000, char('a' + k));
    EXPECT_EQ(kvtest::readFile(target), expected);
    EXPECT_EQ(entries(dir.path()), QStringList{"report.txt"});
}

TEST(BackgroundFileWrite, EveryEndButSuccessKeepsTheOldFileAndNoPartialFile)
{
    struct Case {
        const char* what;
        QString target; // in the folder
        int code;
        bool atSync = false; // cancelled once the whole file is written, as it is synced
    };
    const Case cases[] = {
        {"cancelled between pieces", "report.txt", ECANCELED},
        {"cancelled while the file is synced", "report.txt", ECANCELED, true},
        {"a full disk", "report.txt", EFBIG},
        {"a missing folder", "missing/report.txt", ENOENT},
        {"a folder that is a file", "file/report.txt", ENOTDIR},
        {"a file nobody may write, the superuser included", "report.txt", EACCES},
        {"a folder at the target name", "folder", EISDIR},
        {"the source out of memory", "report.txt", ENOMEM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
        ASSERT_TRUE(kvtest::writeFile(dir.filePath("file"), "a file"));
        const QString target = dir.filePath(c.target);
        const bool old = c.code != ENOENT && c.code != EISDIR && c.code != ENOTDIR;
        if (old) {
            ASSERT_TRUE(kvtest::writeFile(target, "the old report"));
        }
        if (c.code == EACCES) {
            ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        const QStringList before = entries(dir.path());

        std::unique_ptr<kvtest::FileSizeLimit> limit;
        BackgroundFileWrite* self = nullptr;
        BackgroundFileWrite::Source source = tenPieces([&](int k) {
            if (k == 3 && c.code == ECANCELED && !c.atSync)
                self->cancel();
            if (k == 3 && c.code == ENOMEM)
                throw std::bad_alloc();
        });
        if (c.atSync)
            source.keepingPause = [&self] { self->cancel(); };
        BackgroundFileWrite write(target, std::move(source));
        self = &write;
        if (c.code == EFBIG)
            limit = std::make_unique<kvtest::FileSizeLimit>(2500);
        EXPECT_EQ(runToEnd(write), c.code);
        limit.reset();
        EXPECT_TRUE(write.finished());
        if (old) {
            EXPECT_EQ(kvtest::readFile(target), "the old report");
        }
        EXPECT_EQ(entries(dir.path()), before);
    }
}

// Cancel while the source makes a long piece: the source sees it and ends
// the piece, which is never written; the old file stays.
TEST(BackgroundFileWrite, CancelReachesThePieceBeingMade)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("report.txt");
    ASSERT_TRUE(kvtest::writeFile(target, "the old report"));
    std::atomic<bool> making{false};
    BackgroundFileWrite write(target, {[&](QByteArray& piece, const std::atomic<bool>& stop) {
                                           piece = "half a piece";
                                           making = true;
                                           stop.wait(false); // a piece that ends only on Cancel
                                           return true;
                                       },
                                       {},
                                       {}});
    write.start();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return making.load(); }));
    write.cancel();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return write.finished(); }));
    EXPECT_EQ(write.result(), ECANCELED);
    EXPECT_EQ(kvtest::readFile(target), "the old report");
    EXPECT_EQ(entries(dir.path()), QStringList{"report.txt"});
}

// The whole report written and the disk holding its sync when the writer
// goes (its caller waited as long as it would): nothing waits for the
// thread, the temporary file goes, the old file stays, and the held
// writing, once the disk answers, does not put the file in place. The disk
// may hold the removal of the temporary file as long as the sync: the
// caller does not wait for that either.
kvtest::KeepingGate* heldRemoval = nullptr;
int removeOnHeldDisk(const char* path)
{
    heldRemoval->pause()();
    return ::unlink(path);
}

TEST(BackgroundFileWrite, AWriterHeldByItsDiskIsLetGoAndNeverReplacesTheFile)
{
    for (const bool removalHeld : {false, true}) {
        SCOPED_TRACE(removalHeld ? "the removal held too" : "the removal done at once");
        QTemporaryDir dir;
        const QString target = dir.filePath("report.txt");
        ASSERT_TRUE(kvtest::writeFile(target, "the old report"));
        kvtest::KeepingGate disk;
        kvtest::KeepingGate removal;
        heldRemoval = &removal;
        if (removalHeld)
            SetLetGoFileRemoval(removeOnHeldDisk);
        std::weak_ptr<int> writing; // expires once the writing thread let go of its work
        {
            auto held = std::make_shared<int>(0);
            writing = held;
            BackgroundFileWrite::Source source = tenPieces();
            source.keepingPause = [sync = disk.pause(), held] { sync(); };
            held.reset();
            BackgroundFileWrite write(target, std::move(source));
            write.start();
            ASSERT_TRUE(kvtest::WaitUntil([&] { return disk.held(); }));
            EXPECT_EQ(entries(dir.path()).size(), 2) << "the whole report in its temporary file";
            EXPECT_FALSE(write.finished());
        }
        if (removalHeld) {
            ASSERT_TRUE(kvtest::WaitUntil([&] { return removal.reached(); }));
            EXPECT_TRUE(removal.held()) << "removed on the caller's thread";
            EXPECT_EQ(entries(dir.path()).size(), 2);
            removal.open();
        }
        EXPECT_TRUE(kvtest::WaitUntil([&] { return entries(dir.path()) == QStringList{"report.txt"}; }))
            << entries(dir.path()).join(", ").toStdString();
        disk.open();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return writing.expired(); }));
        EXPECT_EQ(kvtest::readFile(target), "the old report");
        EXPECT_EQ(entries(dir.path()), QStringList{"report.txt"});
        removal.open();
        SetLetGoFileRemoval(::unlink);
    }
}

} // namespace
