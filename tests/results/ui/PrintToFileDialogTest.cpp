// Print To File's save dialog on Qt's own dialog: it starts in the download
// folder, then in the folder printed to last with the last name proposed;
// "All Files (*.*)" lists every file, names without a dot too.

#include "results/ui/PrintFrm.h"
#include "state/ProgramState.h"
#include "support/FileDialogAnswer.h"
#include "support/PrintChoosersForTests.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

TEST(PrintToFileDialog, StartsInTheDownloadsThenWhereItPrintedWithTheLastName)
{
    const kvtest::DialogFolders folders;
    const QString& downloads = folders.downloads;
    const QString& prints = folders.other;
    for (const char* name : {"README", "KVC_0001.DAT", "old.txt"}) {
        QFile f(downloads + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ProgramState state;
    state.shell.general.DownloadDirectory = downloads;
    state.unit.CurrentLinkState = 10; // the unit's reports are offered
    PrintChoices choices;
    choices.printer = std::make_unique<QPrinter>();
    PrintChoosers choosers = DefaultPrintChoosers();
    choosers.askQueues = kvtest::AnsweringQueues(kvtest::NoPrintSystem());

    // listUnder: the type whose listing of the start folder is noted.
    auto printToFile = [&](const QString& choose, const QString& listUnder) {
        PrintFrm dialog(state, choices, choosers, "Kelvara II", nullptr);
        dialog.show();
        if (!dialog.chkFile->isChecked())
            QTest::mouseClick(dialog.chkFile, Qt::LeftButton);
        kvtest::FileDialogAnswer answer(choose, listUnder, 3);
        QTest::mouseClick(dialog.butOK, Qt::LeftButton);
        EXPECT_TRUE(answer.seen);
        EXPECT_EQ(answer.objectName, "FileIO");
        EXPECT_EQ(answer.title, "Kelvara II      Print To File");
        EXPECT_EQ(answer.types.join("|"), "All Files (*.*)|Text Files(*.txt)");
        EXPECT_EQ(answer.selectedType, "Text Files(*.txt)");
        EXPECT_TRUE(answer.asksBeforeReplacing);
        return std::make_tuple(answer.startFolder, answer.proposedName, answer.listed.join("|"));
    };

    const auto [firstFolder, firstName, listed] = printToFile(prints + "/results.txt", "All Files (*.*)");
    EXPECT_EQ(firstFolder, downloads);
    EXPECT_EQ(firstName, QString());
    EXPECT_EQ(listed, "KVC_0001.DAT|README|old.txt");
    EXPECT_TRUE(choices.PrintDialogResult);
    EXPECT_EQ(choices.PrintFilePath, prints + "/results.txt");

    const auto [nextFolder, nextName, nextListed] = printToFile(QString(), QString());
    EXPECT_EQ(nextFolder, prints);
    EXPECT_EQ(nextName, "results.txt");
    EXPECT_EQ(state.shell.general.PrintFileDirectory, prints);
}

} // namespace
