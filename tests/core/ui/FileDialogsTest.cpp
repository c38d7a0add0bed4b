// The file dialogs on Qt's own dialog: the types show their captions as
// given and list the names their patterns match in letter case too (as the
// program takes names), "All Files" every name, those without a dot too; a dialog
// of a kind starts in the download folder, then where it opened a file (a
// save dialog: where its caller wrote the file); a save dialog adds the
// suffix of the type chosen to a name typed without one.

#include "core/ui/FileDialogs.h"
#include "support/FileDialogAnswer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;
using kvtest::FileDialogAnswer;

namespace {

void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(FileDialogs, TypesShowTheirCaptionsMatchLetterCaseAndAllFilesListsEveryName)
{
    QTemporaryDir dir;
    for (const char* name : {"README", "notes.txt", "KVA_0001.DAT", "kva_0002.dat", "NOTES.TXT"})
        touch(dir.filePath(name));
    struct Case {
        QString filter;
        QString type;
        QStringList captions;
        QStringList listed;
    };
    const QStringList all{"KVA_0001.DAT", "NOTES.TXT", "README", "kva_0002.dat", "notes.txt"};
    const Case cases[] = {
        {"Text Documents (*.txt)|*.txt|All Files|*.*", "All Files", {"Text Documents (*.txt)", "All Files"}, all},
        {"Text Documents (*.txt)|*.txt|All Files|*.*", "Text Documents (*.txt)", {"Text Documents (*.txt)", "All Files"},
         {"notes.txt"}},
        {"All Files (*.*)|*.*|Text Files(*.txt)|*.txt|", "All Files (*.*)", {"All Files (*.*)", "Text Files(*.txt)"}, all},
        {"KV II Primary Rate Data Files|KVA_*.DAT|KV II Saved Results|KVC_*.DAT", "KV II Primary Rate Data Files",
         {"KV II Primary Rate Data Files", "KV II Saved Results"}, {"KVA_0001.DAT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.filter + " under " + c.type).toStdString());
        FileDialogRequest request;
        request.filter = c.filter;
        request.startPath = dir.path();
        FileDialogAnswer answer(QString(), c.type, int(c.listed.size()));
        EXPECT_TRUE(RunFileDialog(nullptr, nullptr, request).isEmpty());
        ASSERT_TRUE(answer.seen);
        EXPECT_EQ(answer.types.join("|"), c.captions.join("|"));
        EXPECT_EQ(answer.selectedType, c.captions.first());
        EXPECT_EQ(answer.listed.join("|").toStdString(), c.listed.join("|").toStdString());
    }
}

TEST(FileDialogs, AKindStartsInTheDownloadsThenWhereItUsedAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("downloads"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("reports"));
    touch(dir.filePath("reports/KVA_0001.DAT"));
    GeneralSettings g;
    g.DownloadDirectory = dir.filePath("downloads");
    FileDialogRequest request;
    request.title = "Save";
    request.filter = "All Files (*.*)|*.*|Text Files(*.txt)|*.txt|";
    request.save = true;
    request.selectedType = "Text Files(*.txt)";
    request.defaultSuffix = [](const QString& type) { return type.startsWith("Text") ? QString("txt") : QString(); };

    {
        FileDialogAnswer answer{QString()}; // cancelled: nothing is remembered
        EXPECT_TRUE(RunFileDialog(nullptr, nullptr, g, FileDialogKind::PrintToFile, request).isEmpty());
        EXPECT_EQ(answer.startFolder, dir.filePath("downloads"));
        EXPECT_EQ(answer.selectedType, "Text Files(*.txt)");
    }
    {
        // A file to be written: its folder counts once it was written (the
        // caller's part), not when it is chosen.
        FileDialogAnswer answer(dir.filePath("reports/results"));
        EXPECT_EQ(RunFileDialog(nullptr, nullptr, g, FileDialogKind::PrintToFile, request).join("|").toStdString(),
                  dir.filePath("reports/results.txt").toStdString());
        EXPECT_EQ(answer.startFolder, dir.filePath("downloads"));
        EXPECT_EQ(request.selectedType.toStdString(), "Text Files(*.txt)");
        FileDialogAnswer next{QString()};
        RunFileDialog(nullptr, nullptr, g, FileDialogKind::PrintToFile, request, "results.txt");
        EXPECT_EQ(next.startFolder, dir.filePath("downloads"));
    }
    {
        // A file opened: its folder at once, for that kind alone.
        FileDialogRequest open;
        open.title = "Open";
        open.filter = "All Files (*.*)|*.*";
        FileDialogAnswer answer(dir.filePath("reports/KVA_0001.DAT"));
        EXPECT_EQ(RunFileDialog(nullptr, nullptr, g, FileDialogKind::Open, open).size(), 1);
        FileDialogAnswer again{QString()};
        RunFileDialog(nullptr, nullptr, g, FileDialogKind::Open, open);
        EXPECT_EQ(again.startFolder, dir.filePath("reports"));
        FileDialogAnswer other{QString()};
        RunFileDialog(nullptr, nullptr, g, FileDialogKind::SaveAsText, request);
        EXPECT_EQ(other.startFolder, dir.filePath("downloads"));
    }
}

TEST(FileDialogs, AFolderDialogGivesTheFolderChosen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("reports"));
    FileDialogRequest request;
    request.title = "Folder";
    request.folder = true;
    request.startPath = dir.path();
    FileDialogAnswer answer(dir.filePath("reports"));
    EXPECT_EQ(RunFileDialog(nullptr, nullptr, request), QStringList{dir.filePath("reports")});
    EXPECT_EQ(answer.startFolder, dir.path());
    EXPECT_FALSE(answer.save);
}

} // namespace
