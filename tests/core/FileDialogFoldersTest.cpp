// Where the file dialogs start: each kind in the folder it last used a file
// in, at first in the download directory, at home when neither exists, never
// under /proc, /sys or /dev; the folders are kept in the settings from one
// start to the next.

#include "core/FileDialogFolders.h"
#include "core/ProgramSettings.h"
#include "core/QSettingsStore.h"
#include "core/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// All three kinds are looped over so that each case is also checked for keeping the kinds apart.
constexpr FileDialogKind Kinds[] = {FileDialogKind::Open, FileDialogKind::SaveAsText, FileDialogKind::PrintToFile};

QString made(const QString& path)
{
    // EXPECT rather than ASSERT, so a failed mkpath is reported while the path is still returned
    // to initialise a const.
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
}

TEST(FileDialogFolders, EachKindStartsWhereItLastChoseAFileElseInTheDownloadsElseAtHome)
{
    QTemporaryDir dir;
    const QString home = QDir::homePath();
    const QString downloads = made(dir.path() + "/downloads");
    const QString reports = made(dir.path() + "/reports");
    const QString gone = dir.path() + "/gone";
    // This is made in the real home folder so the " ~/kv-downloads " case resolves to an existing
    // folder.
    made(home + "/kv-downloads");
    const QString intoProc = dir.path() + "/proc-link";
    // A link into /proc must count as /proc too, so the check has to look past a path that starts
    // elsewhere.
    ASSERT_TRUE(QFile::link("/proc/self", intoProc));
    struct Case {
        const char* what;
        QString downloadSetting;
        QString lastUsed; // a file chosen there; empty: none
        QString expected;
    };
    const Case cases[] = {
        {"fresh settings", downloads, "", downloads},
        {"fresh settings, no download folder yet", gone, "", home},
        {"after a use", downloads, reports + "/a.txt", reports},
        {"the folder used since removed", downloads, gone + "/a.txt", downloads},
        {"both gone", gone, gone + "/a.txt", home},
        {"a download folder typed from home", " ~/kv-downloads ", "", home + "/kv-downloads"},
        // The system's trees count as gone: a dialog looking into them can
        // block for minutes.
        {"the folder used under /proc", downloads, "/proc/self/status", downloads},
        {"the folder used under /sys", downloads, "/sys/kernel/uevent_seqnum", downloads},
        {"the folder used /dev", downloads, "/dev/null", downloads},
        {"the folder used a link into /proc", downloads, intoProc + "/status", downloads},
        {"a download folder under /proc", "/proc/self", "", home},
    };
    for (const Case& c : cases) {
        for (FileDialogKind kind : Kinds) {
            SCOPED_TRACE(std::string(c.what) + ", kind " + std::to_string(int(kind)));
            GeneralSettings g;
            g.DownloadDirectory = c.downloadSetting;
            // The copy is taken before remembering, so the other kinds can be compared with their
            // start as if nothing had been chosen.
            const GeneralSettings untouched = g;
            // An empty lastUsed records no use, so these cases expect the same start as fresh
            // settings.
            RememberFileDialogFolder(g, kind, c.lastUsed);
            EXPECT_EQ(FileDialogStartFolder(g, kind), c.expected);
            // The other kinds keep their own start.
            for (FileDialogKind other : Kinds) {
                if (other != kind) {
                    EXPECT_EQ(FileDialogStartFolder(g, other), FileDialogStartFolder(untouched, other));
                }
            }
        }
    }
}

