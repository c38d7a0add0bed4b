// The PRI text report: frame blocks, the heading, the whole report against
// goldens written by tests/data/pri/make_report_goldens.py (which shares no
// code with the writer) and read back by a reader of its own, Windows-1252
// text as UTF-8, and character elements that cannot forge lines.
#include "pricapture/PriTestUtil.h"
#include "pricapture/PriViewerFixtures.h"
#include "pricapture/CaptureLoadingRun.h"
#include "pricapture/PriTextReport.h"
#include "priviewer/PriViewerRules.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

using namespace kv::pri;
using kv::pri::test::Hex;

namespace {

const QByteArray kDashes = QByteArray(32, '-');

TEST(PriTextReport, FrameBlockCollapsesLineEnds)
{
    const QByteArray closing = "\r\n" + kDashes + "\r\n\r\n";
    struct Case { QByteArray text, block; };
    const Case cases[] = {
        {"A\r\nB", "A\r\nB\r\n" + closing},
        {"A\r\nB\r\n", "A\r\nB\r\n" + closing},
        {"A\r\nB\r\n\r\n", "A\r\nB\r\n" + closing},
        {"A\r\nB\r\n\r\n\r\n", "A\r\nB\r\n" + closing},
        {"A\r\nB\r\n\r\n\r\n\r\n", "A\r\nB\r\n" + closing},
        // Inside: one empty line goes, 3 to 6 line ends leave one empty
        // line, 7 leave two.
        {"A\r\n\r\nB\r\n", "A\r\nB\r\n" + closing},
        {"A" + QByteArray("\r\n").repeated(3) + "B\r\n", "A\r\n\r\nB\r\n" + closing},
        {"A" + QByteArray("\r\n").repeated(6) + "B\r\n", "A\r\n\r\nB\r\n" + closing},
        {"A" + QByteArray("\r\n").repeated(7) + "B\r\n", "A\r\n\r\n\r\nB\r\n" + closing},
        // Trailing blanks go at the end only; CR LF is not a blank.
        {"A  \r\nB   ", "A  \r\nB\r\n" + closing},
        {"A\r\nB \r\n  ", "A\r\nB \r\n" + closing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportFrameBlock(c.text), c.block) << c.text.toStdString();
}

TEST(PriTextReport, HeadingFromTheFirstFrame)
{
    const QByteArray expanded = "FRAME: 1      SRC: From Site\r\nDATE/TIME: 06/05/09 14:05:33.27\r\nL2: x\r\n";
    struct Case { QByteArray text, site, wantSite, wantTime; };
    const Case cases[] = {
        {expanded, "  Main St  \r", "Main St  ", "06/05/09 At 14:05:33"},
        {expanded, "  Main St  ", "Main St", "06/05/09 At 14:05:33"},
        {expanded, "A\r\nB\nC\rD", "ABCD", "06/05/09 At 14:05:33"},
        {"FRAME: 1\r\nDATE/TIME: 06/05", "", "", "06/05 At "},
        {"FRAME: 1\r\n", "S", "S", " At "},
        {"FRAME: 1", "S", "S", " At "},
    };
    for (const Case& c : cases) {
        const ReportHeading h = SetReportHeading(c.text, c.site);
        EXPECT_EQ(h.siteName, c.wantSite) << c.site.toStdString();
        EXPECT_EQ(h.firstFrameTime, c.wantTime) << c.text.toStdString();
    }
}

std::shared_ptr<PriFrameSet> load(const QString& path)
{
    CaptureLoadingRun run(path);
    run.finish();
    return run.frames();
}

QByteArray report(const PriFrameSet& frames, const QString& condition = {})
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const CaptureFileFrames* first = frames.fileOf(0);
    const ReportHeading h = SetReportHeading(frames.texts.expandedText(0), first ? first->siteLine : QByteArray());
    EXPECT_EQ(WritePriTextReport(out, h, condition, frames, frames.size()), 0);
    return out.data();
}

// A reader of its own: the report's lines, the condensed lines between the
// rules and the frame blocks after the second.
struct ReadBack {
    QList<QByteArray> lines, condensed, blocks;
    bool crlfEverywhere = true;
};
ReadBack readBack(const QByteArray& text)
{
    ReadBack r;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype end = text.indexOf("\r\n", i);
        if (end < 0) {
            r.crlfEverywhere = false;
            break;
        }
        const QByteArray line = text.mid(i, end - i);
        if (line.contains('\r') || line.contains('\n'))
            r.crlfEverywhere = false;
        r.lines << line;
        i = end + 2;
    }
    const qsizetype c = r.lines.indexOf(QByteArray(30, '-') + " PRI ISDN Condensed " + QByteArray(26, '-'));
    const qsizetype e = r.lines.indexOf(QByteArray(31, '-') + " PRI ISDN Expanded  " + QByteArray(25, '-'));
    if (c < 0 || e < 0)
        return r;
    r.condensed = r.lines.mid(c + 2, e - c - 3);
    QByteArray block;
    for (qsizetype k = e + 2; k < r.lines.size(); ++k) {
        if (r.lines[k] == kDashes) {
            r.blocks << block;
            block.clear();
            ++k; // the empty line after the dashes
            continue;
        }
        block += r.lines[k] + "\r\n";
    }
    return r;
}

