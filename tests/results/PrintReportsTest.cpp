// The printed reports' pages through the sinks: byte-exact goldens through the
// text file, sheets and page numbers through the recording sink, and the job's
// walk over the engine's mailbox codes.

#include "core/EventRecord.h"
#include "state/ProgramState.h"
#include "results/PrintJob.h"
#include "results/ReportPages.h"
#include "support/Fakes.h"
#include "support/FileContents.h"
#include "support/Goldens.h"
#include "support/OutsideProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <tuple>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

const QDateTime JobTime(QDate(2011, 3, 15), QTime(14, 5, 9));

void expectGolden(const QString& name, const QString& text) { kvtest::expectGolden("reports", name, text); }

// The file's text once the sink has put it in place (on a thread of its own).
QString keptText(TextFileSink& sink, const QString& path)
{
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !sink.busy(); }));
    EXPECT_TRUE(sink.kept()) << sink.error().toStdString();
    return QString::fromUtf8(kvtest::readFile(path));
}

ReplyLineArray split(const QByteArray& reply)
{
    ReplyLineArray lines;
    qsizetype from = 0;
    int n = 0;
    for (;;) {
        const qsizetype end = reply.indexOf("\r\n", from);
        if (end < 0 || n >= 24)
            break;
        lines[n++] = reply.mid(from, end - from);
        from = end + 2;
    }
    return lines;
}

// A status reply: two lines of state, the key, nine rows, status, events.
QByteArray resultsReply(const QByteArray& key, const QByteArray& status, const QList<QByteArray>& rows,
                        const QList<QByteArray>& events = {})
{
    QByteArray r = "winr 00\r\n0000\r\n" + key + "\r\n";
    for (const QByteArray& row : rows)
        r += row + "\r\n";
    r += status + "\r\n";
    for (const QByteArray& e : events)
        r += e + "\r\n";
    return r + ">";
}

const QList<QByteArray> Rows{
    "000100020003",   // 1 and 2... as 6-digit halves
    "0F423F0F4240",   // 999,999 and +999,999
    "00030004",       // 4-digit halves
    "00000000",
    "00FF0100",
    "0000000000",     // 10 characters: left out
    "000A000B",
    "000C000D",
    "0000000E",
};

struct FileJob {
    QTemporaryDir dir;
    QString path = dir.filePath("report.txt");
    TextFileSink sink{path};
    ReportWriter out;
    explicit FileJob(int type) : out(sink, type, "SITE ONE", JobTime) { EXPECT_TRUE(sink.open()); }
    QString finish()
    {
        EXPECT_TRUE(sink.close());
        return keptText(sink, path);
    }
};

} // namespace

TEST(ReportPages, HeaderCentringAndNames)
{
    EXPECT_EQ(Centred(ReportTexts::Title + " - " + ReportName(4)), QString(17, ' ') + "Dravenholt, Inc. Kelvara II - Captured Events");
    EXPECT_EQ(Centred("Page 1"), QString(37, ' ') + "Page 1");
    EXPECT_EQ(Centred(QString(49, 'x')).indexOf('x'), 15);
    EXPECT_EQ(Centred(QString(85, 'x')), QString(85, 'x'));
    for (const auto& [index, count, share] : {std::tuple{1, 8, 12}, {3, 8, 38}, {1, 200, 0}, {5, 0, 0}, {1, 3, 33}, {2, 3, 67}})
        EXPECT_EQ(PercentDone(index, count), share) << index << "/" << count;
}

// Once the report is whole and its sheets are drawn, the sheet being drawn
// takes the place of the retrieval line, its numbers grouped.
TEST(ReportPages, StatusShowsTheSheetBeingDrawn)
{
    PrintStatusInput in;
    in.reportType = 9;
    in.printerName = "PDF";
    in.printerPort = "/reports/listing.pdf";
    in.step = "00012";
    EXPECT_EQ(PrintStatusText(in), "Printing PRI ISDN Expanded to the\nPDF on /reports/listing.pdf\n\nRetrieving Frame: 00012");
    in.sheet = 1234;
    in.sheetCount = 6360;
    EXPECT_EQ(PrintStatusText(in), "Printing PRI ISDN Expanded to the\nPDF on /reports/listing.pdf\n\nPrinting Sheet 1,234 of 6,360");
}

