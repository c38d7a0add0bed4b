// The keys the filters read of each frame: from the decoder's own lines only
// (a display or number element never forges one), absent when their text is
// not a number, and equal to what tshark shows of the same frames.

#include "prifilters/CallScenario.h"
#include "pricapture/PriViewerFixtures.h"
#include "pricapture/FilterFrameKeys.h"
#include "support/OutsideProgram.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>

using namespace kv::pri;
using namespace kv::pri::testgen;

namespace {

FrameKeyReading keysOf(const QByteArray& lines, const QByteArray& condensed = {})
{
    return ReadFrameKeys(condensed, lines);
}

TEST(FilterKeys, HostileElementTextsForgeNoKey)
{
    CallScenario s;
    // A SETUP of call 9 whose display and number elements read like the keys.
    s.setup(9, "5551234", "2015550123",
            DisplayElement("Cause Code = 16") + DisplayElement("\r\nCR(DEST): 5\r\nI08: CAUSE") +
                Element(0x6C, QByteArray("\x21\x83") + "\r\n     Cause Code = 31"));
    s.message(9, msg::Status, DisplayElement("\r\n     Cause Code = 17"));
    const auto set = s.frameSet();
    const FilterFrames keys(set, set->size());
    ASSERT_EQ(keys.size(), 2);
    for (qsizetype i = 0; i < 2; ++i) {
        EXPECT_EQ(keys.callRef(i), 9) << i;
        EXPECT_EQ(keys.lineCallRef(i), 9) << i;
        EXPECT_EQ(keys.firstCause(i), -1) << i;
    }
    // The first calling number element counts: its forged digits line is
    // no number, and the later element's digits are not borrowed.
    EXPECT_EQ(keys.callingDigits(0).toByteArray(), "");
    EXPECT_EQ(keys.calledDigits(0).toByteArray(), "2015550123");
}

TEST(FilterKeys, TextsThatAreNotNumbersAreAbsent)
{
    struct Case {
        const char* expanded;
        int callRef, cause, time;
    };
    const Case cases[] = {
        {"FRAME: 1\r\nDATE/TIME: 03/09/24 23:59:59.00\r\nL3:  PD: Q.931    CR(DEST): 12\r\nM45: DISCONNECT\r\n"
         "I08: CAUSE\r\n     User\r\n     Cause Code = 16\r\n     Normal Call Clearing\r\n",
         12, 16, 86399},
        {"FRAME: 1\r\nDATE/TIME: 03/09/24 00:00:00.00\r\nL3:  PD: Q.931    CR(ORIG): 0\r\nM45: X\r\n"
         "I08: CAUSE\r\n     Cause Code = 0\r\n",
         0, 0, 0},
        // Not numbers: signs, letters, blanks, empty, out of range.
        {"DATE/TIME: 03/09/24 1x:00:00.00\r\nL3:  PD: Q.931    CR(DEST): -1\r\nI08: CAUSE\r\n     Cause Code = 1 6\r\n",
         -1, -1, -1},
        {"DATE/TIME: 03/09/24 24:00:00.00\r\nL3:  PD: Q.931    CR(DEST): \r\nI08: CAUSE\r\n     Cause Code = \r\n", -1, -1,
         -1},
        {"DATE/TIME: 165/31/99 00:05:00.20\r\nL3:  PD: Q.931    CR(DEST): 128\r\nI08: CAUSE\r\n     Cause Code = 200\r\n",
         -1, -1, -1},
        // The first cause counts even when it is not a number; a cause line
        // outside a cause block counts for nothing.
        {"L3:  PD: Q.931    CR(DEST): 3\r\nI28: DISPLAY\r\n     Cause Code = 5\r\nI08: CAUSE\r\n     Cause Code = x\r\n"
         "I08: CAUSE\r\n     Cause Code = 31\r\n",
         3, -1, -1},
        // A key text that does not start the decoder's line.
        {" DATE/TIME: 03/09/24 10:00:00.00\r\nX L3:  CR(DEST): 4\r\n", -1, -1, -1},
    };
    for (const Case& c : cases) {
        const FrameKeyReading k = keysOf(c.expanded);
        EXPECT_EQ(k.callRef, c.callRef) << c.expanded;
        EXPECT_EQ(k.firstCause, c.cause) << c.expanded;
        EXPECT_EQ(k.timeOfDay, c.time) << c.expanded;
    }
}

TEST(FilterKeys, CondensedColumnsOfATextListingAreReadSafely)
{
    struct Case {
        QByteArray line;
        int value;
        bool release;
    };
    const Case cases[] = {
        {"   1   NETWORK  RELEASE COMP  5", 5, true},
        {"   1   SITE     SETUP         127", 127, false},
        {"   1   SITE     release comp  12", 12, true},
        {"   1   NETWORK  RR", -1, false},
        {"   1   NETWORK  SETUP        ", -1, false},
        {"   1   NETWORK  SETUP         X5", -1, false},
        {"   1   NETWORK  SETUP         999", -1, false},
        {"   1   NETWORK  SETUP         -5", -1, false},
        {"", -1, false},
    };
    for (const Case& c : cases) {
        const FrameKeyReading k = ReadFrameKeys(c.line, "FRAME: 1\r\n");
        EXPECT_EQ(k.lineCallRef, c.value) << c.line.constData();
        EXPECT_EQ(k.releaseLine, c.release) << c.line.constData();
    }
}

TEST(FilterKeys, NumberLinesOfTheirOwnElementOnly)
{
    struct Case {
        QByteArray elements;
        QByteArray calling, called;
    };
    const Case cases[] = {
        {CallingElement("9085551234") + CalledElement("0404"), "9085551234", "0404"},
        // "*" or "#" first: no number; inside: left out.
        {CallingElement("*67") + CalledElement("12#34*"), "", "1234"},
        // No digits in the calling element: the called number is not taken.
        {CallingElement("") + CalledElement("5551234"), "", "5551234"},
        {Element(0x6C, QByteArray("\x21")) + CalledElement("7"), "", "7"},
        // Control octets are shown as "." and make no number.
        {CallingElement("55\x01" "1"), "", ""},
    };
    for (const Case& c : cases) {
        CallScenario s;
        s.message(1, msg::Setup, c.elements);
        const auto set = s.frameSet();
        const FilterFrames keys(set, 1);
        EXPECT_EQ(keys.callingDigits(0).toByteArray(), c.calling) << c.elements.toHex().constData();
        EXPECT_EQ(keys.calledDigits(0).toByteArray(), c.called) << c.elements.toHex().constData();
    }
}

// ---------------------------------------------------------------- tshark

// The keys read from a record's key lines alone are those of its whole
// expanded text: random frames, the longest records, scenario calls with
// hostile elements, and every record cut short at each of its lengths.
TEST(FilterKeys, KeyLinesGiveTheKeysOfTheWholeText)
{
    std::vector<Frame> frames = Generate(53, 2000);
    for (const Frame& f : MaximumSizeFrames(200))
        frames.push_back(f);
    CallScenario s;
    s.wholeCall(1, "5551234", "2015550123", 10, 16);
    s.setup(9, "5551234", "2015550123", DisplayElement("\r\nCR(DEST): 5\r\nI08: CAUSE"));
    for (const Frame& f : s.frames)
        frames.push_back(f);
    QByteArray keyLines, full;
    auto check = [&](const QByteArray& record, const char* what) {
        if (::testing::Test::HasFailure())
            return;
        const DecodedFrame d = DecodeCaptureRecord(record, 0);
        DecodeKeyLines(record, 0, keyLines);
        const FrameKeyReading a = ReadFrameKeys(d.condensedLine, d.expandedText);
        const FrameKeyReading b = ReadFrameKeys(d.condensedLine, keyLines);
        ASSERT_EQ(std::tie(a.callRef, a.callRefFlag, a.messageType, a.message, a.firstCause, a.timeOfDay,
                           a.callingDigits, a.calledDigits),
                  std::tie(b.callRef, b.callRefFlag, b.messageType, b.message, b.firstCause, b.timeOfDay,
                           b.callingDigits, b.calledDigits))
            << what << ": " << d.expandedText.toStdString();
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const QByteArray record = CaptureRecord(frames[i]);
        check(record, "whole");
        if (i % 10 == 0)
            for (qsizetype cut = 1; cut < record.size(); ++cut)
                check(record.left(cut), "cut short");
    }

    // The store gives the same lines, and a frame added with its texts its
    // expanded text.
    PriFrameTexts texts;
    const QByteArray record = CaptureRecord(s.frames.front());
    texts.appendRecord(record, 0);
    texts.append("condensed", "expanded\r\n");
    QByteArray scratch;
    DecodeKeyLines(record, 0, keyLines);
    EXPECT_EQ(texts.keyLines(0, scratch), keyLines);
    EXPECT_EQ(texts.keyLines(1, scratch), "expanded\r\n");
}

// A text listing written in lower case gives the same keys: the layer-3,
// message and element title lines and the names are read without regard to
// case; the time stamp's tag is compared exactly.
TEST(FilterKeys, TextListingLinesIgnoreLetterCase)
{
    CallScenario s;
    s.wholeCall(3, "5551234", "2015550123", 10, 17);
    for (const Frame& f : s.frames) {
        const DecodedFrame d = DecodeCaptureRecord(CaptureRecord(f), 0);
        const FrameKeyReading a = ReadFrameKeys(d.condensedLine, d.expandedText);
        QByteArray lower = d.expandedText.toLower();
        lower.replace("date/time: ", "DATE/TIME: ");
        const FrameKeyReading b = ReadFrameKeys(d.condensedLine, lower);
        EXPECT_EQ(std::tie(a.callRef, a.messageType, a.message, a.firstCause, a.timeOfDay, a.callingDigits,
                           a.calledDigits),
                  std::tie(b.callRef, b.messageType, b.message, b.firstCause, b.timeOfDay, b.callingDigits,
                           b.calledDigits))
            << d.expandedText.toStdString();
    }
    EXPECT_EQ(keysOf("date/time: 03/09/24 12:00:05.00\r\n").timeOfDay, -1);
}

using TsharkRows = std::vector<QList<QByteArray>>;

TsharkRows runTshark(const QString& pcap, const QStringList& fields, QString* error)
{
    QStringList args{"-n", "-r", pcap, "-T", "fields", "-E", "separator=/t", "-E", "occurrence=a", "-E", "aggregator=|"};
    for (const QString& f : fields)
        args << "-e" << f;
    const kvtest::ProgramRun run = kvtest::RunProgram("tshark", args);
    if (!run.ok()) {
        *error = run.problemText();
        return {};
    }
    TsharkRows rows;
    for (const QByteArray& line : run.output.split('\n'))
        if (!line.isEmpty())
            rows.push_back(line.split('\t'));
    return rows;
}

int number(const QByteArray& text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 0);
    return ok ? v : -1;
}

