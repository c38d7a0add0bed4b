// The remote-file reply readers and texts: names the program may use, the
// listing, the date and size replies, the kind filter, the drive-status
// decision and the flash-drive information, with cross-checks of the dates
// against GNU date and of the flash sizes against numfmt.

#include "core/NumberText.h"
#include "remotefiles/RemoteFileReplies.h"
#include "sim/SimFlash.h"
#include "support/OutsideProgram.h"

#include <QRandomGenerator>
#include <QTemporaryFile>
#include <gtest/gtest.h>

using namespace kv;

namespace {

QByteArray dateReply(int t0, int t1, int d0, int d1)
{
    auto h = [](int v) { return QByteArray::number(v, 16).toUpper().rightJustified(2, '0'); };
    return " $" + h(t0) + " $" + h(t1) + " $" + h(d0) + " $" + h(d1) + " $20";
}

QStringList names(const QList<RemoteDirEntry>& entries)
{
    QStringList out;
    for (const RemoteDirEntry& e : entries)
        out << QString::fromLatin1(e.nameField());
    return out;
}

// Runs a tool with the input on stdin; its output lines. When it fails, the
// test fails with what went wrong, and there are none.
QStringList runTool(const QString& program, const QStringList& args, const QByteArray& input)
{
    kvtest::ProgramOptions options;
    options.input = input;
    const kvtest::ProgramRun run = kvtest::RunProgram(program, args, options);
    if (!run.ok()) {
        ADD_FAILURE() << run.problem();
        return {};
    }
    return QString::fromLatin1(run.output).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(RemoteFileNames, OnlyExactDataFileNamesAreUsable)
{
    struct Case { QByteArray name; bool usable; };
    const Case cases[] = {
        {"KVA_0001.DAT", true}, {"KVA_0001.AU", true}, {"KVZ_abC9.DAT", true}, {"KVB_ZZZZ.DAT", true},
        {"KVA_0001.DATX", false},   // the loose test would fetch KVA_0001.DAT
        {"KVA_../1.DAT", false},    // a path
        {"KVA_0001.AUX", false},    {"KVA_0001.dat", false}, {"kva_0001.DAT", false},
        {"KV1_0001.DAT", false},    {"KVA-0001.DAT", false}, {"KVA_00 1.DAT", false},
        {"KVA_0\x01" "01.DAT", false}, {"KVA_\xe9" "001.DAT", false}, {"KVA_001.DAT", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUsableRemoteFileName(c.name), c.usable) << c.name.toStdString();
}

TEST(RemoteFileListing, ReadsEveryLineSkipsDirectoriesAndSortsAudioFirst)
{
    const Listing l = ParseDirectoryListing("KVA_0001.DAT\r\nKVA_0001.AU \r\nLOGS         DIR\r\nREADME.TXT\r\n"
                                            "2 File(s) 1234 bytes");
    EXPECT_EQ(names(l.entries), (QStringList{"KVA_0001.AU ", "KVA_0001.DAT"}));
    EXPECT_FALSE(l.cut);
    for (const RemoteDirEntry& e : l.entries)
        EXPECT_TRUE(e.usable);

    // One file and no summary line is still one file; an error code or nothing is none.
    EXPECT_EQ(names(ParseDirectoryListing("KVC_0003.DAT").entries), QStringList{"KVC_0003.DAT"});
    EXPECT_TRUE(ParseDirectoryListing("BC").entries.isEmpty());
    EXPECT_TRUE(ParseDirectoryListing("DR2NDDD2NU\r\n").entries.isEmpty());
    EXPECT_TRUE(ParseDirectoryListing("").entries.isEmpty());
    // Unsorted input comes out ascending ignoring case.
    EXPECT_EQ(names(ParseDirectoryListing("KVC_0001.DAT\r\nKVA_b002.DAT\r\nKVA_A001.DAT").entries),
              (QStringList{"KVA_A001.DAT", "KVA_b002.DAT", "KVC_0001.DAT"}));
}

TEST(RemoteFileListing, DataFileLinesWithUnusableNamesAreMarkedAndKeepTheirWholeName)
{
    const Listing l = ParseDirectoryListing(
        "KVA_0001.DATX\r\nKVA_../1.DAT\r\nKVA_\x1b[2J.DAT\r\nKVA_0002.DAT\r\nKVA_\xE9\x81\x9F" "1.DAT");
    ASSERT_EQ(l.entries.size(), 5);
    QList<QByteArray> unusable;
    QStringList shown;
    for (const RemoteDirEntry& e : l.entries) {
        if (e.usable) {
            EXPECT_EQ(e.name, "KVA_0002.DAT");
            continue;
        }
        unusable << e.name;
        shown << e.line();
        EXPECT_TRUE(e.line().endsWith("(name not usable)")) << e.line().toStdString();
        for (QChar c : e.line())
            EXPECT_FALSE(c.category() == QChar::Other_Control) << e.line().toStdString();
    }
    EXPECT_TRUE(unusable.contains("KVA_0001.DATX")) << "never cut to the usable KVA_0001.DAT";
    EXPECT_TRUE(unusable.contains("KVA_../1.DAT"));
    // Windows-1252 letters show as themselves; only control characters read "?".
    EXPECT_TRUE(shown.contains(QString::fromUtf8("KVA_\u00e9?\u0178" "1.DAT  (name not usable)")))
        << shown.join('|').toStdString();
    EXPECT_TRUE(shown.contains("KVA_?[2J.DAT  (name not usable)"));
}

TEST(RemoteFileListing, TheNameIsTheFirstTwelveCharactersAndIsListedOnce)
{
    struct Case { QByteArray line; QByteArray name; bool usable; };
    const Case cases[] = {
        {"KVA_0001.DAT  1,234", "KVA_0001.DAT", true},
        {"KVA_0001.AU  2026-01-02", "KVA_0001.AU", true},
        {"KVA_0001.AU 99", "KVA_0001.AU", true},
        {"KVA_0001.DAT\t", "KVA_0001.DAT\t", false}, // not a blank: no field follows
        {"KVA_0001.DATX", "KVA_0001.DATX", false},     // run on: never cut to a usable name
        {"KVA_0\x01" "01.DAT 5", "KVA_0\x01" "01.DAT", false},
    };
    for (const Case& c : cases) {
        const Listing l = ParseDirectoryListing(c.line + "\r\n");
        ASSERT_EQ(l.entries.size(), 1) << c.line.toStdString();
        EXPECT_EQ(l.entries[0].name, c.name) << c.line.toStdString();
        EXPECT_EQ(l.entries[0].usable, c.usable) << c.line.toStdString();
    }
    // A name listed twice (however its line goes on) is one file.
    const Listing twice =
        ParseDirectoryListing("KVA_0002.DAT\r\nKVA_a001.DAT\r\nKVA_A001.DAT\r\nKVA_0002.DAT  12\r\nKVA_a001.DAT\r\n");
    EXPECT_EQ(names(twice.entries), (QStringList{"KVA_0002.DAT", "KVA_a001.DAT", "KVA_A001.DAT"}));
}

TEST(RemoteFileListing, LongListingsAreBounded)
{
    QByteArray text;
    for (int i = 0; i < 40000; ++i)
        text += kvsim::GeneratedNameLine(i, i % 4 ? ".DAT" : ".AU");
    const Listing l = ParseDirectoryListing(text);
    EXPECT_EQ(l.entries.size(), MaxListedFiles);
    EXPECT_TRUE(l.cut);

    // Exactly 32,767 data lines are handled as 32,766 files.
    QByteArray exact;
    for (int i = 0; i < MaxListingLines; ++i)
        exact += kvsim::GeneratedNameLine(i);
    EXPECT_EQ(ParseDirectoryListing(exact).entries.size(), MaxListedFiles);

    // More than 8 MB of text: only the first 8 MB are read.
    const Listing big = ParseDirectoryListing(QByteArray(9 * 1024 * 1024, 'x'));
    EXPECT_TRUE(big.entries.isEmpty());
    EXPECT_TRUE(big.cut);
}

TEST(RemoteFileList, KindFilterFollowsBothBoxes)
{
    const QList<RemoteDirEntry> entries = ParseDirectoryListing(
        "KVA_0001.AU\r\nKVA_0001.DAT\r\nKVB_0001.DAT\r\nKVC_0001.DAT\r\nKVD_0001.DAT\r\nKVB_0001.AU\r\n").entries;
    ASSERT_EQ(names(entries), (QStringList{"KVA_0001.AU ", "KVA_0001.DAT", "KVB_0001.AU ", "KVB_0001.DAT",
                                           "KVC_0001.DAT", "KVD_0001.DAT"}));
    struct Case { bool audio, results; QList<int> listed; };
    const Case cases[] = {
        {false, false, {1}},
        {true, false, {0, 1}},
        {false, true, {1, 3, 4}},
        {true, true, {0, 1, 3, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillFileList(entries, c.audio, c.results), c.listed) << c.audio << c.results;
    // Only audio and results on the drive, both boxes cleared: nothing listed.
    EXPECT_TRUE(FillFileList(ParseDirectoryListing("KVA_0001.AU\r\nKVC_0001.DAT").entries, false, false).isEmpty());
}

TEST(RemoteFileReplies, CleaningTakesOutTheNameLineEndsAndPrompts)
{
    EXPECT_EQ(CleanFileReply("KVA_0001.DAT $6A $5B $36 $3F $20\r\n>", "KVA_0001.DAT"), " $6A $5B $36 $3F $20");
    EXPECT_EQ(CleanFileReply("ND\r\n>", "KVA_0001.DAT"), "ND");
    EXPECT_EQ(CleanFileReply("\r\n>", "KVA_0001.DAT"), "");
    EXPECT_TRUE(IsFileErrorReply("DR2ND"));
    EXPECT_FALSE(IsFileErrorReply("CONNECTED"));
    EXPECT_TRUE(IsFileErrorReply("CONNECTED", true));
    EXPECT_FALSE(IsFileErrorReply("ND "));
}

TEST(RemoteFileReplies, DateDecoding)
{
    struct Case { QByteArray cleaned; QByteArray text; };
    const Case cases[] = {
        {dateReply(0x6A, 0x5B, 0x36, 0x3F), "  09/22/11 11:27:20"},
        {dateReply(0x6A, 0x5B, 0x36, 0x3E), "  01/22/11 11:27:20"},
        {dateReply(0, 0, 0, 0), "  00/00/80 00:00:00"},            // no field is range-checked
        {dateReply(0xFF, 0xFF, 0xFF, 0xFF), "  15/31/07 31:63:62"},
        {" $6A $5B $36 $3F", UnreadableDateText},                    // five pieces
        {" $6A $5B $3G $3F $20", UnreadableDateText},                // not hexadecimal
        {" $6A $5B $363 $3F $20", UnreadableDateText},               // three digits
        {" $6A $5B $ $3F $20", UnreadableDateText},
        {"", UnreadableDateText},
        {"garbage", UnreadableDateText},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDateText(c.cleaned), c.text) << c.cleaned.toStdString();
}

TEST(RemoteFileReplies, DatesAgreeWithGnuDate)
{
    QRandomGenerator rng(22);
    QByteArray input;
    QStringList ours;
    for (int i = 0; i < 200; ++i) {
        const int year = 1980 + int(rng.bounded(120));
        const int month = 1 + int(rng.bounded(12));
        const int day = 1 + int(rng.bounded(28));
        const int hour = int(rng.bounded(24)), minute = int(rng.bounded(60)), second = 2 * int(rng.bounded(30));
        const int date = ((year - 1980) << 9) | (month << 5) | day;
        const int time = (hour << 11) | (minute << 5) | (second / 2);
        ours << QString::fromLatin1(FileDateText(dateReply(time & 0xFF, time >> 8, date & 0xFF, date >> 8)).mid(2));
        input += QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d\n", year, month, day, hour, minute, second)
                     .toLatin1();
    }
    const QStringList gnu = runTool("date", {"-u", "-f", "-", "+%m/%d/%y %H:%M:%S"}, input);
    ASSERT_EQ(gnu.size(), 200) << "GNU date is needed for this check";
    EXPECT_EQ(ours, gnu);
}

TEST(RemoteFileReplies, SizeDecodingAndText)
{
    struct Case { QByteArray cleaned; std::optional<std::int32_t> size; };
    const Case cases[] = {
        {" $00 $06 $00 $00", 1536},
        {" $00 $05 $00 $00  ", 1280},      // trailing blanks of the last byte
        {" $00 $00 $18 $00", 1572864},
        {" $FF $FF $FF $7F", 2147483647},
        {" $00 $00 $00 $80", std::nullopt}, // would be negative
        {" $00 $06 $00", std::nullopt},
        {" $00 $0G $00 $00", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSizeOf(c.cleaned), c.size) << c.cleaned.toStdString();

    const std::pair<std::int32_t, const char*> texts[] = {
        {0, "0K"}, {1, "1K"}, {1023, "1K"}, {1280, "1K"}, {1536, "2K"}, {1048575, "1024K"},
        {1572864, "2M"}, {1048576 + 524287, "1M"}, {1073741823, "1024M"}, {1073741824, ">1GB"},
    };
    for (const auto& [size, text] : texts)
        EXPECT_EQ(FileSizeText(size), QByteArray(text)) << size;
}

TEST(RemoteDriveStatus, FirstMatchingCaseDecides)
{
    struct Case { QByteArray status; bool unusable, rejected, scanBusy; DriveReaction reaction; QString start; int code; };
    const Case cases[] = {
        {"100000", false, false, false, DriveReaction::Proceed, "", 0},
        {"100000", false, false, true, DriveReaction::Alert, "USB Drive is busy calculating free space. \r\n", 0},
        {"011111", false, false, false, DriveReaction::Alert, "USB Drive not detected.\r\n", 0},
        {"111111", false, false, false, DriveReaction::Alert, "USB Drive is currently busy. \r\n", 0},
        {"111110", false, false, false, DriveReaction::Alert, "USB Drive is busy calculating free space. \r\n", 0},
        {"111100", false, false, false, DriveReaction::Question, "USB Drive is currently recording PRI Data.", 2},
        {"101000", false, false, false, DriveReaction::Question, "USB Drive is currently recording Signaling", 3},
        {"100100", false, false, false, DriveReaction::Question, "USB Drive is currently recording Signaling", 3},
        {"1000x0", false, false, false, DriveReaction::Alert, "USB Drive Error.\r\nDownload canceled.", 0},
        {"000000", true, false, false, DriveReaction::OldFirmware, "", 0},
        {"000000", true, true, false, DriveReaction::Alert, "Intermittent communication link.\r\nPlease try again.", 0},
    };
    for (const Case& c : cases) {
        RemoteFileState r;
        r.DriveStatus = c.status;
        r.DriveStatusUnusable = c.unusable;
        r.DriveStatusRejected = c.rejected;
        const DriveStatusDecision d = DecideDriveStatus(r, c.scanBusy);
        EXPECT_EQ(d.reaction, c.reaction) << c.status.toStdString();
        if (c.start.isEmpty())
            EXPECT_TRUE(d.message.isEmpty()) << c.status.toStdString();
        else
            EXPECT_TRUE(d.message.startsWith(c.start)) << c.status.toStdString() << " " << d.message.toStdString();
        EXPECT_EQ(d.questionCode, c.code) << c.status.toStdString();
    }
}

TEST(FlashDriveInfo, ReadsLabelAndSpacesInAnyOrderAndInPieces)
{
    DriveInfo info;
    QByteArray buffer = "KELVARA USB\r\nFree Space = $0000773";
    ReadDriveInfo(buffer, info);
    EXPECT_TRUE(info.labelRead);
    EXPECT_EQ(info.label, "KELVARA USB");
    EXPECT_FALSE(info.freeSpace);
    EXPECT_FALSE(info.complete);
    buffer += "59400\r\nCapacity = $0000EE6B2800\r\n>";
    ReadDriveInfo(buffer, info);
    EXPECT_EQ(info.freeSpace, 2000000000);
    EXPECT_EQ(info.capacity, 4000000000);
    EXPECT_TRUE(info.complete);

    // The first line is the label even when it is a size line, which is read too.
    DriveInfo first;
    QByteArray b2 = "Capacity = $000040000000\r\nFree Space =             \r\n>";
    ReadDriveInfo(b2, first);
    EXPECT_EQ(first.label, "Capacity = $000040000000");
    EXPECT_EQ(first.capacity, 1073741824);
    EXPECT_FALSE(first.freeSpace) << "a blank free space means the unit still scans";
    EXPECT_TRUE(first.complete);

    // Garbled groups are not read; an endless line does not grow the buffer.
    DriveInfo bad;
    QByteArray b3 = "L\r\nCapacity = $00004000ZZZZ\r\n" + QByteArray(100000, 'x');
    ReadDriveInfo(b3, bad);
    EXPECT_FALSE(bad.capacity);
    EXPECT_LE(b3.size(), 4096);
}

TEST(FlashDriveInfo, SizesByTheWindowsRule)
{
    EXPECT_EQ(GroupedNumber(2000000000), "2,000,000,000");
    EXPECT_EQ(GroupedNumber(0), "0");
    EXPECT_EQ(GroupedNumber(999), "999");
    struct Case { std::int64_t bytes; bool used; QString value, unit; };
    const Case cases[] = {
        {2000000000, false, "1.86", "GB"},
        {1073741824, false, "1.00", "GB"},
        {1073741824 + 536870912, false, "1.50", "GB"},
        {1073741824 + 536870912, true, "1.5", "GB"},
        {0, false, "", ""},
        {1048576, false, "1.0", "MB"},
        {1000000000, false, "953.7", "MB"},
        {5000000000000, false, "4,656.61", "GB"},
    };
    for (const Case& c : cases) {
        const ScaledSize s = ScaledSizeText(c.bytes, c.used);
        EXPECT_EQ(s.value, c.value) << c.bytes;
        EXPECT_EQ(s.unit, c.unit) << c.bytes;
    }
}

TEST(FlashDriveInfo, SizesAgreeWithNumfmt)
{
    QRandomGenerator rng(6105);
    QByteArray mb, gb;
    QStringList oursMb, oursGb;
    for (int i = 0; i < 1000; ++i) {
        // From 1 MB to just below 1 TB, where numfmt picks the same unit.
        const std::int64_t bytes = 1048576 + std::int64_t(rng.generateDouble() * (1099511627776.0 - 1048577.0));
        const ScaledSize s = ScaledSizeText(bytes, false);
        QString v = s.value;
        v.remove(',');
        if (s.unit == "MB") {
            oursMb << v + "M";
            mb += QByteArray::number(qlonglong(bytes)) + "\n";
        } else {
            oursGb << v + "G";
            gb += QByteArray::number(qlonglong(bytes)) + "\n";
        }
    }
    const QStringList numfmtMb = runTool("numfmt", {"--to=iec", "--round=nearest", "--format=%.1f"}, mb);
    const QStringList numfmtGb = runTool("numfmt", {"--to=iec", "--round=nearest", "--format=%.2f"}, gb);
    ASSERT_EQ(numfmtMb.size() + numfmtGb.size(), 1000) << "numfmt is needed for this check";
    EXPECT_EQ(oursMb, numfmtMb);
    EXPECT_EQ(oursGb, numfmtGb);
}