TEST(ReportPages, CurrentResultsGoldensThroughTheFile)
{
    // Report 1: power failure and partial period, FFF9 slips, alarms on both sides.
    {
        FileJob j(1);
        j.out.pageHeader();
        WriteResultsPage(j.out, split(resultsReply("301400150311", "FFF90A62", Rows)), false);
        expectGolden("current15.txt", j.finish());
    }
    // Report 3 with CRC framing: "CRC Errors (Path):", running-total caption, All OK.
    {
        FileJob j(3);
        j.out.pageHeader();
        WriteResultsPage(j.out, split(resultsReply("000002150311", "00030000", Rows)), true);
        expectGolden("runningtotal.txt", j.finish());
    }
}

TEST(ReportPages, ResultsPageEdgeCases)
{
    RecordingSink sink;
    ReportWriter out(sink, 2, "S", JobTime);
    // Key not 12 characters: no period line; 0x20 alone; FFFE slips print 0;
    // non-hexadecimal slips leave the label alone.
    WriteResultsPage(out, split(resultsReply("30140015031", "FFFE0020", Rows)), false);
    QStringList l = sink.allLines();
    EXPECT_EQ(l[0], "       ( Partial period )");
    EXPECT_TRUE(l.contains(QString("       Clock Slips:") + QString(50, ' ') + "0"));
    EXPECT_TRUE(l.contains(QString("       Status:") + QString(35, ' ') + "All OK" + QString(9, ' ') + "All OK"));
    sink.sheets = {QStringList()};
    WriteResultsPage(out, split(resultsReply("301400150311", "ZZZZ0200", Rows)), false);
    l = sink.allLines();
    EXPECT_TRUE(l.contains("       Clock Slips:"));
    // Signal Loss on the site side only: nothing in the network column.
    EXPECT_TRUE(l.contains(QString("       Status:") + QString(70 - 14 - 11, ' ') + "Signal Loss")) << l.join('\n').toStdString();
    // A reply of fewer than 13 lines gives no page through the job; here the
    // page writer shows every row line it finds of 8 or 12 characters.
    for (const QString& line : l)
        EXPECT_LE(line.size(), 70);
}

namespace {

QByteArray periodReply(int quarter)
{
    QByteArray key = QByteArray::number(quarter * 15 % 60).rightJustified(2, '0') + "14" + "00" + "150311";
    QByteArray r = "rh1p\r\n" + key + "\r\n";
    for (int row = 0; row < 9; ++row)
        r += QByteArray::number(quarter * 100 + row, 16).rightJustified(6, '0') + "000001\r\n";
    return r + "00000000\r\n>";
}

QByteArray periodList(int count)
{
    QByteArray r = "ra1p\r\n";
    for (int i = 0; i < count; ++i)
        r += QByteArray::number(i * 15 % 60).rightJustified(2, '0') + "1400150311\r\n";
    return r + ">";
}

// A job over an engine whose tasks only record that they were queued.
struct JobRig : kvtest::EngineRig {
    QList<QString> messages;
    JobRig()
    {
        record(Task::PrintFetch);
        record(Task::Period);
        state.logon.SiteName = "SITE ONE";
    }
    std::unique_ptr<PrintJob> job(ReportSink& sink, int type)
    {
        PrintJobSetup setup;
        setup.reportType = type;
        setup.jobTime = JobTime;
        auto j = std::make_unique<PrintJob>(engine, sink, setup);
        j->message = [this](const QString& m) { messages << m; };
        return j;
    }
    // Runs a history job over count periods; the job's period requests are
    // answered in turn.
    void history(PrintJob& j, int count, int cancelAfter = -1)
    {
        j.start();
        engine.ReplyBuffer = periodList(count);
        j.mailbox("1");
        for (int i = 0; !j.done() && i < count; ++i) {
            EXPECT_EQ(state.commands.print.PrintPeriodIndex, i);
            engine.ReceiveBuffer = periodReply(i);
            if (i == cancelAfter)
                j.cancel();
            j.mailbox("2");
            engine.NextTask();
        }
    }
};

// A report file that is there before the job: a job that does not end well
// leaves it as it was and no other file beside it.
struct OldFile {
    QTemporaryDir dir;
    const QString path = dir.filePath("old.txt");
    OldFile() { EXPECT_TRUE(kvtest::writeFile(path, "old contents")); }
    void expectUntouched() const
    {
        EXPECT_EQ(kvtest::readFile(path), "old contents");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.txt"});
    }
};

} // namespace

