// The live-test branches of the feature reply reader, read through the same
// dispatcher the command-list runner uses, and the PRI capture status line.

#include "state/ProgramState.h"
#include "link/FeatureReply.h"
#include "livetests/LiveReplies.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Tests feed replies to the reply reader through a FeatureReplyBranches dispatcher that has the
// live-test branches registered against a fresh ProgramState, so every case goes down the same
// parsing path as real replies. LiveRig sets the framing mode before each read because the
// time-slot and capture-channel ranges depend on it. Single-value cases put 99 in the target field
// first, so a refused reply visibly stores nothing. The seven-line "prim" reply, the four-line
// "capt"/"scap" reply and the refusal text are checked for what they store, refuse or note as out
// of range. ReadPriCaptureStatus is tested on its own, with no rig.
constexpr int T1 = 0;
constexpr int E1 = 1;

// Every reply text in these tests is wrapped the same way, e.g. "01" becomes "01\r\n>", so the
// cases differ only in the text before the line end.
QByteArray Reply(const QByteArray& text) { return text + "\r\n>"; }

struct LiveRig {
    ProgramState state;
    FeatureReplyBranches branches;
    // The registered branches store into this rig's state, which is why each case builds a new
    // LiveRig: values from one case cannot leak into the next.
    LiveRig() { RegisterLiveReplyBranches(branches, state); }
    int read(const QByteArray& word, const QByteArray& received, int framing = T1)
    {
        // Framing is written before every read because the time-slot range depends on it: "25" is
        // refused on T1 but accepted on E1 as index 24.
        state.logon.FramingMode = framing;
        // The int returned is one of the FeatureResult values compared against in the tests:
        // Accepted, NotHandled or Rejected.
        return branches.ParseFeatureReply(word, received);
    }
};

// One reply of a single-value word: the result and the value it leaves stored
// (which starts at the sentinel 99 so "nothing stored" shows).
struct SingleCase {
    const char* word;
    QByteArray reply;
    int framing;
    int result;
    int stored;
};

// Maps each single-value word to the int it stores so the loops can seed and check it. Any other
// word gives null, and the loops dereference the result unchecked, so cases may only use the words
// listed here.
int* FieldOf(LiveTestState& live, const QByteArray& word)
{
    if (word == "dchn") return &live.pri.TimeSlotIndex;
    if (word == "layf") return &live.pri.LayerFilter;
    if (word == "l3fi") return &live.pri.Layer3Filter;
    if (word == "crvv") return &live.pri.CrvFilter;
    if (word == "ctfl") return &live.pri.CaptureToFlash;
    if (word == "scan") return &live.DwellTimeIndex;
    return nullptr;
}

