// The Setups report's walk in the print job, the engine's mailbox codes given
// by the test: which group is read next and with which list, held groups
// printed at once, the read flags, Cancel at the next section, a refused read
// and "D". The text itself is the writer's (SetupsReportTest).

#include "link/LinkTask.h"
#include "link/TaskRequests.h"
#include "results/PrintJob.h"
#include "results/SetupsReport.h"
#include "setup/SetupCommands.h"
#include "state/ProgramState.h"
#include "support/Fakes.h"
#include "support/FileContents.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;

namespace {

const QDateTime JobTime(QDate(2011, 3, 15), QTime(14, 5, 9));

struct SetupsRig : kvtest::EngineRig {
    QStringList messages;
    SetupsRig(const QByteArray& option)
    {
        record(Task::CommandList);
        state.logon.SiteName = "SITE ONE";
        state.logon.UnitSerialNumber = 321;
        state.logon.InterfaceOptionText = option;
        state.setup.Gprs.GprsPassword = "hidden-pass";
        state.setup.Gprs.Apn = "apn.example";
    }
    std::unique_ptr<PrintJob> job(ReportSink& sink)
    {
        PrintJobSetup setup;
        setup.reportType = 7;
        setup.toFile = !sink.paged();
        setup.filePath = "/tmp/setups.txt";
        setup.jobTime = JobTime;
        auto j = std::make_unique<PrintJob>(engine, sink, setup);
        j->message = [this](const QString& m) { messages << m; };
        j->buildReadList = [](int type, QList<CommandLine>& lines) { return BuildReadList(type, lines); };
        return j;
    }
    // The list the job asked for: its type and words; then the run is taken
    // off the engine as the command-list task would after its last reply.
    std::pair<int, QByteArrayList> takeList()
    {
        QByteArrayList words;
        const int type = state.cmd.CommandListType;
        if (type == 0)
            return {0, {}};
        for (int i = 0; i <= state.cmd.CommandListLast; ++i)
            words << state.cmd.CommandList[i].left(4);
        state.cmd.CommandListType = 0;
        while (engine.CurrentTask == Task::CommandList || engine.TaskQueue[0] == Task::CommandList)
            engine.NextTask();
        return {type, words};
    }
    void holdAll()
    {
        ParameterReadFlags& f = state.shell.readFlags;
        f.SiteEventsRead = f.NetworkEventsRead = f.MiscEventsRead = f.CallOperationRead = true;
        f.GprsSettingsRead = f.EthernetSettingsRead = f.WifiSettingsRead = true;
    }
    // The whole report as the writer puts it, after the job's header.
    QStringList expectedLines(bool paged = false)
    {
        RecordingSink sink(paged);
        const SetupsValues values = SetupsValuesFromStore(state.setup, state.logon);
        SetupsReportWriter(values, sink).WriteAll();
        return sink.allLines();
    }
};

// The job's header on a file: an empty line, three centred lines, two empty lines.
constexpr int FileHeaderLines = 6;

} // namespace

