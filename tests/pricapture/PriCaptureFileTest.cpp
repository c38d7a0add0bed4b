/*
 * Tests for reading a capture file into its parts. ParseCaptureFile splits off the site line and
 * picks a variant from the bytes after it: Binary, Text or Invalid. Binary data is walked as
 * records that each begin with a length octet. Text data goes through SplitTextListing or
 * TextListingReader, which split it into condensed lines and "FRAME:" blocks and stop at lines or
 * blocks that are too long. CompanionAudioPath, ReadCaptureFile and DecodeAnsiText are checked on
 * file names, files on disk and Windows-1252 bytes.
 */
#include "PriTestUtil.h"
#include "pricapture/PriCaptureFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv::pri;
using kv::pri::test::Hex;

namespace {

TEST(PriCaptureFile, SiteLineRuleDecidesValidity)
{
    struct Case {
        QByteArray bytes;
        CaptureVariant variant;
    };
    // The first CR LF must end within 256 bytes: 254 letters put the CR at index 255 and pass, 255
    // letters put it at 256 and fail. After it, "   1" (three blanks and a 1) picks Text, while "
    // 2" or "  1" stays Binary.
    const Case cases[] = {
        {"\r\n", CaptureVariant::Binary},                               // empty site line
        {QByteArray(254, 'S') + "\r\n", CaptureVariant::Binary},        // CR at 255
        {QByteArray(255, 'S') + "\r\n", CaptureVariant::Invalid},       // CR at 256
        {QByteArray(300, 'S'), CaptureVariant::Invalid},                // no CR LF at all
        {"SITE\r", CaptureVariant::Invalid},                            // CR without LF
        {"", CaptureVariant::Invalid},
        {"SITE\n\r\n", CaptureVariant::Binary},                        // first CR LF counts
        {"SITE\r\n   1   NETWORK  RR\r\n", CaptureVariant::Text},
        {"SITE\r\n   2", CaptureVariant::Binary},
        {"SITE\r\n  1", CaptureVariant::Binary},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCaptureFile(c.bytes).variant, c.variant) << c.bytes.left(20).toStdString();
}

TEST(PriCaptureFile, BinarySiteLineIsTrimmedTextSiteLineKept)
{
    // A binary file's site line loses its leading and trailing blanks, but a text file's site line
    // is kept exactly as written.
    const PriCaptureFile binary = ParseCaptureFile("  Main St  \r\n" + Hex("0F"));
    EXPECT_EQ(binary.siteLine, "Main St");
    const PriCaptureFile text = ParseCaptureFile("  Main St  \r\n   1   NETWORK  RR\r\n");
    EXPECT_EQ(text.siteLine, "  Main St  ");
    EXPECT_EQ(ParseCaptureFile("\r\n").siteLine, "");
    // Only blanks are trimmed, not tabs.
    EXPECT_EQ(ParseCaptureFile("\tX \r\n").siteLine, "\tX");
}

TEST(PriCaptureFile, RecordWalkStopsAtZeroLengthOrEndOfData)
{
    // The first octet, 0x0F, is the record's length, and it counts itself: these fifteen octets
    // are exactly one record.
    const QByteArray record15 = Hex("0F 01 78 56 34 12 09 03 11 07 00 02 01 01 0B");
    struct Case {
        QByteArray data;
        qsizetype records;
    };
    // Walking stops at a zero length octet, when fewer than three octets remain, or at the end of
    // the data. A record whose length runs past the end is still counted.
    const Case cases[] = {
        {record15 + Hex("00 FF FF"), 1},          // a zero length octet ends the records
        {Hex("0F 01"), 0},                        // fewer than three octets: none
        {QByteArray(), 0},
        {record15 + record15, 2},                 // ends exactly at the end of the data
        {record15 + record15.left(5), 2},         // the last record is cut short but counted
        {Hex("00 0F 01"), 0},
    };
    for (const Case& c : cases) {
        const PriCaptureFile file = ParseCaptureFile("SITE\r\n" + c.data);
        ASSERT_EQ(file.variant, CaptureVariant::Binary);
        EXPECT_EQ(file.recordData(), c.data);
        EXPECT_EQ(CountCaptureRecords(file.recordData()), c.records) << c.data.toHex().toStdString();
    }
    // The walk gives each record's offset in turn.
    const QByteArray data = record15 + Hex("0E") + record15.mid(1, 13) + Hex("00");
    // The data holds a 15-octet record, then a record of length 0x0E (the length octet plus 13
    // octets) at offset 15, then a zero octet at 29. So the walk gives the offsets 0 and 15 and
    // then stops.
    std::vector<qsizetype> offsets;
    for (qsizetype r = 0; CaptureRecordAt(data, r); r = NextCaptureRecord(data, r))
        offsets.push_back(r);
    EXPECT_EQ(offsets, (std::vector<qsizetype>{0, 15}));
}

TEST(PriCaptureFile, TextVariantSplitsIntoCondensedLinesAndFrameBlocks)
{
    // A block begins only where a line starts with "FRAME:". "FRAMES are not blocks" therefore
    // stays in frame 2's block, and the lines before the first block are the condensed lines.
    const QByteArray bytes = "Site A\r\n"
                             "   1   NETWORK  RR\r\n"
                             "   2   SITE     RR\r\n"
                             "   3   NETWORK  UA\r\n"
                             "FRAME: 1      SRC: From Network\r\n"
                             "     RR\r\n"
                             "FRAME: 2      SRC: From Site\r\n"
                             "     RR\r\n"
                             "FRAMES are not blocks\r\n"
                             "FRAME: 3      SRC: From Network\r\n"
                             "     UA\r\n";
    const PriCaptureFile file = ParseCaptureFile(bytes);
    ASSERT_EQ(file.variant, CaptureVariant::Text);
    const TextListing listing = SplitTextListing(file.listingText());
    ASSERT_EQ(listing.condensedLines.size(), 3);
    EXPECT_EQ(listing.condensedLines[1], "   2   SITE     RR");
    ASSERT_EQ(listing.expandedTexts.size(), 3);
    EXPECT_EQ(listing.expandedTexts[1], "FRAME: 2      SRC: From Site\r\n     RR\r\nFRAMES are not blocks\r\n");
    EXPECT_EQ(listing.expandedTexts[2], "FRAME: 3      SRC: From Network\r\n     UA\r\n");
}

TEST(PriCaptureFile, TextVariantWithoutFrameLinesOrFinalLineEnd)
{
    // A listing with no "FRAME:" lines has only condensed lines, and a last line without a CR LF
    // is still kept.
    const TextListing noBlocks = SplitTextListing(ParseCaptureFile("S\r\n   1   NETWORK  RR\r\n   2   SITE     RR").listingText());
    EXPECT_EQ(noBlocks.condensedLines, (QList<QByteArray>{"   1   NETWORK  RR", "   2   SITE     RR"}));
    EXPECT_TRUE(noBlocks.expandedTexts.isEmpty());
    // A lower-case "frame:" does not begin a block.
    const TextListing lower = SplitTextListing(ParseCaptureFile("S\r\n   1   NETWORK  RR\r\nframe: 1\r\n").listingText());
    EXPECT_EQ(lower.condensedLines.size(), 2);
}

TEST(PriCaptureFile, ReaderPassesOverCondensedLinesInPieces)
{
    // "FRAME:" inside a line does not begin a block; any piece size and any
    // budget find the same first block.
    const QByteArray listing = "   1 a\r\nxxFRAME: no\r\n   3 FRAME:\r\n\r\nFRAME: 1\r\n b\r\nFRAME: 2";
    // Every pairing of piece size and budget must give the same result. Piece size caps how many
    // bytes each read hands over; budget limits how much one skipCondensedLines call may pass
    // over.
    for (qsizetype piece : {1, 2, 7, 1000}) {
        for (qsizetype budget : {1, 8, 1000}) {
            SCOPED_TRACE(testing::Message() << "piece " << piece << ", budget " << budget);
            qsizetype at = 0;
            // The source callback copies at most min(want, piece, bytes left) bytes and returns
            // that count. It returns 0 once the listing is used up.
            TextListingReader reader([&](char* out, qsizetype want) {
                const qsizetype n = std::min({want, piece, listing.size() - at});
                std::copy_n(listing.constData() + at, n, out);
                at += n;
                return n;
            });
            QByteArrayView line;
            ASSERT_EQ(reader.nextCondensedLine(line), TextListingReader::Step::Item);
            EXPECT_EQ(line, "   1 a");
            int rounds = 0;
            // skipCondensedLines returns false while condensed lines remain. The round cap stops
            // the test if it never finishes.
            while (!reader.skipCondensedLines(budget))
                ASSERT_LT(++rounds, 100);
            QByteArray block;
            ASSERT_EQ(reader.nextBlock(block), TextListingReader::Step::Item);
            EXPECT_EQ(block, "FRAME: 1\r\n b\r\n");
            ASSERT_EQ(reader.nextBlock(block), TextListingReader::Step::Item);
            // The input ends in "FRAME: 2" with no CR LF, yet the block comes back ending in
            // "\r\n".
            EXPECT_EQ(block, "FRAME: 2\r\n");
            EXPECT_EQ(reader.nextBlock(block), TextListingReader::Step::End);
        }
    }
}

// A line or a block too long to be a frame ends the listing: what comes
// before it is kept, nothing after it is read.
TEST(PriCaptureFile, ALineOrBlockTooLongEndsTheListing)
{
    const QByteArray longLine(TextListingReader::kMaxLineLength + 1, 'x');
    const QByteArray line = QByteArray(80, 'y') + "\r\n";
    // The line count is chosen so the block is longer than kMaxBlockLength by at least one line.
    const QByteArray longBlock = "FRAME: 2\r\n" + line.repeated(TextListingReader::kMaxBlockLength / line.size() + 1);
    struct Case {
        const char* what;
        QByteArray listing;
        qsizetype condensed, expanded;
    } cases[] = {
        {"a long condensed line", "   1 a\r\n   2 b\r\n" + longLine + "\r\n   4 d\r\nFRAME: 1\r\n", 2, 0},
        {"a long last condensed line", "   1 a\r\n" + longLine, 1, 0},
        {"a long line in a block", "   1 a\r\n   2 b\r\nFRAME: 1\r\n" + longLine + "\r\nFRAME: 2\r\n", 2, 0},
        {"a long block", "   1 a\r\n   2 b\r\nFRAME: 1\r\n x\r\n" + longBlock + "FRAME: 3\r\n", 2, 1},
        {"the longest line", "   1 " + longLine.left(TextListingReader::kMaxLineLength - 5) + "\r\n", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextListing listing = SplitTextListing(c.listing);
        EXPECT_EQ(listing.condensedLines.size(), c.condensed);
        EXPECT_EQ(listing.expandedTexts.size(), c.expanded);
    }
    // A block of the greatest length is one.
    QByteArray fits = "FRAME: 1\r\n" + line.repeated(TextListingReader::kMaxBlockLength / line.size() - 1);
    // The filler brings the block to kMaxBlockLength minus two, and the closing CR LF makes it
    // exactly kMaxBlockLength. A block of that length is still accepted.
    fits += QByteArray(TextListingReader::kMaxBlockLength - fits.size() - 2, 'z') + "\r\n";
    EXPECT_EQ(SplitTextListing("   1 a\r\n" + fits).expandedTexts, QList<QByteArray>{fits});
}

TEST(PriCaptureFile, RecordDataThatLookLikeAListingReadAsText)
{
    // Only the four octets after the site line are tested. Record octets that start with "   1"
    // pick Text even though a 0x0F and a zero follow.
    EXPECT_EQ(ParseCaptureFile("S\r\n" + Hex("20 20 20 31 0F 00")).variant, CaptureVariant::Text);
}

TEST(PriCaptureFile, CompanionAudioPathNeedsTheExactName)
{
    // The name must start with upper-case "KVA_" and end in upper-case ".DAT". The ".DAT" is
    // replaced by ".AU" and any directory part is kept.
    EXPECT_EQ(CompanionAudioPath("/data/KVA_0012.DAT"), QString("/data/KVA_0012.AU"));
    EXPECT_EQ(CompanionAudioPath("KVA_0012.DAT"), QString("KVA_0012.AU"));
    EXPECT_EQ(CompanionAudioPath("/data/kva_0012.DAT"), std::nullopt);
    EXPECT_EQ(CompanionAudioPath("/data/KVA_0012.dat"), std::nullopt);
    EXPECT_EQ(CompanionAudioPath("/data/KVB_0012.DAT"), std::nullopt);
    EXPECT_EQ(CompanionAudioPath("VA_0012.DAT"), std::nullopt);
    EXPECT_EQ(CompanionAudioPath("/data/XKVA_012.DAT"), std::nullopt);
}

TEST(PriCaptureFile, ReadsFromDiskAndTreatsUnreadableFilesAsInvalid)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(ReadCaptureFile(dir.filePath("missing.DAT")).variant, CaptureVariant::Invalid);
    // A path that names a directory cannot be read as a file, so it counts as Invalid, the same as
    // a missing file.
    EXPECT_EQ(ReadCaptureFile(dir.path()).variant, CaptureVariant::Invalid); // a directory

    const PriCaptureFile fixture = ReadCaptureFile(KELVARA_TEST_DATA "/pri/KVA_0001.DAT");
    ASSERT_EQ(fixture.variant, CaptureVariant::Binary);
    EXPECT_EQ(fixture.siteLine, "Main Street PBX");
    EXPECT_GT(CountCaptureRecords(fixture.recordData()), 5);

    const PriCaptureFile text = ReadCaptureFile(KELVARA_TEST_DATA "/pri/KVA_0002.DAT");
    ASSERT_EQ(text.variant, CaptureVariant::Text);
    EXPECT_EQ(text.siteLine, "Main Street PBX");
    const TextListing listing = SplitTextListing(text.listingText());
    ASSERT_EQ(listing.condensedLines.size(), 3);
    ASSERT_EQ(listing.expandedTexts.size(), 3);
    EXPECT_EQ(listing.condensedLines[1], "   2   SITE     SETUP         5");
    EXPECT_EQ(listing.expandedTexts[1], "FRAME: 2      SRC: From Site\r\nM05: SETUP\r\n");
}

TEST(PriCaptureFile, AnsiTextDecodesWindows1252)
{
    // The bytes 0x80, 0xE9 and 0x9F are the Windows-1252 code points for the euro sign, e with
    // acute and capital Y with diaeresis.
    EXPECT_EQ(DecodeAnsiText("A\x80\xE9\x9F"), QString::fromUtf8("A\u20AC\u00E9\u0178"));
}

} // namespace