TEST(ReportPages, HistoryOnPaperAndInAFile)
{
    {   // Four periods on paper: sheets of 3 and 1, each with its header and number.
        JobRig rig;
        RecordingSink paper(true);
        auto j = rig.job(paper, 5);
        rig.history(*j, 4);
        ASSERT_TRUE(j->completed());
        ASSERT_EQ(paper.sheets.size(), 2);
        EXPECT_EQ(paper.sheets[0].filter("       History 15-minutes  ").size(), 3);
        EXPECT_EQ(paper.sheets[1].filter("       History 15-minutes  ").size(), 1);
        EXPECT_EQ(paper.sheets[1].filter(QRegularExpression("^ +Page 2$")).size(), 1);
        EXPECT_EQ(paper.sheets[0].filter(QRegularExpression("^ +Page 1$")).size(), 1);
    }
    {   // The same to a file: one header, four periods; golden.
        JobRig rig;
        QTemporaryDir dir;
        TextFileSink file(dir.filePath("h.txt"));
        ASSERT_TRUE(file.open());
        auto j = rig.job(file, 5);
        rig.history(*j, 4);
        ASSERT_TRUE(j->completed());
        const QString text = keptText(file, dir.filePath("h.txt"));
        EXPECT_EQ(text.count("Dravenholt"), 1);
        EXPECT_FALSE(text.contains("Page"));
        expectGolden("history4.txt", text);
    }
    {   // No period: the message; a file golden.
        JobRig rig;
        QTemporaryDir dir;
        TextFileSink file(dir.filePath("e.txt"));
        ASSERT_TRUE(file.open());
        auto j = rig.job(file, 6);
        rig.history(*j, 0);
        ASSERT_TRUE(j->completed());
        expectGolden("history-empty.txt", keptText(file, dir.filePath("e.txt")));
    }
}

TEST(ReportPages, HistoryCancelLeavesNoFileAndAnOldFileUntouched)
{
    JobRig rig;
    OldFile old;
    TextFileSink file(old.path);
    ASSERT_TRUE(file.open());
    auto j = rig.job(file, 5);
    rig.history(*j, 5, 1);
    EXPECT_TRUE(j->done());
    EXPECT_FALSE(j->completed());
    old.expectUntouched();
}

TEST(ReportPages, RefusedRequestEndsTheJobWithAMessage)
{
    JobRig rig;
    for (int i = 0; i < 4; ++i)
        rig.engine.QueueTask(Task::Period);
    RecordingSink sink;
    auto j = rig.job(sink, 1);
    j->start();
    EXPECT_TRUE(j->done());
    EXPECT_TRUE(sink.aborted);
    EXPECT_EQ(rig.messages, QStringList{ReportTexts::Busy});
}

TEST(ReportPages, CapturedEventsGoldenAndSheets)
{
    EventMemoryState events;
    const QList<QByteArray> codes{"1B", "00", "58", "59", "48"};
    for (int i = 0; i < codes.size(); ++i)
        AppendEventRecord(events, "00" + QByteArray::number(10 + i) + "3017" + codes[i] + "150311");
    {
        JobRig rig;
        rig.state.events = events;
        QTemporaryDir dir;
        TextFileSink file(dir.filePath("ev.txt"));
        ASSERT_TRUE(file.open());
        rig.job(file, 4)->start();
        expectGolden("events.txt", keptText(file, dir.filePath("ev.txt")));
    }
    {   // 46 events on paper: a second sheet with only the header.
        JobRig rig;
        for (int i = 0; i < 46; ++i)
            AppendEventRecord(rig.state.events, "0010301701150311");
        RecordingSink paper(true);
        rig.job(paper, 4)->start();
        ASSERT_EQ(paper.sheets.size(), 2);
        EXPECT_EQ(paper.sheets[1].size(), 9);  // empty, 3 centred, page, 2 empty, columns, empty
        EXPECT_TRUE(paper.sheets[1].last().isEmpty());
        EXPECT_EQ(paper.sheets[0].filter("Network:  ").size() + paper.sheets[0].filter("Site:     ").size(), 46);
    }
}

