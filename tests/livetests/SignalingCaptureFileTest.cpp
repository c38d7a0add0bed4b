// The captured-signaling file reader: kinds by framing text, nibbles of T1 and
// E1 records, the last-record search over zero padding (bounded, never before
// the first record), files that are not signaling files, every truncation of
// a generated file, records cross-checked with xxd; the viewer's scroll bar,
// rows and dates; the channel mask both ways.

#include "livetests/SignalingCaptureFile.h"
#include "livetests/SignalingCaptureGenerator.h"
#include "support/OutsideProgram.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;
namespace gen = kv::sigtestgen;

namespace {

// Each test gets a temporary directory; write replaces a file's content there and returns its
// path, so a name can be reused for a new file.
struct FileRig : ::testing::Test {
    QTemporaryDir dir;
    QString write(const QByteArray& bytes, const QString& name = "KVB_0001.DAT")
    {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        return path;
    }
};

TEST_F(FileRig, KindsNibblesAndTimes)
{
    gen::Event e;
    // 0x5DC is 1500 ms, read back as the record's time.
    e.time = 0x000005DC;
    e.network[0] = 0x5; // channel 1: A0 B1
    e.network[1] = 0xA; // channel 2: A1 B0
    e.site[29] = 0x9;
    SignalingCaptureFile f;
    // Padding 0 leaves only the site line, framing and the record; "  SF" framing reads as the
    // two-bit T1 kind with 28-byte records, 4 time bytes and 24 nibble bytes.
    ASSERT_TRUE(f.open(write(gen::File("SITE A", "  SF", {e}, 0))));
    EXPECT_EQ(f.kind(), SignalingCaptureFile::Kind::TwoBitT1);
    EXPECT_EQ(f.recordSize(), 28);
    EXPECT_EQ(f.siteName(), "SITE A");
    ASSERT_EQ(f.recordCount(), 1);
    const auto r = f.record(0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->time, 1500);
    // Channel 1 takes the high nibble and channel 2 the low nibble of the first packed byte, so 5
    // and A read as 0x5A.
    EXPECT_EQ(std::uint8_t(r->nibbles[0]), 0x5A);
    EXPECT_EQ(f.channelNibble(*r, 1, false), 0x5);
    EXPECT_EQ(f.channelNibble(*r, 2, false), 0xA);

    ASSERT_TRUE(f.open(write(gen::File("SITE", "MFAS", {e}, 0), "KVB_0002.DAT")));
    EXPECT_EQ(f.kind(), SignalingCaptureFile::Kind::E1);
    EXPECT_EQ(f.recordSize(), 36);
    const auto e1 = f.record(0);
    ASSERT_TRUE(e1);
    // Channel 30's site bits: nibble 62, the low half of record byte 34.
    EXPECT_EQ(SignalingCaptureFile::nibble(e1->nibbles, 62), 0x9);
    // The nibble array starts after the four time bytes, so its byte 30 is record byte 34.
    EXPECT_EQ(std::uint8_t(e1->nibbles[30]) & 0x0F, 0x9);
    EXPECT_EQ(f.channelNibble(*e1, 30, true), 0x9);

    ASSERT_TRUE(f.open(write(gen::File("SITE", " ESF", {e}, 0), "KVB_0003.DAT")));
    EXPECT_EQ(f.kind(), SignalingCaptureFile::Kind::FourBitT1);
}

TEST_F(FileRig, LastRecordOverPadding)
{
    SignalingCaptureFile f;
    QList<gen::Event> events = gen::Events(10);
    for (int i = 0; i < 3; ++i)
        events << gen::Event{};
    // Three all-zero records after ten events are taken as padding, not records.
    ASSERT_TRUE(f.open(write(gen::File("S", " ESF", events, 0))));
    EXPECT_EQ(f.recordCount(), 10) << "the fourth record from the end is the last";

    // More than 288 zero records: the search stops and takes the one before.
    events = gen::Events(5);
    for (int i = 0; i < 300; ++i)
        events << gen::Event{};
    ASSERT_TRUE(f.open(write(gen::File("S", " ESF", events, 0), "KVB_0004.DAT")));
    // Of 305 records the last 300 are zero; the search gives up after 288 of them and counts 17.
    EXPECT_EQ(f.recordCount(), 305 - 288);

    // Only zero records, fewer than 288: no records, nothing read before the first.
    ASSERT_TRUE(f.open(write(gen::File("S", " ESF", QList<gen::Event>(20), 0), "KVB_0005.DAT")));
    EXPECT_EQ(f.recordCount(), 0);
    EXPECT_FALSE(f.record(0));
    EXPECT_FALSE(f.record(-1));
}

TEST_F(FileRig, NotSignalingFilesAndEveryTruncation)
{
    SignalingCaptureFile f;
    const QByteArray one = gen::File("S", " ESF", gen::Events(1), 0);
    // The bad inputs: empty, a site line alone, both text lines with 27 bytes (one short of a
    // 28-byte record), and 300 bytes with no line breaks.
    for (const QByteArray& bad : {QByteArray(), QByteArray("SITE\r\n"), QByteArray("SITE\r\n ESF\r\n") + QByteArray(27, 'x'),
                                  QByteArray(300, 'x')})
        EXPECT_FALSE(f.open(write(bad, "KVB_BAD.DAT"))) << bad.size();
    EXPECT_FALSE(f.open(dir.path()));
    EXPECT_FALSE(f.open(dir.path() + "/missing"));
    EXPECT_EQ(SignalingCaptureFile::notASignalingFileText("/x/KVB_0001.DAT"),
              "/x/KVB_0001.DAT is not a KV II captured signaling file or it is corrupt.");

    const QByteArray whole = gen::File("SITE", "MFAS", gen::Events(40), 512);
    // Every prefix of a padded E1 file is tried: those that open must give a readable record for
    // each counted index, all within the prefix's n bytes.
    for (qsizetype n = 0; n <= whole.size(); ++n) {
        SignalingCaptureFile t;
        if (!t.open(write(whole.left(n), "KVB_TRUNC.DAT")))
            continue;
        for (qint64 k = 0; k < t.recordCount(); ++k)
            ASSERT_TRUE(t.record(k)) << n << " " << k;
        ASSERT_LE(t.firstRecordOffset() + t.recordCount() * t.recordSize(), n);
    }

    // A file that shrinks while open gives no records, not a fault.
    const QString path = write(whole, "KVB_TRUNC.DAT");
    ASSERT_TRUE(f.open(path));
    ASSERT_EQ(f.recordCount(), 40);
    // After shrinking to 20 bytes, record 30 lies past the end and reads as missing rather than
    // failing.
    QFile::resize(path, 20);
    EXPECT_FALSE(f.record(30));
}

TEST_F(FileRig, RecordsAgreeWithXxd)
{
    const QByteArray bytes = gen::File("SITE", " ESF", gen::Events(500), 512);
    const QString path = write(bytes);
    SignalingCaptureFile f;
    ASSERT_TRUE(f.open(path));
    ASSERT_EQ(f.recordCount(), 500);
    // One run of xxd gives every record, a line each.
    const kvtest::ProgramRun xxd =
        kvtest::RunProgram("xxd", {"-s", QString::number(f.firstRecordOffset()), "-l", QString::number(500 * 28), "-c",
                                   "28", "-p", path});
    ASSERT_TRUE(xxd.ok()) << xxd.problem();
    const QList<QByteArray> records = xxd.output.trimmed().split('\n');
    ASSERT_EQ(records.size(), 500);
    for (qint64 k = 0; k < 500; ++k)
        EXPECT_EQ(*f.recordHex(k), records[k].toUpper()) << k;
}

TEST(CapturedSignalingViewer, ScrollRowsAndDates)
{
    // The last row index decides the scroll bar: up to 10 needs none, otherwise the maximum is the
    // index less 9 (11 to 2, 65544 to 65535), and past that the maximum stays 65535 while the step
    // grows to 2.
    const struct { qint64 last; bool shown; int maximum; qint64 step; } cases[] = {
        {10, false, 0, 1}, {11, true, 2, 1}, {65544, true, 65535, 1}, {99999, true, 65535, 2}};
    for (const auto& c : cases) {
        const ViewerScroll s = ViewerScrollFor(c.last);
        EXPECT_EQ(s.shown, c.shown) << c.last;
        if (!s.shown)
            continue;
        EXPECT_EQ(s.maximum, c.maximum) << c.last;
        EXPECT_EQ(s.step, c.step) << c.last;
    }
    const ViewerScroll big = ViewerScrollFor(99999);
    // The last position still shows the last ten rows, 99990 to 99999.
    EXPECT_EQ(ViewerTopIndex(big, 65535, 99999), 99990) << "the last position shows the last ten";

    QTemporaryDir dir;
    const QString path = dir.path() + "/KVB_0001.DAT";
    gen::Event a;
    a.time = 1500;
    a.network[0] = 0xF;
    a.site[0] = 0x1;
    gen::Event b = a;
    b.time = 13500;
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(gen::File("S", " ESF", {a, b}, 0));
    out.close();
    ASSERT_TRUE(QFile(path).open(QIODevice::ReadWrite));
    {
        QFile t(path);
        ASSERT_TRUE(t.open(QIODevice::ReadWrite));
        // The expectations fit the file's modification time plus the record's milliseconds in
        // 12-hour form: 14:03:04 plus 1.5 s gives 02:03:05.500.
        ASSERT_TRUE(t.setFileTime(QDateTime(QDate(2024, 5, 6), QTime(14, 3, 4)), QFileDevice::FileModificationTime));
    }
    SignalingCaptureFile f;
    ASSERT_TRUE(f.open(path));
    // Network 0xF shows as 1111 and site 0x1 as 0001; the true argument adds the "*" column.
    EXPECT_EQ(CapturedSignalingRow(f, *f.record(0), 1, false), "02:03:05.500       1111       0001");
    EXPECT_EQ(CapturedSignalingRow(f, *f.record(0), 1, true), "02:03:05.500     * 1111       0001");
    EXPECT_TRUE(CapturedSignalingDate(f.fileTime(), 1500).endsWith(" PM"));
    {
        QFile t(path);
        ASSERT_TRUE(t.open(QIODevice::ReadWrite));
        ASSERT_TRUE(t.setFileTime(QDateTime(QDate(2024, 5, 6), QTime(11, 59, 50)), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(f.open(path));
    // 11:59:50 plus 13.5 s crosses noon to 12:00:03.500 PM, while plus 1.5 s stays AM.
    EXPECT_TRUE(CapturedSignalingRow(f, *f.record(1), 1, false).startsWith("12:00:03.500"));
    EXPECT_TRUE(CapturedSignalingDate(f.fileTime(), 13500).endsWith(" PM"));
    EXPECT_TRUE(CapturedSignalingDate(f.fileTime(), 1500).endsWith(" AM"));
}

TEST(ChannelMaskTest, BuildAndApply)
{
    bool n[30] = {}, s[30] = {};
    n[0] = n[1] = n[2] = n[3] = true;
    s[8] = true;
    // Bytes 0-3 hold network channels and 4-7 site channels, lowest channel in the lowest bit:
    // channels 1-4 give 0F and site channel 9 gives 01 in byte 5.
    EXPECT_EQ(BuildChannelMask(n, s, false), "0F00000000010000");
    n[29] = true;
    EXPECT_EQ(BuildChannelMask(n, s, false).mid(6, 2), "00") << "T1 never encodes 25-30";
    bool e1n[30] = {}, e1s[30] = {};
    e1n[29] = true;
    // On E1 network channel 30 is bit 5 of byte 3, 0x20.
    EXPECT_EQ(BuildChannelMask(e1n, e1s, true), "0000002000000000");

    bool an[30] = {}, as[30] = {};
    // The same mask read as T1 leaves channel 30 clear; read as E1 it sets it, and the low bit of
    // byte 7 sets site channel 25.
    ASSERT_TRUE(ApplyChannelMask("0F000020FF000001", false, an, as));
    EXPECT_TRUE(an[0] && an[3] && !an[4]);
    EXPECT_FALSE(an[29]) << "byte 4 only on E1";
    EXPECT_TRUE(as[0] && as[7]);
    ASSERT_TRUE(ApplyChannelMask("0F000020FF000001", true, an, as));
    EXPECT_TRUE(an[29]);
    EXPECT_TRUE(as[24]);
    bool cn[30] = {}, cs[30] = {};
    // Too short, a non-hex digit and too long are refused, and a refused mask sets no channel.
    for (const char* bad : {"0F00000000010", "0F0000000001000G", "0F000000000100000"})
        EXPECT_FALSE(ApplyChannelMask(bad, false, cn, cs)) << bad;
    EXPECT_FALSE(std::any_of(std::begin(cn), std::end(cn), [](bool b) { return b; }));
}

} // namespace
