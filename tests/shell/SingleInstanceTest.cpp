// Where the single-instance lock lives: only in a folder of this user's that
// nobody else can write, so another local user cannot take the lock first.

#include "shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

const QString LockName = "/kelvara-ii-" + QString::number(::geteuid()) + ".lock";

TEST(SingleInstance, LockIsKeptInAPrivateFolderNamedForTheUser)
{
    QTemporaryDir dir;
    const QString runtime = dir.path() + "/runtime";
    const QString cache = dir.path() + "/cache";
    ASSERT_TRUE(QDir().mkpath(runtime));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);

    // A private runtime folder is used as it is.
    EXPECT_EQ(SingleInstance::lockFilePathIn(runtime, cache), runtime + LockName);

    // No runtime folder, or one others can write: a 0700 folder under the cache.
    for (const QString& unusable : {QString(), dir.path() + "/missing", runtime}) {
        if (unusable == runtime)
            ::chmod(QFile::encodeName(runtime).constData(), 0777);
        SCOPED_TRACE(unusable.toStdString());
        EXPECT_EQ(SingleInstance::lockFilePathIn(unusable, cache), cache + "/kelvara-ii" + LockName);
        EXPECT_EQ(modeOf(cache + "/kelvara-ii"), mode_t(0700));
    }
    EXPECT_EQ(modeOf(runtime), mode_t(0777)) << "another's runtime folder is left alone";

    // A folder of ours with a looser mode is narrowed.
    ::chmod(QFile::encodeName(cache + "/kelvara-ii").constData(), 0755);
    EXPECT_EQ(SingleInstance::lockFilePathIn(QString(), cache), cache + "/kelvara-ii" + LockName);
    EXPECT_EQ(modeOf(cache + "/kelvara-ii"), mode_t(0700));

    SingleInstance first(SingleInstance::lockFilePathIn(QString(), cache));
    SingleInstance second(first.lockFilePath());
    EXPECT_TRUE(first.acquire());
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(second.error().isEmpty()) << "a running copy is not a fault";
}

TEST(SingleInstance, FoldersPlantedByOthersAreNeverUsed)
{
    QTemporaryDir dir;
    const QString elsewhere = dir.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ::chmod(QFile::encodeName(elsewhere).constData(), 0700);

    // The cache's lock folder is a symbolic link: not followed.
    const QString linked = dir.path() + "/linked";
    ASSERT_TRUE(QDir().mkpath(linked));
    ASSERT_TRUE(QFile::link(elsewhere, linked + "/kelvara-ii"));
    EXPECT_EQ(SingleInstance::lockFilePathIn(elsewhere + "/link-runtime", linked), QString());
    // Nor is a symbolic link given as the runtime folder.
    ASSERT_TRUE(QFile::link(elsewhere, dir.path() + "/runtime-link"));
    EXPECT_EQ(SingleInstance::lockFilePathIn(dir.path() + "/runtime-link", QString()), QString());

    // Folders of another user, when this test may make one.
    if (::geteuid() == 0) {
        const QString foreign = dir.path() + "/foreign";
        ASSERT_TRUE(QDir().mkpath(foreign + "/kelvara-ii"));
        ::chmod(QFile::encodeName(foreign + "/kelvara-ii").constData(), 0700);
        ASSERT_EQ(::chown(QFile::encodeName(foreign + "/kelvara-ii").constData(), 65534, 65534), 0);
        ASSERT_EQ(::chown(QFile::encodeName(elsewhere).constData(), 65534, 65534), 0);
        EXPECT_EQ(SingleInstance::lockFilePathIn(elsewhere, foreign), QString());
    }

    // Without a folder the program says why instead of claiming a running copy.
    SingleInstance none{QString()};
    EXPECT_FALSE(none.acquire());
    EXPECT_FALSE(none.error().isEmpty());
    EXPECT_TRUE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

} // namespace