// The download folder's picker starts in the folder its box shows when that
// exists, whatever folder another dialog used last; else as a dialog starts
// before it used a folder.
TEST(FileDialogFolders, TheDownloadFolderPickerStartsInTheFolderItsBoxShows)
{
    QTemporaryDir dir;
    const QString home = QDir::homePath();
    const QString downloads = made(dir.path() + "/downloads");
    const QString shown = made(dir.path() + "/shown");
    const QString gone = dir.path() + "/gone";
    made(home + "/kv-shown");
    const QString intoProc = dir.path() + "/proc-link";
    ASSERT_TRUE(QFile::link("/proc/self", intoProc));
    const QString toShown = dir.path() + "/shown-link";
    // A link to an ordinary folder is returned as the link path itself, unlike a link into /proc,
    // which is refused.
    ASSERT_TRUE(QFile::link(shown, toShown));
    struct Case {
        const char* what;
        QString box;
        QString downloadSetting;
        QString expected;
    };
    const Case cases[] = {
        {"the folder shown", shown, downloads, shown},
        {"the folder shown, written untidily", " " + shown + "/./ ", downloads, shown},
        {"a folder typed from home", "~/kv-shown", downloads, home + "/kv-shown"},
        {"a link to a folder", toShown, downloads, toShown},
        {"a folder that is not there", gone, downloads, downloads},
        {"an empty box", "", downloads, downloads},
        {"a file, not a folder", "/dev/null", downloads, downloads},
        {"under /proc", "/proc/self", downloads, downloads},
        {"under /sys", "/sys/kernel", downloads, downloads},
        {"/dev", "/dev", downloads, downloads},
        {"a link into /proc", intoProc, downloads, downloads},
        {"neither there", gone, gone, home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeneralSettings g;
        g.DownloadDirectory = c.downloadSetting;
        // The folder Print To File used last plays no part.
        RememberFileDialogFolder(g, FileDialogKind::PrintToFile, home + "/a.pdf");
        EXPECT_EQ(DownloadFolderPickerStart(g, c.box), c.expected);
    }
}

TEST(FileDialogFolders, TheFoldersLastUsedAreKeptFromOneStartToTheNext)
{
    QTemporaryDir dir;
    const QString ini = dir.path() + "/settings/Kelvara II.ini";
    SecretStore secrets(dir.path() + "/secret.key");
    const QString downloads = made(dir.path() + "/downloads");
    const QString opened = made(dir.path() + "/captures");
    const QString saved = made(dir.path() + "/reports");
    const QString printed = made(dir.path() + "/prints");
    {
        QSettingsStore store(ini);
        ProgramState state;
        // Loading from the new, empty store first gives the state the same defaults a first start
        // would have.
        LoadGeneralSettings(store, state, secrets);
        GeneralSettings& g = state.shell.general;
        g.DownloadDirectory = downloads;
        for (FileDialogKind kind : Kinds)
            EXPECT_EQ(FileDialogStartFolder(g, kind), downloads);
        RememberFileDialogFolder(g, FileDialogKind::Open, opened + "/KVA_0001.DAT");
        RememberFileDialogFolder(g, FileDialogKind::SaveAsText, saved + "/call.txt");
        RememberFileDialogFolder(g, FileDialogKind::PrintToFile, printed + "/results.txt");
        SaveSettings(store, state, secrets);
        // The first store is synced and goes out of scope before the second opens the same file,
        // so the reload reads what was saved.
        store.sync();
    }
    QSettingsStore store(ini);
    ProgramState next;
    LoadGeneralSettings(store, next, secrets);
    const GeneralSettings& g = next.shell.general;
    EXPECT_EQ(FileDialogStartFolder(g, FileDialogKind::Open), opened);
    EXPECT_EQ(FileDialogStartFolder(g, FileDialogKind::SaveAsText), saved);
    EXPECT_EQ(FileDialogStartFolder(g, FileDialogKind::PrintToFile), printed);
    // A suggested name is joined onto the remembered folder; an empty name yields the folder
    // alone.
    EXPECT_EQ(FileDialogStartPath(g, FileDialogKind::PrintToFile, "results.txt"), printed + "/results.txt");
    EXPECT_EQ(FileDialogStartPath(g, FileDialogKind::PrintToFile, QString()), printed);
}

} // namespace