TEST(ReportPages, PriTextKeepsPartialLinesAndEndsOnThePrompt)
{
    JobRig rig;
    QTemporaryDir dir;
    TextFileSink file(dir.filePath("pri.txt"));
    ASSERT_TRUE(file.open());
    auto j = rig.job(file, 9);
    QStringList steps;
    j->statusChanged = [&](const QString& s) { steps << s.section('\n', -1); };
    j->start();
    rig.engine.ReplyBuffer = "FRAME: 00012  12:00:01.000\r\n  SAPI 0\x01 TEI\r\nFRAME: 000";
    j->mailbox("11");
    EXPECT_EQ(rig.engine.ReplyBuffer, "FRAME: 000");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return steps.last() == "Retrieving Frame: 00012"; }));
    rig.engine.ReplyBuffer += "13  12:00:02.000\r\n\r\n>";
    j->mailbox("11");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return j->done(); }));
    EXPECT_TRUE(j->completed());
    expectGolden("pri-expanded.txt", keptText(file, dir.filePath("pri.txt")));
}

// A long PRI listing is laid out from the event loop a bounded step at a
// time, whatever pieces it comes in: a piece leaves only its partial last
// line in ReplyBuffer and is laid out in steps of the job's own (the engine's
// step that brought it did its share of work), the sheets are those of laying
// the listing out in one go, and the end is told once, from the event loop.
TEST(ReportPages, APriListingIsLaidOutInBoundedStepsAsOneWhole)
{
    QByteArray listing;
    for (int frame = 1; frame <= 400; ++frame)
        listing += "FRAME: " + QByteArray::number(frame).rightJustified(5, '0') + "  14:30:01.125\r\n" +
                   "L2: SAPI 0 C/R 0 TEI 0 I-FRAME\r\n     Value: \xe9" + QByteArray::number(frame % 128) + "\r\n\r\n";
    listing += ">";
    RecordingSink whole(true);
    ReportWriter out(whole, 9, "SITE ONE", JobTime);
    out.pageHeader();
    QByteArray all = listing;
    ASSERT_TRUE(WritePriPieces(out, all, {}));
    ASSERT_GT(whole.allLines().size(), 1600);

    JobRig rig;
    RecordingSink paper(true);
    auto j = rig.job(paper, 9);
    j->linesPerStep = 7;
    int ends = 0;
    j->ended = [&] { ++ends; };
    QStringList steps;
    j->statusChanged = [&](const QString& s) { steps << s.section('\n', -1); };
    j->start();
    for (qsizetype at = 0; at < listing.size(); at += 997) { // cut anywhere, a CR from its LF too
        rig.engine.ReplyBuffer += listing.mid(at, 997);
        const qsizetype before = paper.allLines().size();
        j->mailbox("11");
        EXPECT_EQ(paper.allLines().size(), before) << "laid out in the mailbox";
        EXPECT_FALSE(rig.engine.ReplyBuffer.contains("\r\n"));
    }
    EXPECT_FALSE(j->done());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return j->done(); }));
    EXPECT_TRUE(j->completed());
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(paper.closed);
    EXPECT_EQ(paper.sheets, whole.sheets);
    EXPECT_EQ(steps.last(), "Retrieving Frame: 00400");
    EXPECT_TRUE(rig.messages.isEmpty());
}

// A listing being laid out ends with nothing kept at the end code (link loss,
// a fetch that gave up or was cancelled) and at a Cancel once it has come
// whole (no fetch is left to answer it); nothing more is laid out after.
TEST(ReportPages, APriListingBeingLaidOutEndsAtTheEndCodeOrACancel)
{
    QByteArray listing;
    for (int i = 1; i <= 100; ++i)
        listing += QByteArray::number(i).rightJustified(5, '0') + " N 14:30:00.125 SAPI 0 TEI 0 I  SETUP\r\n";
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancel" : "end code");
        JobRig rig;
        RecordingSink paper(true);
        auto j = rig.job(paper, 8);
        j->linesPerStep = 5;
        int ends = 0;
        j->ended = [&] { ++ends; };
        j->start();
        rig.engine.ReplyBuffer = listing + (cancel ? ">" : "");
        j->mailbox("11");
        if (cancel)
            j->cancel();
        else
            j->mailbox("D");
        ASSERT_TRUE(kvtest::WaitUntil([&] { return j->done(); }));
        const qsizetype laidOut = paper.allLines().size();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(paper.allLines().size(), laidOut);
        EXPECT_LT(laidOut, 100);
        EXPECT_TRUE(paper.aborted);
        EXPECT_FALSE(paper.closed);
        EXPECT_FALSE(j->completed());
        EXPECT_EQ(ends, cancel ? 1 : 0) << "the end code is told inside the mailbox";
        EXPECT_TRUE(rig.messages.isEmpty());
    }
}