TEST(SetupsPrint, EachGroupIsReadInSectionOrderWithItsListThenPrinted)
{
    const struct {
        QByteArray option;
        QList<std::pair<int, const char*>> lists; // list type, code to answer
    } cases[] = {
        {"CELLULAR (GSM) (OPT 04)", {{11, "3"}, {8, "5"}, {7, "6"}, {5, "7"}, {6, "8"}}},
        {"RJ-45 ETHERNET (OPT 01)", {{13, "9"}, {8, "5"}, {7, "6"}, {5, "7"}, {6, "8"}}},
        {"WIFI ETHERNET (OPT 02)", {{15, "10"}, {8, "5"}, {7, "6"}, {5, "7"}, {6, "8"}}},
        {"BLUETOOTH (OPT 03)", {{7, "6"}, {5, "7"}, {6, "8"}}},
        {"CELLULAR (CDMA) (OPT 05)", {{8, "5"}, {7, "6"}, {5, "7"}, {6, "8"}}},
        {"Unrecognized", {{8, "5"}, {7, "6"}, {5, "7"}, {6, "8"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        SetupsRig rig(c.option);
        RecordingSink sink;
        auto j = rig.job(sink);
        j->start();
        for (const auto& [type, code] : c.lists) {
            ASSERT_FALSE(j->done());
            const auto [asked, words] = rig.takeList();
            EXPECT_EQ(asked, type);
            QList<CommandLine> lines;
            ASSERT_TRUE(BuildReadList(type, lines));
            ASSERT_EQ(words.size(), lines.size());
            for (int i = 0; i < lines.size(); ++i)
                EXPECT_EQ(words[i], lines[i].word);
            // A code that is not the awaited section's is not taken for it.
            j->mailbox(QString::fromLatin1(code) == "7" ? "8" : "7");
            EXPECT_FALSE(j->done());
            j->mailbox(code);
        }
        ASSERT_TRUE(j->completed());
        EXPECT_EQ(rig.state.cmd.CommandListType, 0);
        EXPECT_EQ(sink.allLines().mid(FileHeaderLines), rig.expectedLines());
        EXPECT_TRUE(rig.messages.isEmpty());
        const ParameterReadFlags& f = rig.state.shell.readFlags;
        EXPECT_TRUE(f.MiscEventsRead && f.SiteEventsRead && f.NetworkEventsRead);
        EXPECT_EQ(f.CallOperationRead, c.option != "BLUETOOTH (OPT 03)");
        EXPECT_EQ(f.GprsSettingsRead, c.option == "CELLULAR (GSM) (OPT 04)");
        EXPECT_EQ(f.EthernetSettingsRead, c.option == "RJ-45 ETHERNET (OPT 01)");
        EXPECT_EQ(f.WifiSettingsRead, c.option == "WIFI ETHERNET (OPT 02)");
        EXPECT_FALSE(sink.allLines().join('\n').contains("hidden-pass"));
    }
}

TEST(SetupsPrint, HeldGroupsPrintAtOnceAndTheStatusNamesEachStep)
{
    SetupsRig rig("CELLULAR (GSM) (OPT 04)");
    rig.state.shell.readFlags.GprsSettingsRead = true;
    rig.state.shell.readFlags.MiscEventsRead = true;
    QStringList steps;
    RecordingSink sink;
    auto j = rig.job(sink);
    j->statusChanged = [&](const QString& s) { steps << s.section('\n', 3); };
    j->start();
    // GPRS is held: printed at once; the call operation is read.
    EXPECT_EQ(rig.takeList().first, 8);
    EXPECT_TRUE(sink.allLines().contains("APN or Gateway:                         apn.example"));
    j->mailbox("5");
    // Miscellaneous events held: straight on to the site events.
    EXPECT_EQ(rig.takeList().first, 5);
    j->mailbox("7");
    EXPECT_EQ(rig.takeList().first, 6);
    j->mailbox("8");
    ASSERT_TRUE(j->completed());
    EXPECT_EQ(steps, (QStringList{"", "Retrieving Miscellaneous Options", "Retrieving GPRS Settings",
                                  "Retrieving Call Operation", "Retrieving Miscellaneous Events",
                                  "Retrieving Site Events", "Retrieving Network Events"}));
    EXPECT_EQ(j->statusText(), "Printing Setups to\n/tmp/setups.txt\n\nRetrieving Network Events");

    // Everything held now: a second job prints whole during its start, with
    // no list asked for.
    RecordingSink again;
    auto k = rig.job(again);
    k->start();
    EXPECT_TRUE(k->completed());
    EXPECT_EQ(rig.state.cmd.CommandListType, 0);
    EXPECT_EQ(again.allLines(), sink.allLines());
}

TEST(SetupsPrint, OnPaperTheSiteEventsBeginSheetTwoWithAPageHeader)
{
    SetupsRig rig("RJ-45 ETHERNET (OPT 01)");
    rig.holdAll();
    RecordingSink paper(true);
    auto j = rig.job(paper);
    j->start();
    ASSERT_TRUE(j->completed());
    ASSERT_EQ(paper.sheets.size(), 2);
    const QStringList& second = paper.sheets[1];
    ASSERT_GT(second.size(), 8);
    EXPECT_EQ(second[0], "");
    EXPECT_EQ(second[4].trimmed(), "Page 2");
    EXPECT_EQ(second[7], "                              --  Site Events  --");
    EXPECT_EQ(paper.sheets[0].last(), "");
    QStringList body = paper.sheets[0].mid(FileHeaderLines + 1) + second.mid(FileHeaderLines + 1);
    EXPECT_EQ(body, rig.expectedLines(true));
}

TEST(SetupsPrint, CancelEndsTheJobAtTheNextSectionAndKeepsNoFile)
{
    SetupsRig rig("RJ-45 ETHERNET (OPT 01)");
    QTemporaryDir dir;
    const QString path = dir.filePath("setups.txt");
    ASSERT_TRUE(kvtest::writeFile(path, "old report"));
    TextFileSink file(path);
    ASSERT_TRUE(file.open());
    auto j = rig.job(file);
    j->start();
    EXPECT_EQ(rig.takeList().first, 13);
    j->cancel();
    EXPECT_FALSE(j->done()); // the read runs on
    j->mailbox("9");
    EXPECT_TRUE(j->done());
    EXPECT_FALSE(j->completed());
    EXPECT_EQ(rig.state.cmd.CommandListType, 0); // nothing more asked of the unit
    // The group was read whole, so it counts as held.
    EXPECT_TRUE(rig.state.shell.readFlags.EthernetSettingsRead);
    EXPECT_FALSE(rig.state.shell.readFlags.CallOperationRead);
    EXPECT_EQ(kvtest::readFile(path), "old report");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"setups.txt"});
    EXPECT_TRUE(rig.messages.isEmpty());
}

TEST(SetupsPrint, AFailedReadOrARefusedRequestEndsTheJob)
{
    {   // "D" while the call operation is read: its flag stays clear, nothing kept.
        SetupsRig rig("CELLULAR (CDMA) (OPT 05)");
        RecordingSink sink;
        auto j = rig.job(sink);
        j->start();
        EXPECT_EQ(rig.takeList().first, 8);
        j->mailbox("D");
        EXPECT_TRUE(j->done());
        EXPECT_TRUE(sink.aborted);
        EXPECT_FALSE(rig.state.shell.readFlags.CallOperationRead);
        EXPECT_TRUE(rig.messages.isEmpty());
        j->mailbox("5"); // late: ignored
        EXPECT_FALSE(j->completed());
    }
    {   // Four tasks wait already: the engine refuses the read.
        SetupsRig rig("BLUETOOTH (OPT 03)");
        for (int i = 0; i < 4; ++i)
            rig.engine.QueueTask(Task::Period);
        RecordingSink sink;
        auto j = rig.job(sink);
        j->start();
        EXPECT_TRUE(j->done());
        EXPECT_TRUE(sink.aborted);
        EXPECT_EQ(rig.messages, QStringList{ReportTexts::Busy});
    }
    {   // Another window's list is running: the same, and that list is left alone.
        SetupsRig rig("BLUETOOTH (OPT 03)");
        QList<CommandLine> lines;
        ASSERT_TRUE(BuildReadList(SetupListType::SiteRead, lines));
        ASSERT_TRUE(RequestCommandList(rig.engine, "SetupSite", SetupListType::SiteRead, lines));
        RecordingSink sink;
        auto j = rig.job(sink);
        j->start();
        EXPECT_TRUE(j->done());
        EXPECT_EQ(rig.messages, QStringList{ReportTexts::Busy});
        EXPECT_EQ(rig.state.cmd.CommandListOwner, "SetupSite");
        EXPECT_EQ(rig.state.cmd.CommandListType, SetupListType::SiteRead);
    }
}