// The first cause value tshark shows, by the rule of the decoder's own
// comparison: an element with octet 3a shows octet 3a as its value.
int firstCause(const QByteArray& lapd, const QByteArray& tsharkValues)
{
    const QByteArray l3 = lapd.mid(4);
    if (l3.size() < 2)
        return -1;
    for (qsizetype p = 3 + quint8(l3[1]); p < l3.size();) {
        const int id = quint8(l3[p]);
        if (id & 0x80) {
            ++p;
            continue;
        }
        if (p + 1 >= l3.size())
            break;
        const int length = quint8(l3[p + 1]);
        if (id == 0x08 && length >= 2 && p + 3 < l3.size()) {
            if ((quint8(l3[p + 2]) & 0x80) == 0)
                return quint8(l3[p + 3]) & 0x7F;
            return number(tsharkValues.split('|').value(0));
        }
        p += 2 + length;
    }
    return -1;
}

void crossCheck(const std::vector<Frame>& frames, const std::vector<FrameTruth>* truth)
{
    if (QStandardPaths::findExecutable("tshark").isEmpty())
        GTEST_SKIP() << "tshark is not on the PATH";
    QTemporaryDir dir;
    const QString pcapPath = dir.filePath("frames.pcap");
    {
        QFile f(pcapPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Pcap(frames));
    }
    QString error;
    const TsharkRows rows = runTshark(pcapPath,
                                      {"q931.call_ref", "q931.call_ref_flag", "q931.message_type", "q931.cause_value",
                                       "q931.call_ref_len", "q931.disc", "q931.calling_party_number.digits",
                                       "q931.called_party_number.digits", "frame.time_epoch",
                                       "q931.maintenance_message_type"},
                                      &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(rows.size(), frames.size());

    auto set = std::make_shared<PriFrameSet>();
    for (const Frame& f : frames)
        set->texts.appendRecord(CaptureRecord(f), 0);
    const FilterFrames keys(set, set->size());
    int withCallRef = 0, withCause = 0, withNumbers = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const QList<QByteArray>& t = rows[i];
        const auto at = qsizetype(i);
        const bool hasMessage = !t.value(5).isEmpty();
        const bool hasCallRef = hasMessage && number(t.value(4)) > 0;
        if (hasCallRef) {
            const QByteArray ref = QByteArray::fromHex(t.value(0));
            EXPECT_EQ(keys.callRef(at), quint8(ref.back()) & 0x7F) << "frame " << i;
            EXPECT_EQ(keys.lineCallRef(at), keys.callRef(at)) << "frame " << i;
            const FrameKeyReading k = ReadFrameKeys(set->texts.condensedLine(at), set->texts.expandedText(at));
            EXPECT_EQ(k.callRefFlag, number(t.value(1)) > 0 ? 1 : 0) << "frame " << i;
            EXPECT_EQ(k.messageType, number(t.value(2).isEmpty() ? t.value(9) : t.value(2))) << "frame " << i;
            EXPECT_EQ(keys.firstCause(at), firstCause(frames[i].lapd, t.value(3))) << "frame " << i;
            // The viewer shows 16 octets of a calling number element at most:
            // 14 digits after the scenario's two header octets (no generated
            // number is longer than 11 digits).
            const QByteArray calling = ExpectedNumber(t.value(6).split('|').value(0).left(14));
            const QByteArray called = ExpectedNumber(t.value(7).split('|').value(0));
            EXPECT_EQ(keys.callingDigits(at).toByteArray(), calling) << "frame " << i;
            EXPECT_EQ(keys.calledDigits(at).toByteArray(), called) << "frame " << i;
            ++withCallRef;
            withCause += keys.firstCause(at) >= 0;
            withNumbers += !calling.isEmpty() || !called.isEmpty();
        } else if (!hasMessage) {
            EXPECT_EQ(keys.callRef(at), -1) << "frame " << i;
            EXPECT_EQ(keys.lineCallRef(at), -1) << "frame " << i;
            EXPECT_EQ(keys.firstCause(at), -1) << "frame " << i;
        }
        // Time of day from the epoch seconds tshark shows.
        if (frames[i].hour < 24) {
            const long long epoch = t.value(8).split('.').value(0).toLongLong();
            EXPECT_EQ(keys.timeOfDay(at), int(epoch % 86400)) << "frame " << i;
        } else {
            EXPECT_EQ(keys.timeOfDay(at), -1) << "frame " << i;
        }
        if (truth) {
            const FrameTruth& g = (*truth)[i];
            EXPECT_EQ(keys.callRef(at), g.callRef) << "frame " << i;
            EXPECT_EQ(keys.firstCause(at), g.cause) << "frame " << i;
            EXPECT_EQ(keys.timeOfDay(at), g.timeOfDay) << "frame " << i;
            EXPECT_EQ(keys.callingDigits(at).toByteArray(), g.calling) << "frame " << i;
            EXPECT_EQ(keys.calledDigits(at).toByteArray(), g.called) << "frame " << i;
        }
    }
    EXPECT_GT(withCallRef, int(frames.size()) / 4);
    EXPECT_GT(withCause, 10);
    EXPECT_GT(withNumbers, 10);
}