TEST(ReportPages, CapturedSignalingGolden)
{
    JobRig rig;
    rig.state.live.capture.CaptureStartTime = QDateTime(QDate(2011, 3, 15), QTime(10, 0, 0));
    rig.state.live.capture.CapturedChannel = 7;
    rig.state.live.capture.CapturedFraming = "  SF";
    // 1.6 s, 0.999 s, then past midnight (14 h + 1 ms later).
    rig.state.live.CapturedSignalingEvents = {"0000064084", "000003E7C0", QByteArray::number(14 * 3600000LL + 1, 16).rightJustified(8, '0') + "FF", "bad"};
    QTemporaryDir dir;
    TextFileSink file(dir.filePath("sig.txt"));
    ASSERT_TRUE(file.open());
    rig.job(file, 10)->start();
    const QString text = keptText(file, dir.filePath("sig.txt"));
    EXPECT_TRUE(text.contains("10:00:01.600" + QString(12, ' ') + " 10 " + QString(7, ' ') + " 01\r\n"));
    EXPECT_TRUE(text.contains("10:00:00.999"));
    EXPECT_TRUE(text.contains("\r\n03/16/11\r\n----------------------------------------\r\n00:00:00.001"));
    expectGolden("signaling.txt", text);

    // On paper: the 20-blank indent; an invalid start counts from 00:00:00.
    rig.state.live.capture.CaptureStartTime = QDateTime();
    RecordingSink paper(true);
    rig.job(paper, 10)->start();
    EXPECT_TRUE(paper.allLines().contains(QString(20, ' ') + "00:00:01.600" + QString(12, ' ') + " 10 " + QString(7, ' ') + " 01"));
}

// A long captured-signaling listing is laid out from the event loop a bounded
// step at a time, the first at the job's start: its sheets (date headings and
// page headers included) are those of laying it out in one go, and the end is
// told once. A Cancel or the end code ends it at its next step with nothing
// kept and nothing more laid out.
TEST(ReportPages, ALongCapturedSignalingListingIsLaidOutInBoundedSteps)
{
    JobRig rig;
    rig.state.live.capture.CaptureStartTime = QDateTime(QDate(2011, 3, 15), QTime(23, 50, 0));
    rig.state.live.capture.CapturedChannel = 7;
    for (int i = 0; i < 300; ++i) // across midnight: a date heading mid-listing
        rig.state.live.CapturedSignalingEvents << QByteArray::number(i * 4000, 16).rightJustified(8, '0') + "84";
    const CaptureInfo& c = rig.state.live.capture;
    RecordingSink whole(true);
    ReportWriter out(whole, 10, "SITE ONE", JobTime);
    WriteCapturedSignaling(out, {c.CaptureStartTime, c.CapturedChannel, c.CapturedFraming,
                                 rig.state.live.CapturedSignalingEvents});
    ASSERT_GT(whole.sheets.size(), 5);
    const QStringList all = whole.allLines();
    const qsizetype header = std::find_if(all.begin(), all.end(), [](const QString& l) {
                                 return l.contains("23:50:00.000");
                             }) - all.begin(); // the lines before the first event's
    ASSERT_LT(header, 20);

    for (const QString ending : {"", "Cancel", "D"}) {
        SCOPED_TRACE(ending.toStdString());
        RecordingSink paper(true);
        auto j = rig.job(paper, 10);
        j->linesPerStep = 25;
        int ends = 0;
        j->ended = [&] { ++ends; };
        j->start();
        EXPECT_FALSE(j->done());
        EXPECT_EQ(paper.allLines().size(), header + 25) << "more than a step laid out at the start";
        if (ending == "Cancel")
            j->cancel();
        else if (ending == "D")
            j->mailbox("D");
        ASSERT_TRUE(kvtest::WaitUntil([&] { return j->done(); }));
        const qsizetype laidOut = paper.allLines().size();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(paper.allLines().size(), laidOut);
        if (ending.isEmpty()) {
            EXPECT_TRUE(j->completed());
            EXPECT_TRUE(paper.closed);
            EXPECT_EQ(paper.sheets, whole.sheets);
            EXPECT_EQ(ends, 1);
        } else {
            EXPECT_FALSE(j->completed());
            EXPECT_TRUE(paper.aborted);
            EXPECT_FALSE(paper.closed);
            EXPECT_EQ(laidOut, header + 25);
            EXPECT_EQ(ends, ending == "Cancel" ? 1 : 0) << "the end code is told inside the mailbox";
        }
        EXPECT_TRUE(rig.messages.isEmpty());
    }
}