TEST(LiveReplies, SingleValueWordsCheckTheirRange)
{
    using namespace FeatureResult;
    // Each word has a fixed digit count: layf and l3fi take two digits, crvv three, scan two. ctfl
    // takes "1" as well as "00". The dchn value is stored minus one, so "24" becomes 23. T1 tops
    // out at "24" and E1 at "32". "00", signs, spaces, letters and an empty reply are refused.
    // crvv accepts 0 to 127.
    const SingleCase cases[] = {
        {"layf", "1", T1, NotHandled, 99},
        {"layf", "01", T1, Accepted, 1},
        {"layf", "00", T1, Accepted, 0},
        {"layf", "02", T1, NotHandled, 99},
        {"crvv", "127", T1, Accepted, 127},
        {"crvv", "000", T1, Accepted, 0},
        {"crvv", "128", T1, NotHandled, 99},
        {"crvv", "12", T1, NotHandled, 99},
        {"crvv", "0127", T1, NotHandled, 99},
        {"crvv", "+12", T1, NotHandled, 99},
        {"crvv", "1 2", T1, NotHandled, 99},
        {"dchn", "25", T1, NotHandled, 99},
        {"dchn", "25", E1, Accepted, 24},
        {"dchn", "24", T1, Accepted, 23},
        {"dchn", "32", E1, Accepted, 31},
        {"dchn", "33", E1, NotHandled, 99},
        {"dchn", "00", E1, NotHandled, 99},
        {"dchn", "x1", E1, NotHandled, 99},
        {"dchn", "", E1, NotHandled, 99},
        {"l3fi", "03", T1, Accepted, 3},
        {"l3fi", "04", T1, NotHandled, 99},
        {"l3fi", "3", T1, NotHandled, 99},
        {"ctfl", "1", T1, Accepted, 1},
        {"ctfl", "00", T1, Accepted, 0},
        {"ctfl", "2", T1, NotHandled, 99},
        {"ctfl", "g", T1, NotHandled, 99},
        {"scan", "02", T1, Accepted, 2},
        {"scan", "2", T1, NotHandled, 99},
    };
    for (const SingleCase& c : cases) {
        LiveRig rig;
        int* field = FieldOf(rig.state.live, c.word);
        *field = 99;
        SCOPED_TRACE(std::string(c.word) + " \"" + c.reply.toStdString() + "\" framing " + std::to_string(c.framing));
        EXPECT_EQ(rig.read(c.word, Reply(c.reply), c.framing), c.result);
        EXPECT_EQ(*field, c.stored);
    }
}

// Digit strings longer than an int holds are garbled replies, never a value
// that wrapped round: "100000001" hexadecimal is not 1.
TEST(LiveReplies, OverlongNumbersAreRefusedBeforeTheyWrap)
{
    // For ctfl, seven digits ("0000001") are accepted as 1 but eight ("00000001") are refused, so
    // the limit is the number of digits, not the value. 4294967297 is 2^32+1 and 4294967298 is
    // 2^32+2; a 32-bit wrap would turn them into 1 and 2.
    const SingleCase cases[] = {
        {"ctfl", "100000001", T1, FeatureResult::NotHandled, 99},
        {"ctfl", "00000001", T1, FeatureResult::NotHandled, 99},
        {"ctfl", "0000001", T1, FeatureResult::Accepted, 1},
        {"layf", "100000001", T1, FeatureResult::NotHandled, 99},
        {"l3fi", "100000003", T1, FeatureResult::NotHandled, 99},
        {"crvv", "4294967297", T1, FeatureResult::NotHandled, 99},
        {"dchn", "4294967297", T1, FeatureResult::NotHandled, 99},
        {"scan", "4294967298", T1, FeatureResult::NotHandled, 99},
    };
    for (const SingleCase& c : cases) {
        LiveRig rig;
        int* field = FieldOf(rig.state.live, c.word);
        *field = 99;
        SCOPED_TRACE(std::string(c.word) + " \"" + c.reply.toStdString() + "\"");
        EXPECT_EQ(rig.read(c.word, Reply(c.reply), c.framing), c.result);
        EXPECT_EQ(*field, c.stored);
    }
    // The seven-line form: an overlong layer filter or capture-to-flash line
    // refuses the whole reply.
    for (const QByteArray& text : {QByteArray("16\r\n100000001\r\n042\r\n2\r\n555\r\n\r\n1"),
                                   QByteArray("16\r\n1\r\n042\r\n100000002\r\n555\r\n\r\n1"),
                                   QByteArray("16\r\n1\r\n042\r\n2\r\n555\r\n\r\n100000001")}) {
        LiveRig rig;
        rig.state.live.pri.CaptureToFlash = 99;
        SCOPED_TRACE(text.toStdString());
        // E1 framing keeps "16" in range, so only the overlong line can cause the refusal.
        // CaptureToFlash is the last line, and it staying 99 shows the reply was not partly
        // stored, wherever the bad line sits.
        EXPECT_EQ(rig.read("prim", Reply(text), E1), FeatureResult::NotHandled);
        EXPECT_EQ(rig.state.live.pri.CaptureToFlash, 99);
    }
}

