// Truncated, garbled and random capture files: the reader and the decoder
// always end, never crash, and a record's texts depend on its own octets only.

#include "PriCaptureGenerator.h"
#include "PriTestUtil.h"
#include "priviewer/PriCaptureFile.h"
#include "priviewer/PriFrameDecoder.h"

#include <gtest/gtest.h>

using namespace kv::pri;

namespace {

struct Rng {
    std::uint32_t s;
    std::uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    QByteArray bytes(int n)
    {
        QByteArray b(n, Qt::Uninitialized);
        for (char& c : b)
            c = static_cast<char>(next());
        return b;
    }
};

void expectSaneTexts(const DecodedFrame& f)
{
    ASSERT_FALSE(f.expandedText.isEmpty());
    EXPECT_TRUE(f.expandedText.endsWith("\r\n"));
    EXPECT_TRUE(f.expandedText.startsWith("FRAME: "));
    EXPECT_FALSE(f.condensedLine.contains('\n'));
}

// Decodes every record of a file's content the way the viewer walks them.
qsizetype decodeAll(const QByteArray& bytes)
{
    const PriCaptureFile file = ParseCaptureFile(bytes);
    if (file.variant == CaptureVariant::Text) {
        const TextListing listing = SplitTextListing(file.textLines());
        return listing.condensedLines.size();
    }
    if (file.variant != CaptureVariant::Binary)
        return 0;
    const QByteArrayView data = file.recordData();
    const qsizetype expected = CountCaptureRecords(data);
    EXPECT_LE(expected, data.size());
    qsizetype count = 0;
    for (qsizetype r = 0; CaptureRecordAt(data, r); r = NextCaptureRecord(data, r)) {
        expectSaneTexts(DecodeCaptureRecord(data, r));
        ++count;
    }
    EXPECT_EQ(count, expected);
    return count;
}

TEST(PriRobustness, EveryTruncationOfACaptureDecodes)
{
    const std::vector<testgen::Frame> frames = testgen::Generate(7, 60, 11);
    const QByteArray file = testgen::CaptureFile("Site", frames);
    qsizetype previous = 0;
    for (qsizetype cut = 0; cut <= file.size(); ++cut) {
        const qsizetype records = decodeAll(file.left(cut));
        EXPECT_GE(records, previous); // a longer prefix never holds fewer records
        previous = records;
    }
    EXPECT_EQ(previous, 60);
}

TEST(PriRobustness, RandomFilesAlwaysEnd)
{
    Rng rng{12345};
    for (int i = 0; i < 3000; ++i) {
        QByteArray bytes = rng.bytes(static_cast<int>(rng.next() % 1500));
        if (i % 2 == 0) // give half of them a valid site line so the records are walked
            bytes = "S\r\n" + bytes;
        decodeAll(bytes);
    }
}

TEST(PriRobustness, RecordTextsDependOnlyOnTheRecord)
{
    Rng rng{99};
    testgen::FrameGenerator gen(3);
    for (int i = 0; i < 20000; ++i) {
        QByteArray record;
        if (i % 2 == 0) {
            // A well-formed frame with some octets garbled.
            record = testgen::CaptureRecord(gen.next());
            for (int k = static_cast<int>(rng.next() % 4); k > 0; --k)
                record[1 + rng.next() % (record.size() - 1)] = static_cast<char>(rng.next());
        } else {
            record = rng.bytes(1 + static_cast<int>(rng.next() % 80));
        }
        // Whatever the length octet says, the record ends where it says or at
        // the end of the data.
        const int length = static_cast<quint8>(record[0]);
        if (length == 0)
            continue;
        const QByteArray own = record.left(length);
        const DecodedFrame alone = DecodeCaptureRecord(own, 0);
        expectSaneTexts(alone);

        const QByteArray prefix = rng.bytes(static_cast<int>(rng.next() % 8));
        if (own.size() == length) {
            // Complete record amid other octets: the same texts.
            const QByteArray amid = prefix + own + rng.bytes(1 + static_cast<int>(rng.next() % 300));
            const DecodedFrame inPlace = DecodeCaptureRecord(amid, prefix.size());
            ASSERT_EQ(inPlace.condensedLine, alone.condensedLine) << own.toHex(' ').toStdString();
            ASSERT_EQ(inPlace.expandedText, alone.expandedText) << own.toHex(' ').toStdString();
        } else {
            EXPECT_TRUE(alone.expandedText.endsWith("** Record Incomplete **\r\n")) << own.toHex(' ').toStdString();
        }
    }
}

} // namespace