TEST(PriTextReport, GoldenReportsOfTheFixtures)
{
    for (const char* name : {"KVA_0001", "KVA_0002"}) {
        SCOPED_TRACE(name);
        const auto frames = load(QString(KELVARA_TEST_DATA "/pri/") + name + ".DAT");
        ASSERT_GT(frames->size(), 0);
        const QByteArray written = report(*frames);
        QFile golden(QString(KELVARA_TEST_DATA "/pri/") + name + ".report.txt");
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
        EXPECT_EQ(written, golden.readAll());

        const ReadBack r = readBack(written);
        EXPECT_TRUE(r.crlfEverywhere);
        ASSERT_GE(r.lines.size(), 8);
        EXPECT_EQ(r.lines[0], "");
        EXPECT_EQ(r.lines[1], QByteArray(13, ' ') + "Dravenholt, Inc. Kelvara II - Captured PRI ISDN Data");
        EXPECT_TRUE(r.lines[2].startsWith(QByteArray(24, ' ') + "Site:  "));
        EXPECT_TRUE(r.lines[3].startsWith(QByteArray(24, ' ') + "First Frame: "));
        EXPECT_EQ(r.lines[4], " ");
        ASSERT_EQ(r.condensed.size(), frames->size());
        ASSERT_EQ(r.blocks.size(), frames->size());
        for (qsizetype i = 0; i < frames->size(); ++i) {
            EXPECT_EQ(r.condensed[i], frames->texts.condensedLine(i));
            QByteArray input = frames->texts.expandedText(i).toByteArray();
            EXPECT_EQ(r.blocks[i], input + "\r\n") << i; // the block rejoins its text and one empty line
        }
    }
}

TEST(PriTextReport, FilterConditionLinesAndEmptySite)
{
    PriFrameSet frames;
    frames.texts.append("   1 X", "FRAME: 1\r\nDATE/TIME: 01/02/03 04:05:06.07\r\n");
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_EQ(WritePriTextReport(out, SetReportHeading(frames.texts.expandedText(0), ""), "Cause Code IS 16",
                                 frames, 1),
              0);
    const ReadBack r = readBack(out.data());
    EXPECT_EQ(r.lines[2], QByteArray(24, ' ') + "Site:   ");
    EXPECT_EQ(r.lines[3], QByteArray(24, ' ') + "First Frame: 01/02/03 At 04:05:06");
    EXPECT_EQ(r.lines[5], QByteArray(13, ' ') + "Filter Condition: Cause Code IS 16");
    EXPECT_EQ(r.lines[6], " ");
    EXPECT_EQ(r.condensed, QList<QByteArray>{"   1 X"});
    EXPECT_TRUE(out.data().endsWith("\r\n" + kDashes + "\r\n\r\n"));
}

// A SETUP whose DISPLAY elements carry the given characters.
QByteArray setupWithDisplays(const QList<QByteArray>& displays)
{
    QByteArray l3 = Hex("08 02 00 05 05");
    for (const QByteArray& d : displays)
        l3 += testgen::Element(0x28, QByteArray("\xB1") + d);
    return kv::pri::test::IRecord(l3);
}

TEST(PriTextReport, Windows1252BecomesUtf8)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KVA_0001.DAT");
    ASSERT_TRUE(testgen::WriteFile(path, "Caf\xE9 \x80\x93\x9F\r\n" + setupWithDisplays({"\x93" "d\xE9j\xE0\x94 \x85"})));
    const auto frames = load(path);
    ASSERT_EQ(frames->size(), 1);
    const QByteArray written = report(*frames);
    EXPECT_TRUE(written.contains(QString::fromUtf8("Site:  Café €“Ÿ \r\n").toUtf8())) << written.toStdString();
    EXPECT_TRUE(written.contains(QString::fromUtf8("     “déjà” …\r\n").toUtf8())) << written.toStdString();
}