TEST(LiveReplies, RefusalIsRejectedWhateverTheWordAndStoresNothing)
{
    // The refusal text is Rejected for every word, including "zzzz" that no branch handles, so a
    // refusal is recognised whatever word was sent.
    for (const char* word : {"prim", "dchn", "layf", "crvv", "cpnu", "sigm", "capt", "scan", "zzzz"}) {
        LiveRig rig;
        rig.state.live.pri.CalledNumberFilter = "555";
        SCOPED_TRACE(word);
        EXPECT_EQ(rig.read(word, Reply("dchn?")), FeatureResult::Rejected);
        // The called-number filter seeded at the start of the loop is unchanged, so a refusal
        // stores nothing.
        EXPECT_EQ(rig.state.live.pri.CalledNumberFilter, "555");
    }
    LiveRig rig;
    // An unknown word with an ordinary reply is NotHandled, not Rejected: only the refusal text
    // yields Rejected.
    EXPECT_EQ(rig.read("zzzz", Reply("01")), FeatureResult::NotHandled);
}

TEST(LiveReplies, NumberFiltersTakeDialStringsOnly)
{
    LiveRig rig;
    // Digits and "#" form a dial string, and an empty reply is accepted and stored as empty.
    // "12;rm" is refused, leaving the calling filter at the empty value from the accepted read.
    EXPECT_EQ(rig.read("cpnu", Reply("5551234#")), FeatureResult::Accepted);
    EXPECT_EQ(rig.read("canu", Reply("")), FeatureResult::Accepted);
    EXPECT_EQ(rig.read("canu", Reply("12;rm")), FeatureResult::NotHandled);
    EXPECT_EQ(rig.state.live.pri.CalledNumberFilter, "5551234#");
    EXPECT_EQ(rig.state.live.pri.CallingNumberFilter, "");
}

TEST(LiveReplies, ChannelMaskIsStoredOnlyAtSixteenCharacters)
{
    LiveRig rig;
    EXPECT_EQ(rig.read("sigm", Reply("FF00FF0000FF00FF")), FeatureResult::Accepted);
    EXPECT_EQ(rig.state.live.ChannelMask, "FF00FF0000FF00FF");
    // A 15-character mask is still Accepted yet not stored, so the earlier 16-character mask
    // remains.
    EXPECT_EQ(rig.read("sigm", Reply("0123456789ABCDE")), FeatureResult::Accepted);
    EXPECT_EQ(rig.state.live.ChannelMask, "FF00FF0000FF00FF");
}

