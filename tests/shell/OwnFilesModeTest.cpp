// The program's own folders and files are the user's alone whatever the
// umask: under umask 000 its settings folder and file, its data folder, key
// and site database are made 0700 and 0600, and a folder of its own left open
// by an earlier run is narrowed. Qt's file dialogs keep no file of their own.

#include "connection/SiteDatabase.h"
#include "core/QSettingsStore.h"
#include "core/SecretStore.h"
#include "shell/ui/Application.h"
#include "support/TestProgram.h"
#include "support/XdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kv;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct OpenUmask {
    mode_t old = ::umask(0);
    ~OpenUmask() { ::umask(old); }
};

// Qt settles the folder of its own settings file at its first use in a
// process: a test that moves the settings folder tells it so, and at its end
// tells it the folder it finds then.
void tellQtTheSettingsFolder()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}
struct QtSettingsFolderAfter {
    ~QtSettingsFolderAfter() { tellQtTheSettingsFolder(); }
};

TEST(OwnFiles, AreTheUsersAloneUnderAnOpenUmask)
{
    QTemporaryDir dir;
    kvtest::XdgFolders env(dir.path());
    OpenUmask open;
    {
        QSettingsStore settings;
        settings.setValue("General", "Port", "1");
        settings.sync();
        EXPECT_EQ(settings.fileName(), dir.path() + "/config/Kelvara II/Kelvara II.ini");
    }
    SecretStore secrets;
    EXPECT_FALSE(secrets.protect("secret").isEmpty());
    SiteDatabase sites;
    EXPECT_EQ(sites.open(DefaultSiteDatabasePath()), SiteDatabase::OpenResult::Created);
    EXPECT_TRUE(sites.insert({"Main St", "5551234", ""}));
    sites.close();

    const struct {
        QString path;
        mode_t mode;
    } own[] = {
        {dir.path() + "/config", 0700},
        {dir.path() + "/config/Kelvara II", 0700},
        {dir.path() + "/config/Kelvara II/Kelvara II.ini", 0600},
        {dir.path() + "/data", 0700},
        {dir.path() + "/data/Kelvara II", 0700},
        {dir.path() + "/data/Kelvara II/secret.key", 0600},
        {dir.path() + "/data/Kelvara II/KELVARA.MDB", 0600},
    };
    for (const auto& f : own)
        EXPECT_EQ(modeOf(f.path), f.mode) << f.path.toStdString();

    // Folders of its own an earlier run left open are narrowed when next used.
    for (const char* folder : {"/config/Kelvara II", "/data/Kelvara II"})
        ::chmod(QFile::encodeName(dir.path() + folder).constData(), 0777);
    ::chmod(QFile::encodeName(dir.path() + "/config/Kelvara II/Kelvara II.ini").constData(), 0666);
    {
        QSettingsStore settings;
        settings.setValue("General", "Port", "2");
        settings.sync();
    }
    EXPECT_FALSE(secrets.protect("secret").isEmpty());
    EXPECT_EQ(modeOf(dir.path() + "/config/Kelvara II"), mode_t(0700));
    EXPECT_EQ(modeOf(dir.path() + "/config/Kelvara II/Kelvara II.ini"), mode_t(0600));
    EXPECT_EQ(modeOf(dir.path() + "/data/Kelvara II"), mode_t(0700));
}

TEST(OwnFiles, TheFileDialogsKeepNothingOfTheirOwnOnceTheProgramStarts)
{
    QTemporaryDir dir;
    QtSettingsFolderAfter after;
    kvtest::XdgFolders env(dir.path());
    tellQtTheSettingsFolder();
    OpenUmask open;
    const QString conf = dir.path() + "/config/QtProject.conf";
    {
        kvtest::FakeProgram fake;
        Application app(fake.parts());
        // Any file dialog, also one the program's own dialogs do not run,
        // would write its settings as it goes.
        QFileDialog dialog(nullptr, "Open", dir.path());
    }
    EXPECT_FALSE(QFile::exists(conf));

    // One another program keeps there is left as it was.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/config"));
    {
        QFile other(conf);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        ASSERT_EQ(other.write("[FileDialog]\nlastVisited=file:///elsewhere\n"), 43);
    }
    ::chmod(QFile::encodeName(conf).constData(), 0644);
    {
        kvtest::FakeProgram fake;
        Application app(fake.parts());
        QFileDialog dialog(nullptr, "Open", dir.path());
    }
    QFile kept(conf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("[FileDialog]\nlastVisited=file:///elsewhere\n"));
    EXPECT_EQ(modeOf(conf), mode_t(0644));
}

} // namespace
