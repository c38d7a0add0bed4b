// Every test program runs in a throw-away home: the program's own folders and
// files, where the program looks for them, lie in it; and a test that reaches
// the program's files in the user's real folders fails, while one that writes
// elsewhere there does not.

#include "connection/SiteDatabase.h"
#include "core/PrivateFolders.h"
#include "core/ProgramSettings.h"
#include "core/SecretStore.h"
#include "support/ChildTest.h"
#include "support/FileContents.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>

#include <gtest/gtest.h>

using namespace kv;

namespace {

TEST(TestHome, TheProgramsOwnFilesLieInTheThrowAwayHome)
{
    const kvtest::TestHome* home = kvtest::TestHome::current();
    ASSERT_NE(home, nullptr);
    const QString root = QString::fromStdString(home->root()) + "/";
    const QString paths[] = {
        ProgramConfigFolder(),    ProgramDataFolder(),    SecretStore::defaultKeyFilePath(),
        DefaultSiteDatabasePath(), FileDialogSettingsPath(), DefaultDownloadDirectory(),
    };
    for (const QString& path : paths)
        EXPECT_TRUE(path.startsWith(root)) << path.toStdString();
}

TEST(TestHome, ATestThatReachesTheUsersFilesFails)
{
    if (const QString target = qEnvironmentVariable("KELVARA_WRITE_IN_USER_HOME"); !target.isEmpty()) {
        // The child: a test that forgot its own folders.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\n");
        return;
    }
    // `existing`: the file is there before the test runs, which writes it
    // over with other bytes; `linked`: Kelvara_Data is a symbolic link to a
    // folder elsewhere.
    const QString deep = "Kelvara_Data" + QString("/level").repeated(20) + "/KVA_0002.DAT";
    const struct {
        QString file;
        bool existing;
        bool fails;
        bool linked = false;
    } cases[] = {
        {".config/Kelvara II/Kelvara II.ini", false, true},
        {".local/share/Kelvara II/KELVARA.MDB", false, true},
        {".config/QtProject.conf", false, true},
        {"Kelvara_Data/KVA_0001.DAT", false, true},
        {"Kelvara_Data/KVA_0001.DAT", true, true},
        {"Kelvara_Data/site/2011/KVA_0002.DAT", true, true},
        {deep, true, true},
        {"Kelvara_Data/KVA_0001.DAT", true, true, true},
        {"Kelvara_Data/site/KVA_0002.DAT", false, true, true},
        {".config/Kelvara II/backup/old.ini", true, true},
        {".config/another-program.conf", false, false},
        {"Other_Data/KVA_0001.DAT", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + (c.existing ? " (existing)" : "") + (c.linked ? " (linked)" : ""));
        QTemporaryDir user;
        const QString target = user.path() + "/" + c.file;
        if (c.linked) {
            ASSERT_TRUE(QDir(user.path()).mkpath("elsewhere/site"));
            ASSERT_TRUE(QFile::link(user.path() + "/elsewhere", user.path() + "/Kelvara_Data"));
        }
        if (c.existing) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("a downloaded file of the user's\n");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", user.path());
        env.remove("XDG_CONFIG_HOME");
        env.remove("XDG_DATA_HOME");
        env.insert("KELVARA_WRITE_IN_USER_HOME", target);
        const kvtest::ProgramRun child = kvtest::RunChildTest("TestHome.ATestThatReachesTheUsersFilesFails", env);
        const QString out = QString::fromLocal8Bit(child.output);
        ASSERT_TRUE(child.finished) << out.toStdString();
        EXPECT_TRUE(QFile::exists(target)) << out.toStdString();
        EXPECT_TRUE(child.exitedNormally) << out.toStdString();
        EXPECT_EQ(child.exitCode != 0, c.fails) << out.toStdString();
        EXPECT_EQ(out.contains("The test reached the user's own files of the program"), c.fails) << out.toStdString();
        if (c.fails) {
            EXPECT_TRUE(out.contains(user.path() + "/" + QString(c.file).section('/', 0, -2))) << out.toStdString();
        }
    }
}

// Where the check cannot look (beyond its bounds), it says so rather than
// passing what it did not see; a symbolic link that leads back up is walked
// once.
TEST(TestHome, TheCheckSaysWhereItCannotLook)
{
    QTemporaryDir user;
    const QString data = user.path() + "/Kelvara_Data";
    ASSERT_TRUE(QDir().mkpath(data + "/a/b"));
    ASSERT_TRUE(QFile::link(data, data + "/a/b/up"));
    {
        kvtest::UserFiles files({data.toStdString()}, {3, 5});
        EXPECT_EQ(files.unseen(), "");
        EXPECT_EQ(files.changes(), "");
    }
    ASSERT_TRUE(QDir().mkpath(data + "/a/b/c"));
    {
        kvtest::UserFiles files({data.toStdString()}, {3, 5});
        EXPECT_EQ(files.unseen(), data.toStdString() + "/a/b/c: deeper than 3 levels\n");
    }
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(kvtest::writeFile(data + "/file" + QString::number(i), "x"));
    kvtest::UserFiles files({data.toStdString()}, {3, 5});
    EXPECT_NE(files.unseen().find("more than 5 entries"), std::string::npos) << files.unseen();
}

// A test program started by a test and ended by a signal runs no destructor:
// its home lies inside its parent's, so nothing of it is left in the
// temporary folder.
TEST(TestHome, AChildEndedByASignalLeavesNoFolderBehind)
{
    if (qEnvironmentVariableIsSet("KELVARA_END_BY_SIGNAL")) {
        std::raise(SIGKILL);
        return;
    }
    QTemporaryDir temp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", temp.path());
    env.insert("KELVARA_END_BY_SIGNAL", "1");
    const kvtest::ProgramRun child = kvtest::RunChildTest("TestHome.AChildEndedByASignalLeavesNoFolderBehind", env);
    ASSERT_TRUE(child.finished);
    EXPECT_FALSE(child.exitedNormally);
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
