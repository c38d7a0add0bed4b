// Print To File's save dialog on Qt's own dialog: it starts in the download
// folder, then in the folder a report was last written to, with the last name
// proposed; a folder where the report could not be written is not where the
// next dialog starts. "All Files (*.*)" lists every file, names without a dot
// too.

#include "core/EventRecord.h"
#include "results/ui/PrintFrm.h"
#include "state/ProgramState.h"
#include "support/FileDialogAnswer.h"
#include "support/FileSizeLimit.h"
#include "support/PrintChoosersForTests.h"
#include "support/PrintWindowRun.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

TEST(PrintToFileDialog, StartsInTheDownloadsThenWhereItPrintedWithTheLastName)
{
    kvtest::DialogFolders folders;
    const QString& downloads = folders.downloads;
    const QString& prints = folders.other;
    for (const char* name : {"README", "KVC_0001.DAT", "old.txt"}) {
        QFile f(downloads + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    kvtest::EngineRig rig;
    ProgramState& state = rig.state;
    state.shell.general.DownloadDirectory = downloads;
    state.unit.CurrentLinkState = 10; // the unit's reports are offered
    state.commands.print.CurrentReportType = 4; // written at once, from the events held
    for (int i = 0; i < 120; ++i)                // about 9,000 bytes
        AppendEventRecord(state.events, "0010301701150311");
    PrintChoices choices;
    choices.printer = PrinterChoice();
    PrintChoosers choosers = DefaultPrintChoosers(nullptr);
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

    // A report that could not be written (the disk full) leaves the start
    // folder as it was.
    const QString failed = folders.made("failed");
    const auto [firstFolder, firstName, listed] = printToFile(failed + "/results.txt", "All Files (*.*)");
    EXPECT_EQ(firstFolder, downloads);
    EXPECT_EQ(firstName, QString());
    EXPECT_EQ(listed, "KVC_0001.DAT|README|old.txt");
    EXPECT_TRUE(choices.PrintDialogResult);
    EXPECT_EQ(choices.PrintFilePath, failed + "/results.txt");
    {
        kvtest::FileSizeLimit disk(4096);
        ASSERT_TRUE(disk.ok());
        kvtest::PrintThroughWindow(rig, choices);
    }
    EXPECT_EQ(rig.ui.platformMessages.size(), 1);

    const auto [secondFolder, secondName, secondListed] = printToFile(prints + "/results.txt", QString());
    EXPECT_EQ(secondFolder, downloads);
    EXPECT_EQ(secondName, "results.txt");
    kvtest::PrintThroughWindow(rig, choices);
    EXPECT_EQ(rig.ui.platformMessages.size(), 1) << "written";

    const auto [nextFolder, nextName, nextListed] = printToFile(QString(), QString());
    EXPECT_EQ(nextFolder, prints);
    EXPECT_EQ(nextName, "results.txt");
    EXPECT_EQ(state.shell.general.PrintFileDirectory, prints);
}

} // namespace