TEST(PriTextReport, HostileDisplayCannotForgeLines)
{
    const QList<QByteArray> hostile = {
        "\r\nCause Code = 16", "\r\nCR(DEST): 5", QByteArray("\0FRAME: 9\r\n", 11), "\nI70: CALLED PART",
        "x\x7F\r\n\r\n\r\nL3HEX: 00",
    };
    const QByteArray record = setupWithDisplays(hostile);
    const DecodedFrame d = DecodeCaptureRecord(record, 0);
    const QByteArray& text = d.expandedText;
    EXPECT_TRUE(text.contains("     ..Cause Code = 16\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("     .FRAME: 9..\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("     x.......L3HEX: 00\r\n")) << text.toStdString();
    // The octets themselves stay in the hex dump.
    EXPECT_TRUE(text.contains("0D 0A 43 61 75 73 65")) << text.toStdString();

    const QList<QByteArray> lines = text.split('\n');
    int frameLines = 0, crLines = 0;
    for (QByteArray line : lines) {
        line.chop(line.endsWith('\r') ? 1 : 0);
        EXPECT_FALSE(line.startsWith("     Cause Code = ")) << line.toStdString();
        EXPECT_FALSE(line.startsWith("I70: ")) << line.toStdString();
        EXPECT_FALSE(line.startsWith("CR(")) << line.toStdString();
        EXPECT_FALSE(line.startsWith("L3HEX: 00")) << line.toStdString();
        frameLines += line.startsWith("FRAME:");
        crLines += line.contains("CR(DEST): ") && !line.startsWith("     ");
    }
    EXPECT_EQ(frameLines, 1);
    EXPECT_EQ(crLines, 0);
    // Every line ends in CR LF: no control octet split a line.
    EXPECT_EQ(text.count('\n'), text.count("\r\n"));
    EXPECT_EQ(text.count('\r'), text.count("\r\n"));
    // The collapsing of the report leaves the block as it is.
    EXPECT_EQ(ReportFrameBlock(text), text + "\r\n" + kDashes + "\r\n\r\n");
    // The viewer shows the same dots.
    EXPECT_TRUE(DisplayText(text).contains("     ..Cause Code = 16\n"));
}

TEST(PriTextReport, ManyFramesInTheirOrder)
{
    // More frames than are made ready at once, their texts decoded for the
    // report on several threads; a second set decodes each alone, in order.
    const std::vector<testgen::Frame> frames = testgen::MaximumSizeFrames(20000);
    PriFrameSet set, alone;
    for (const testgen::Frame& f : frames) {
        set.texts.appendRecord(testgen::CaptureRecord(f), 0);
        alone.texts.appendRecord(testgen::CaptureRecord(f), 0);
    }
    QByteArray condensed, blocks;
    for (qsizetype i = 0; i < alone.size(); ++i) {
        condensed += ReportUtf8(alone.texts.condensedLine(i)) + "\r\n";
        blocks += ReportUtf8(ReportFrameBlock(alone.texts.expandedText(i)));
    }
    const QByteArray text = report(set);
    const qsizetype expanded = text.indexOf(" PRI ISDN Expanded ");
    ASSERT_GT(expanded, 0);
    EXPECT_TRUE(text.left(expanded).contains("\r\n\r\n" + condensed + "\r\n"));
    EXPECT_TRUE(text.endsWith("-\r\n\r\n" + blocks));
    for (qsizetype i : {qsizetype(0), qsizetype(8191), qsizetype(8192), qsizetype(19999)})
        EXPECT_EQ(set.texts.expandedText(i), alone.texts.expandedText(i)) << i;
}

// A report made piece by piece (as Save as Text writes it from another
// thread): a filter's call listed out of order across several batches, with
// indexes outside the set left out; the pieces hold the frames after the
// caller let go of them; the progress only grows, to 1000.
TEST(PriTextReport, PiecesOfAListedCallJoinToTheReportOfOnePass)
{
    const qsizetype n = 2 * PriTextReportPieces::BatchFrames + 5;
    const std::vector<testgen::Frame> frames = testgen::MaximumSizeFrames(int(n));
    auto set = std::make_shared<PriFrameSet>();
    PriFrameSet alone;
    for (const testgen::Frame& f : frames) {
        set->texts.appendRecord(testgen::CaptureRecord(f), 0);
        alone.texts.appendRecord(testgen::CaptureRecord(f), 0);
    }
    std::vector<std::int32_t> call{-1};
    for (qsizetype i = n; i-- > 0;)
        call.push_back(std::int32_t(i));
    call.push_back(std::int32_t(n));
    QByteArray condensed, blocks;
    for (std::int32_t i : call) {
        if (i < 0 || i >= n)
            continue;
        condensed += ReportUtf8(alone.texts.condensedLine(i)) + "\r\n";
        blocks += ReportUtf8(ReportFrameBlock(alone.texts.expandedText(i)));
    }

    PriTextReportPieces pieces({"Site", "01/02/03 At 04:05:06"}, "[CAUSE CODE] IS [016]", set, call);
    set.reset();
    EXPECT_EQ(pieces.frameCount(), n);
    QByteArray text, piece;
    QList<int> progress{pieces.permille()};
    int count = 0;
    while (pieces.next(piece)) {
        text += piece;
        progress << pieces.permille();
        ++count;
    }
    EXPECT_EQ(count, 2 + 2 * 3) << "the heading, the rule, and three batches of each kind";
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 1000);
    EXPECT_TRUE(text.startsWith("\r\n             Dravenholt, Inc. Kelvara II - Captured PRI ISDN Data\r\n"));
    EXPECT_TRUE(text.contains("             Filter Condition: [CAUSE CODE] IS [016]\r\n \r\n"
                              "------------------------------ PRI ISDN Condensed --------------------------\r\n\r\n"
                              + condensed + "\r\n------------------------------- PRI ISDN Expanded  "));
    EXPECT_TRUE(text.endsWith("-------------------------\r\n\r\n" + blocks));
}