TEST(LiveReplies, PriSettingsKeepWhatIsInRangeAndNoteWhatIsNot)
{
    LiveRig rig;
    // The line order, as the asserts show, is: time slot (stored minus one), layer filter, CRV,
    // layer-3 filter, called number, calling number, capture to flash. The empty sixth line is an
    // empty calling filter.
    EXPECT_EQ(rig.read("prim", Reply("16\r\n1\r\n042\r\n2\r\n5551234\r\n\r\n1"), E1), FeatureResult::Accepted);
    const PriMonitorSettings& p = rig.state.live.pri;
    EXPECT_EQ(p.TimeSlotIndex, 15);
    EXPECT_EQ(p.LayerFilter, 1);
    EXPECT_EQ(p.CrvFilter, 42);
    EXPECT_EQ(p.Layer3Filter, 2);
    EXPECT_EQ(p.CalledNumberFilter, "5551234");
    EXPECT_EQ(p.CallingNumberFilter, "");
    EXPECT_EQ(p.CaptureToFlash, 1);
    EXPECT_TRUE(p.OutOfRange.isEmpty());

    // A value out of its range is noted with the unit's text and leaves its
    // setting as it was; every other line is stored.
    struct Case {
        QByteArray text;
        QMap<QByteArray, QByteArray> outOfRange;
    };
    // Each case starts from p's values and reads with T1 framing, so "25" is out of range.
    // In-range lines give 2, 0, 7, 1, "555" and 0; a noted line keeps p's value. OutOfRange maps
    // each word to the unit's raw text.
    const Case cases[] = {
        {"25\r\n0\r\n007\r\n1\r\n555\r\n\r\n0", {{"dchn", "25"}}}, // D-channel 25 on a T1
        {"00\r\n0\r\n007\r\n1\r\n555\r\n\r\n0", {{"dchn", "00"}}},
        {"03\r\n2\r\n128\r\n4\r\n555\r\n\r\n0", {{"layf", "2"}, {"crvv", "128"}, {"l3fi", "4"}}},
        {"03\r\n0\r\n007\r\n1\r\n55x\r\n1;2\r\n2", {{"cpnu", "55x"}, {"canu", "1;2"}, {"ctfl", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        LiveRig r;
        PriMonitorSettings& q = r.state.live.pri;
        // Copies the first rig's settings, notes included, into this new rig so the expected
        // "kept" values are p's.
        q = p;
        ASSERT_EQ(r.read("prim", Reply(c.text), T1), FeatureResult::Accepted);
        EXPECT_EQ(q.OutOfRange, c.outOfRange);
        // For example "03" stores index 2, while an out-of-range "25" or "00" leaves p's 15.
        EXPECT_EQ(q.TimeSlotIndex, c.outOfRange.contains("dchn") ? 15 : 2);
        EXPECT_EQ(q.LayerFilter, c.outOfRange.contains("layf") ? 1 : 0);
        EXPECT_EQ(q.CrvFilter, c.outOfRange.contains("crvv") ? 42 : 7);
        EXPECT_EQ(q.Layer3Filter, c.outOfRange.contains("l3fi") ? 2 : 1);
        EXPECT_EQ(q.CalledNumberFilter, c.outOfRange.contains("cpnu") ? "5551234" : "555");
        EXPECT_EQ(q.CaptureToFlash, c.outOfRange.contains("ctfl") ? 1 : 0);
        // Reading the setting alone in range clears its note.
        if (c.outOfRange.contains("dchn")) {
            // "24" on T1 is index 23, which is in range, so reading it alone removes the "dchn"
            // note the seven-line reply left.
            EXPECT_EQ(r.read("dchn", Reply("24"), T1), FeatureResult::Accepted);
            EXPECT_FALSE(q.OutOfRange.contains("dchn"));
        }
    }

    // A line that is not a number, or a short reply, leaves every setting as it was.
    const QByteArray bad[] = {
        "16\r\n1\r\n042\r\n2\r\n5551234\r\n\r\nz",   // capture to flash not a number
        "1x\r\n1\r\n042\r\n2\r\n5551234\r\n\r\n1",   // nor the channel
        "16\r\n1\r\n042\r\n2\r\n5551234\r\n",        // six lines
    };
    for (const QByteArray& text : bad) {
        SCOPED_TRACE(text.toStdString());
        // These read into the first rig, so p itself is checked. A non-number or a short reply is
        // NotHandled and stores nothing, unlike out-of-range values, which are Accepted and noted.
        EXPECT_EQ(rig.read("prim", Reply(text), T1), FeatureResult::NotHandled);
        EXPECT_EQ(p.TimeSlotIndex, 15);
        EXPECT_EQ(p.CrvFilter, 42);
        EXPECT_EQ(p.Layer3Filter, 2);
        EXPECT_EQ(p.CalledNumberFilter, "5551234");
        EXPECT_EQ(p.CaptureToFlash, 1);
    }
}

TEST(LiveReplies, CaptureInfoNeedsFourLinesAndKeepsTheRestOnABadChannel)
{
    LiveRig rig;
    CaptureInfo& info = rig.state.live.capture;
    // The selected channel is stored minus one ("05" becomes 4). The start time is read as
    // month/day/two-digit year, two spaces, then a 24-hour time, with 26 becoming 2026. The
    // captured channel is taken as is (07 becomes 7), and the framing text keeps its leading
    // spaces.
    EXPECT_EQ(rig.read("capt", Reply("05\r\n12/31/26  23:59:58\r\n07\r\n  SF"), T1), FeatureResult::Accepted);
    EXPECT_EQ(info.SelectedCaptureChannel, 4);
    EXPECT_EQ(info.CaptureStartTime, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)));
    EXPECT_EQ(info.CapturedChannel, 7);
    EXPECT_EQ(info.CapturedFraming, "  SF");

    // Three lines: accepted, nothing stored.
    EXPECT_EQ(rig.read("capt", Reply("09\r\n01/02/26  03:04:05\r\n09"), T1), FeatureResult::Accepted);
    EXPECT_EQ(info.SelectedCaptureChannel, 4);
    EXPECT_EQ(info.CapturedChannel, 7);

    // Four lines with channel 00: unacceptable, yet the other three lines are kept.
    EXPECT_EQ(rig.read("scap", Reply("00\r\n01/02/26  03:04:05\r\n09\r\n ESF"), T1), FeatureResult::NotHandled);
    EXPECT_EQ(info.SelectedCaptureChannel, 4);
    EXPECT_EQ(info.CaptureStartTime, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(info.CapturedChannel, 9);
    EXPECT_EQ(info.CapturedFraming, " ESF");

    // Channel 30 is fine on E1 only; a garbled start time is stored as none.
    EXPECT_EQ(rig.read("scap", Reply("30\r\n13/45/26  99:04:05\r\n09\r\n ESF"), T1), FeatureResult::NotHandled);
    EXPECT_EQ(rig.read("scap", Reply("30\r\n13/45/26  99:04:05\r\n09\r\n ESF"), E1), FeatureResult::Accepted);
    EXPECT_EQ(info.SelectedCaptureChannel, 29);
    EXPECT_FALSE(info.CaptureStartTime.isValid());
}

TEST(LiveReplies, PriCaptureStatusLine)
{
    // Four fields: state, frame count, error count and elapsed text. No flash fields are read from
    // the four-field form.
    const auto four = ReadPriCaptureStatus("2;40000;3;00:01:02");
    ASSERT_TRUE(four);
    EXPECT_EQ(four->State, 2);
    EXPECT_EQ(four->Frames, 40000u);   // past 16 bits
    EXPECT_EQ(four->Errors, 3u);
    EXPECT_EQ(four->Elapsed, "00:01:02");
    EXPECT_FALSE(four->FlashFields);

    // Six fields add buffers written and buffers lost and set FlashFields. 4294967295 is the
    // largest 32-bit unsigned value and is kept whole.
    const auto six = ReadPriCaptureStatus("7;4294967295;0;1:00;65536;2");
    ASSERT_TRUE(six);
    EXPECT_EQ(six->State, 7);
    EXPECT_EQ(six->Frames, 4294967295u);
    EXPECT_TRUE(six->FlashFields);
    EXPECT_EQ(six->BuffersWritten, 65536u);
    EXPECT_EQ(six->BuffersLost, 2u);

    // Refused lines: three, five or seven fields, an empty line, a non-numeric state, a negative
    // or 2^32 frame count, an empty error field, and a non-numeric flash field.
    for (const QByteArray& line : {QByteArray("2;1;0"), QByteArray("2;1;0;t;5"), QByteArray("2;1;0;t;5;6;7"),
                                  QByteArray(""), QByteArray("x;1;0;t"), QByteArray("2;-1;0;t"),
                                  QByteArray("2;4294967296;0;t"), QByteArray("2;1;;t"), QByteArray("2;1;0;t;5;z")}) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_FALSE(ReadPriCaptureStatus(line));
    }
}

} // namespace
