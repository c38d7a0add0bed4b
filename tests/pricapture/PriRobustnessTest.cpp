// Truncated, garbled and random capture files: the reader and the decoder
// always end, never crash, and a record's texts depend on its own octets only.

#include "PriCaptureGenerator.h"
#include "PriTestUtil.h"
#include "pricapture/PriCaptureFile.h"
#include "pricapture/PriFrameDecoder.h"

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
        const TextListing listing = SplitTextListing(file.listingText());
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
        // Each text alone is the same as with the other.
        QByteArray single;
        DecodeCondensedLine(own, 0, single);
        ASSERT_EQ(single, alone.condensedLine) << own.toHex(' ').toStdString();
        DecodeExpandedText(own, 0, single);
        ASSERT_EQ(single, alone.expandedText) << own.toHex(' ').toStdString();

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

// The layer-3 lines of a SETUP whose only element is `element`, followed by
// single-octet elements `tail`; the tail's title lines are left out.
std::string elementBlock(const QByteArray& element, const QByteArray& tail)
{
    const std::string text = test::Expanded(test::IRecord(test::Hex("08 02 00 01 05") + element + tail));
    std::string block = test::Layer3Block(text);
    for (qsizetype i = 0; i < tail.size(); ++i) {
        const auto last = block.rfind("\r\n", block.size() - 3);
        block.resize(last == std::string::npos ? 0 : last + 2);
    }
    return block;
}

TEST(PriRobustness, ElementLinesDependOnlyOnTheElement)
{
    // Whatever follows an element (here single-octet elements, which a reader
    // that looked past the element would take for optional octets), its lines
    // stay the same.
    const std::uint8_t ids[] = {0x01, 0x04, 0x08, 0x0C, 0x14, 0x18, 0x1C, 0x20, 0x28, 0x6C, 0x70, 0x73, 0x76, 0x78, 0x79};
    Rng rng{4242};
    for (std::uint8_t id : ids) {
        for (int i = 0; i < 1500; ++i) {
            const int length = static_cast<int>(rng.next() % (i % 3 == 0 ? 40 : 8));
            QByteArray contents = rng.bytes(length);
            if (id == 0x1C && length > 0 && i % 2) // reach the networking-extensions name decode
                contents[0] = char(0x9F);
            const QByteArray element = QByteArray(1, char(id)) + char(length) + contents;
            QByteArray tailA = rng.bytes(4), tailB = rng.bytes(4);
            for (qsizetype k = 0; k < 4; ++k) {
                tailA[k] = char(tailA[k] | 0x80);
                tailB[k] = char(tailB[k] | 0x80);
            }
            const std::string a = elementBlock(element, tailA);
            ASSERT_EQ(a, elementBlock(element, tailB)) << element.toHex(' ').toStdString();
            ASSERT_NE(a.find("M05: SETUP\r\nI"), std::string::npos) << element.toHex(' ').toStdString();
        }
    }
}

} // namespace