// A stop seen while a batch is made ends the report there: the batch is
// dropped, nothing more comes, and the progress is not that of a whole one.
TEST(PriTextReport, AStopEndsTheBatchBeingMade)
{
    const std::vector<testgen::Frame> frames = testgen::MaximumSizeFrames(int(PriTextReportPieces::BatchFrames));
    auto set = std::make_shared<PriFrameSet>();
    for (const testgen::Frame& f : frames)
        set->texts.appendRecord(testgen::CaptureRecord(f), 0);
    for (const int stopAt : {1, 3}) { // at the condensed lines, at the frame blocks
        SCOPED_TRACE(stopAt);
        PriTextReportPieces pieces({"Site", "01/02/03 At 04:05:06"}, QString(), set, set->size());
        std::atomic<bool> stop{false};
        QByteArray piece;
        for (int i = 0; i < stopAt; ++i)
            ASSERT_TRUE(pieces.next(piece, &stop));
        // A record's expanded text is decoded when first asked for: the
        // texts held tell how many frames the stopped batch made.
        const qsizetype held = set->texts.textBytes();
        stop = true;
        EXPECT_FALSE(pieces.next(piece, &stop));
        EXPECT_TRUE(piece.isEmpty());
        EXPECT_EQ(set->texts.textBytes(), held) << "frames made after the stop";
        stop = false;
        EXPECT_FALSE(pieces.next(piece, &stop)) << "the report is over";
        EXPECT_LT(pieces.permille(), 1000);
    }
}

// A stop that comes while a batch of frame blocks is being made ends it
// within a frame or so of each of its threads, not at the batch's end.
TEST(PriTextReport, AStopDuringABatchLeavesTheRestOfItUnmade)
{
    const qsizetype n = 4 * PriTextReportPieces::BatchFrames;
    const std::vector<testgen::Frame> frames = testgen::MaximumSizeFrames(int(n));
    auto set = std::make_shared<PriFrameSet>();
    for (const testgen::Frame& f : frames)
        set->texts.appendRecord(testgen::CaptureRecord(f), 0);
    // The least that one frame's decoded text adds to the texts held.
    PriFrameSet reference;
    for (const testgen::Frame& f : frames)
        reference.texts.appendRecord(testgen::CaptureRecord(f), 0);
    qsizetype leastPerFrame = std::numeric_limits<qsizetype>::max();
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype before = reference.texts.textBytes();
        reference.texts.expandedText(i);
        leastPerFrame = std::min(leastPerFrame, reference.texts.textBytes() - before);
    }
    ASSERT_GT(leastPerFrame, 0);

    PriTextReportPieces pieces({"Site", "01/02/03 At 04:05:06"}, QString(), set, n);
    std::atomic<bool> stop{false};
    QByteArray piece;
    // The stop is set as soon as the first frame's text of the blocks is made.
    const qsizetype start = set->texts.textBytes();
    std::atomic<bool> over{false};
    std::thread stopper([&] {
        while (!over && set->texts.textBytes() == start)
            std::this_thread::yield();
        stop = true;
    });
    // A stop that came after a batch had ended is seen by the next one.
    qsizetype madeBytes = 0;
    for (bool more = true; more;) {
        const qsizetype held = set->texts.textBytes();
        more = pieces.next(piece, &stop);
        madeBytes = set->texts.textBytes() - held;
    }
    over = true;
    stopper.join();
    EXPECT_LT(pieces.permille(), 1000) << "the report ended before the stop";
    EXPECT_LT(madeBytes, PriTextReportPieces::BatchFrames * leastPerFrame) << "the stopped batch was made whole";
}

} // namespace
