// The .au header read and the block reader: encoding byte, data offsets
// (24, 28 and 44 as sox writes them, an offset below 24), short files.
#include "ToneTestUtil.h"
#include "priviewer/AuFile.h"
#include "support/FifoTrap.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kv::tone;
using kv::tone::test::AuTestHeader;


TEST(AuHeader, EncodingByteAndDataOffset)
{
    struct Case {
        QByteArray bytes;
        bool valid;
        G711Law law;
        int correction;
        qint64 offset;
    };
    const Case cases[] = {
        {AuTestHeader(24, 27), true, G711Law::ALaw, 3, 24},
        {AuTestHeader(28, 1), true, G711Law::MuLaw, 4, 28},
        {AuTestHeader(44, 0), true, G711Law::MuLaw, 4, 44},
        {AuTestHeader(44, 0x1B), true, G711Law::ALaw, 3, 44},
        {AuTestHeader(0, 2), true, G711Law::MuLaw, 4, 24},   // below 24: the data start at 24
        {AuTestHeader(23, 27), true, G711Law::ALaw, 3, 24},
        {AuTestHeader(0xFFFFFFFFu, 27), true, G711Law::ALaw, 3, 0xFFFFFFFFll},
        {AuTestHeader(24, 27).left(23), false, G711Law::MuLaw, 4, 24},
        {QByteArray(), false, G711Law::MuLaw, 4, 24},
    };
    for (const Case& c : cases) {
        const AuHeader h = ParseAuHeader(c.bytes);
        EXPECT_EQ(h.valid, c.valid);
        EXPECT_EQ(h.law(), c.law);
        EXPECT_EQ(h.levelCorrectionDb(), c.correction);
        if (c.valid) {
            EXPECT_EQ(h.dataOffset, c.offset);
        }
    }
}

TEST(AuHeader, SideChoosesOddOrEvenOctetsAndShortPairsPad)
{
    const QByteArray pairs = QByteArray::fromHex("80 00 ff 7f 8f 90 01");
    std::int16_t network[4], site[4];
    ExpandBlock(pairs, 0, G711Law::MuLaw, network, 4);
    ExpandBlock(pairs, 1, G711Law::MuLaw, site, 4);
    EXPECT_EQ(network[0], 32767);
    EXPECT_EQ(network[1], 0);
    EXPECT_EQ(network[2], 17100);
    EXPECT_EQ(network[3], 0); // the half pair at the end is not a sample
    EXPECT_EQ(site[0], -32767);
    EXPECT_EQ(site[1], 0);
    EXPECT_EQ(site[2], 16316);
    EXPECT_EQ(site[3], 0);
}

TEST(AuReader, ReadsFromTheDataOffsetInBlocks)
{
    QTemporaryDir dir;
    for (quint32 offset : {24u, 28u, 44u}) {
        const QString path = dir.filePath(QString("o%1.au").arg(offset));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray data = AuTestHeader(offset, 27);
        data.replace(24, int(offset) - 24, QByteArray(int(offset) - 24, '\x7f')); // annotation
        data += QByteArray(AuBlockBytes, '\xd5') + QByteArray(10, '\xaa');
        f.write(data);
        f.close();
        AuReader r;
        ASSERT_TRUE(r.open(path));
        EXPECT_EQ(r.header().law(), G711Law::ALaw);
        const QByteArray first = r.readBlock();
        EXPECT_EQ(first, QByteArray(AuBlockBytes, '\xd5')) << offset;
        EXPECT_EQ(r.readBlock(), QByteArray(10, '\xaa'));
        EXPECT_TRUE(r.readBlock().isEmpty());
    }
    {
        const QString path = dir.filePath("short.au");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(".snd\0\0\0\x18", 8));
        f.close();
        AuReader r;
        ASSERT_TRUE(r.open(path));
        EXPECT_FALSE(r.header().valid);
        EXPECT_TRUE(r.readBlock().isEmpty());
    }
    AuReader missing;
    EXPECT_FALSE(missing.open(dir.filePath("none.au")));
}

namespace {

TEST(AuRecordingCheck, HeaderMustBeAPlayableSndHeader)
{
    const QByteArray good = AuTestHeader(24, 1) + QByteArray(100, '\x7f');
    struct Case {
        const char* what;
        QByteArray bytes;
        bool recording;
    };
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'x';
    QByteArray highEncodingBytes = good;
    highEncodingBytes[12] = 1; // 0x01000001: byte 15 alone would say mu-law
    const Case cases[] = {
        {"mu-law", good, true},
        {"A-law with an annotation", AuTestHeader(32, 27) + QByteArray(8, 'a'), true},
        {"16-bit linear", AuTestHeader(24, 3) + QByteArray(8, 'a'), false},
        {"another magic", wrongMagic, false},
        {"encoding beyond its last byte", highEncodingBytes, false},
        {"offset below the header", AuTestHeader(8, 1), false},
        {"offset past the end", AuTestHeader(24, 1).replace(6, 1, "\x10"), false},
        {"23 bytes", good.left(23), false},
        {"text", "just some text, not a recording at all", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::tone::IsRecordingHeader(c.bytes, c.bytes.size()), c.recording) << c.what;
}

TEST(AuRecordingCheck, FifoIsNeverOpenedForReading)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("KVA_0001.AU");
    kvtest::FifoTrap trap(fifo);
    ASSERT_TRUE(trap.made());
    QFile file;
    EXPECT_EQ(kv::tone::OpenRecording(fifo, file), kv::tone::RecordingCheck::NotARecording);
    EXPECT_FALSE(file.isOpen());
    kv::tone::AuReader reader;
    EXPECT_FALSE(reader.open(fifo));
    EXPECT_FALSE(trap.opened()) << "the FIFO was opened for reading";
    EXPECT_EQ(kv::tone::OpenRecording(dir.filePath("none.AU"), file), kv::tone::RecordingCheck::Missing);

    // A recording is left open at its start.
    const QString au = dir.filePath("KVA_0002.AU");
    QFile out(au);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(AuTestHeader(24, 1) + QByteArray(100, '\x7f'));
    out.close();
    ASSERT_EQ(kv::tone::OpenRecording(au, file), kv::tone::RecordingCheck::Recording);
    EXPECT_EQ(file.pos(), 0);
    EXPECT_EQ(file.size(), 124);
}

} // namespace
