// One running copy per set of settings and data: the locks live in the
// folders they protect, so a second copy that would use the same settings or
// the same data is refused whatever its runtime folder; the folders are the
// user's alone.

#include "shell/SingleInstance.h"
#include "support/XdgFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kv;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(SingleInstance, ASecondCopyOnTheSameSettingsOrDataIsRefusedWhateverItsRuntimeFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/runtime"));
    ::chmod(QFile::encodeName(dir.path() + "/runtime").constData(), 0700);
    kvtest::XdgFolders env(dir.path(), dir.path() + "/runtime");
    SingleInstance first;
    ASSERT_TRUE(first.acquire()) << first.error().toStdString();
    EXPECT_EQ(first.lockFilePaths(), (QStringList{dir.path() + "/config/Kelvara II/Kelvara II.lock",
                                                  dir.path() + "/data/Kelvara II/Kelvara II.lock"}));

    const struct {
        const char* what;
        QString runtime, config, data;
        bool runs;
    } copies[] = {
        {"no runtime folder", QString(), dir.path() + "/config", dir.path() + "/data", false},
        {"other settings, the same data", dir.path() + "/runtime", dir.path() + "/config2", dir.path() + "/data", false},
        {"the same settings, other data", dir.path() + "/runtime", dir.path() + "/config", dir.path() + "/data2", false},
        {"other settings and data", QString(), dir.path() + "/config3", dir.path() + "/data3", true},
    };
    for (const auto& c : copies) {
        SCOPED_TRACE(c.what);
        env.set(c.runtime, c.config, c.data);
        SingleInstance second;
        EXPECT_EQ(second.acquire(), c.runs);
        EXPECT_TRUE(second.error().isEmpty()) << "a running copy is not a fault";
    }
    // A copy refused on its second lock let go of its first one.
    env.set(QString(), dir.path() + "/config2", dir.path() + "/data4");
    SingleInstance third;
    EXPECT_TRUE(third.acquire());
}

TEST(SingleInstance, LockFoldersAreTheUsersAlone)
{
    QTemporaryDir dir;
    // A folder of ours that others could write is narrowed.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/open"));
    ::chmod(QFile::encodeName(dir.path() + "/open").constData(), 0777);
    SingleInstance open(QStringList{dir.path() + "/open/Kelvara II.lock", dir.path() + "/made/a/Kelvara II.lock"});
    ASSERT_TRUE(open.acquire());
    EXPECT_EQ(modeOf(dir.path() + "/open"), mode_t(0700));
    EXPECT_EQ(modeOf(dir.path() + "/made"), mode_t(0700));
    EXPECT_EQ(modeOf(dir.path() + "/made/a"), mode_t(0700));

    // A folder of another user's, when this test may make one, is never used.
    if (::geteuid() == 0) {
        const QString foreign = dir.path() + "/foreign";
        ASSERT_TRUE(QDir().mkpath(foreign));
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        SingleInstance other(QStringList{foreign + "/Kelvara II.lock"});
        EXPECT_FALSE(other.acquire());
        EXPECT_FALSE(other.error().isEmpty());
        EXPECT_TRUE(QDir(foreign).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }

    // Without a lock file the program says why instead of claiming a running
    // copy.
    SingleInstance none{QStringList{QString()}};
    EXPECT_FALSE(none.acquire());
    EXPECT_FALSE(none.error().isEmpty());
}

} // namespace