TEST(ReportPages, ARefusedCommandEndsTheJobWithAMessageAndKeepsNoFile)
{
    struct Case {
        int type;
        QList<std::pair<QString, QByteArray>> replies; // mailbox code and the reply it brings
    };
    const QList<Case> cases{
        {1, {{"4", "winr?\r\n>"}}},
        {5, {{"1", "ra1p?\r\n>"}}},
        {6, {{"1", "rahp\r\n001400150311\r\n>"}, {"2", "rhhp 000?\r\n>"}}},
        {8, {{"11", "prnc?\r\n"}, {"11", ">"}}}, // the refusal cut before its prompt
        {9, {{"11", "\r\nprne?\r\n>"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        JobRig rig;
        OldFile old;
        TextFileSink file(old.path);
        ASSERT_TRUE(file.open());
        auto j = rig.job(file, c.type);
        j->start();
        for (const auto& [code, reply] : c.replies) {
            (code == "2" || code == "4" ? rig.engine.ReceiveBuffer : rig.engine.ReplyBuffer) = reply;
            j->mailbox(code);
        }
        EXPECT_TRUE(kvtest::WaitUntil([&] { return j->done(); })); // a listing ends in a step of its own
        EXPECT_FALSE(j->completed());
        EXPECT_EQ(rig.messages, QStringList{ReportTexts::Refused});
        old.expectUntouched();
    }
}

// A PRI listing is refused only when the unit's whole reply is the refusal
// line; a listing line that ends in "?" (a frame's control characters, as the
// unit writes them) is data and prints whole.
TEST(ReportPages, APriListingWhoseLinesEndInAQuestionMarkPrintsWhole)
{
    const struct {
        int type;
        QList<QByteArray> pieces; // each with "11"
        QStringList lines;        // the listing's lines in the file
    } cases[] = {
        {8, {"00001 N 14:30:00.125 SETUP\r\n00002 S 14:30:01.125 DISPLAY ab?\r\n>"},
         {"00001 N 14:30:00.125 SETUP", "00002 S 14:30:01.125 DISPLAY ab?"}},
        {8, {"00001 N 14:30:00.125 DISPLAY ?\r\n", ">"}, {"00001 N 14:30:00.125 DISPLAY ?"}},
        {8, {"prnc?\r\nprnc?\r\n>"}, {"prnc?", "prnc?"}},
        {9, {"FRAME: 00001\r\n", "prne?\r\n>"}, {"FRAME: 00001", "prne?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pieces.join("|").toStdString());
        JobRig rig;
        QTemporaryDir dir;
        TextFileSink file(dir.filePath("pri.txt"));
        ASSERT_TRUE(file.open());
        auto j = rig.job(file, c.type);
        j->start();
        for (const QByteArray& piece : c.pieces) {
            rig.engine.ReplyBuffer += piece;
            j->mailbox("11");
        }
        ASSERT_TRUE(kvtest::WaitUntil([&] { return j->done(); }));
        EXPECT_TRUE(j->completed());
        EXPECT_TRUE(rig.messages.isEmpty());
        const QString text = keptText(file, dir.filePath("pri.txt"));
        EXPECT_TRUE(text.endsWith("\r\n\r\n" + c.lines.join("\r\n") + "\r\n")) << text.toStdString();
    }
}