TEST(FilterKeys, RandomFramesReadAsTsharkShowsThem)
{
    crossCheck(Generate(37, 3000), nullptr);
}

TEST(FilterKeys, ScenarioFramesReadAsTsharkAndTheGroundTruthShowThem)
{
    CallScenario s;
    const QByteArray numbers[] = {"5551234", "2015550123", "12015550123", "0404", "0005551234", "*67", "5#5",
                                  "123456789012345", "7"};
    for (int k = 0; k < 40; ++k) {
        const int crv = (k * 37) % 128;
        s.wholeCall(crv, numbers[k % 9], numbers[(k + 4) % 9], k * 7, 16 + k % 16);
        s.supervisory();
        if (k % 5 == 0)
            s.unnumbered();
        if (k % 7 == 0)
            s.nextWithoutTime();
        if (k % 11 == 0)
            s.at(23, 59, 55);
    }
    crossCheck(s.frames, &s.truth);
}

TEST(FilterKeys, ManyFramesGiveTheKeysOfEachFrameReadAlone)
{
    // Enough frames to be read in several ranges, of random and of full-size
    // records (numbers of many lengths, and absent ones).
    std::vector<Frame> frames = Generate(11, 6000);
    for (const Frame& f : MaximumSizeFrames(6000))
        frames.push_back(f);
    auto set = std::make_shared<PriFrameSet>();
    for (const Frame& f : frames)
        set->texts.appendRecord(CaptureRecord(f), 0);
    const FilterFrames keys(set, set->size());
    ASSERT_EQ(keys.size(), set->size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const FrameKeyReading k = ReadFrameKeys(set->texts.condensedLine(i), set->texts.expandedText(i));
        ASSERT_EQ(keys.callRef(i), k.callRef) << i;
        ASSERT_EQ(keys.lineCallRef(i), k.lineCallRef) << i;
        ASSERT_EQ(keys.releaseLine(i), k.releaseLine) << i;
        ASSERT_EQ(keys.message(i), k.message) << i;
        ASSERT_EQ(keys.firstCause(i), k.firstCause) << i;
        ASSERT_EQ(keys.timeOfDay(i), k.timeOfDay) << i;
        ASSERT_EQ(keys.callingDigits(i), k.callingDigits) << i;
        ASSERT_EQ(keys.calledDigits(i), k.calledDigits) << i;
    }
}

} // namespace
