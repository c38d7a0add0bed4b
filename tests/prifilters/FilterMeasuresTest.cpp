// The connect-time measurement, the number entry and comparison, the number
// result line, and the call reference filter's search.

#include "CallScenario.h"
#include "prifilters/CallRefSearch.h"
#include "prifilters/FilterMeasures.h"

#include <gtest/gtest.h>

using namespace kv::pri;
using namespace kv::pri::testgen;

namespace {

using Frames = std::vector<std::int32_t>;

// Decodes the scenario in memory and measures connect times over every frame of the set; the
// result holds one entry per frame, -1 where nothing was measured.
std::vector<std::int32_t> measure(const CallScenario& s)
{
    const auto set = s.frameSet();
    return MeasureConnectTimes(FilterFrames(set, set->size()));
}

// Traced on the clock: A connects at 12:00:00 and B at 12:00:10. B's RELEASE at 12:00:30 gives 20
// s, and A's RELEASE COMPLETE at 12:00:35 gives 35 s. B's later RELEASE COMPLETE stays unmeasured
// because B's watch has already ended.
TEST(ConnectTime, EveryCallMeasuredOnce)
{
    CallScenario s;
    s.at(12, 0, 0);
    const qsizetype a = s.message(1, msg::Connect);        // A connects
    s.wait(10);
    s.message(2, msg::Connect);                            // B connects while A is watched
    s.message(2, msg::Connect);                            // a second CONNECT of B: passed over
    s.wait(20);
    const qsizetype bRelease = s.message(2, msg::Release); // B: 20 s
    const qsizetype bComplete = s.message(2, msg::ReleaseComplete);
    s.wait(5);
    const qsizetype aRelease = s.message(1, msg::ReleaseComplete); // A: 35 s
    s.message(3, msg::Release);                            // never connected
    s.nextWithoutTime();
    s.message(4, msg::Connect);                            // no time: no watch
    s.message(4, msg::Release);
    s.message(5, msg::Connect);
    s.nextWithoutTime();
    const qsizetype unmeasured = s.message(5, msg::Release); // no time: the watch ends
    // The timeless RELEASE above ended value 5's watch, so this RELEASE COMPLETE finds no watch
    // and stays -1.
    s.message(5, msg::ReleaseComplete);
    s.at(23, 59, 50);
    s.message(6, msg::Connect);
    // Only the time of day is set back: 00:00:20 is 30 s after the CONNECT at 23:59:50 once
    // midnight is passed.
    s.at(0, 0, 20);
    const qsizetype midnight = s.message(6, msg::ReleaseComplete); // over midnight: 30 s
    s.at(8, 0, 0);
    s.message(7, msg::Connect);
    const qsizetype zero = s.message(7, msg::Release);     // 0 s
    s.supervisory();

    // Every frame is unmeasured except the four release frames that close a watched call.
    std::vector<std::int32_t> expected(std::size_t(s.size()), -1);
    expected[std::size_t(bRelease)] = 20;
    expected[std::size_t(aRelease)] = 35;
    expected[std::size_t(midnight)] = 30;
    expected[std::size_t(zero)] = 0;
    EXPECT_EQ(measure(s), expected);
    (void)a;
    (void)bComplete;
    (void)unmeasured;

    // Sense 0 asks for strictly less than the limit and sense 1 for at least it, so 30 against 30
    // matches only with sense 1. An unmeasured -1 fails sense 0, and sense 2 fails here.
    EXPECT_TRUE(ConnectTimeMatches(20, 30, 0));
    EXPECT_FALSE(ConnectTimeMatches(30, 30, 0));
    EXPECT_TRUE(ConnectTimeMatches(30, 30, 1));
    EXPECT_TRUE(ConnectTimeMatches(0, 0, 1));
    EXPECT_FALSE(ConnectTimeMatches(0, 0, 0));
    EXPECT_FALSE(ConnectTimeMatches(-1, 900, 0));
    EXPECT_FALSE(ConnectTimeMatches(5, 900, 2));
    // Seconds are written as two-digit hours, minutes and seconds: 3725 s is 1 h 2 min 5 s, which
    // gives "01:02:05".
    EXPECT_EQ(ConnectTimeText(65), "00:01:05");
    EXPECT_EQ(ConnectTimeText(3725), "01:02:05");
    EXPECT_EQ(ConnectTimeText(0), "00:00:00");
    EXPECT_EQ(ConnectTimeText(86399), "23:59:59");
}

// Sixty whole calls with values 0 to 59 and connect times of (k * 97) % 2000 s; each time is
// checked against the RELEASE frame where wholeCall records it.
TEST(ConnectTime, ScenarioCallsMeasureTheirGroundTruth)
{
    CallScenario s;
    for (int k = 0; k < 60; ++k) {
        s.wholeCall(k % 128, "5551234", "2015550123", (k * 97) % 2000, 16);
        // After every ninth call the clock jumps to 23:59:58, so the next call passes midnight
        // between its SETUP and its CONNECT.
        if (k % 9 == 0)
            s.at(23, 59, 58);
    }
    const std::vector<std::int32_t> m = measure(s);
    int measured = 0;
    for (std::size_t i = 0; i < s.truth.size(); ++i) {
        EXPECT_EQ(m[i], s.truth[i].connectTime) << "frame " << i;
        // wholeCall puts a connect time on its RELEASE frame alone, so exactly one frame per call
        // may count.
        measured += m[i] >= 0;
    }
    EXPECT_EQ(measured, 60);
}

TEST(NumberFilter, EntryComparisonAndResult)
{
    struct Entry {
        QString typed, cleaned;
        bool valid;
    };
    // As the entries show, cleaning drops spaces, parentheses, dashes, '*', '#' and ':'. Letters,
    // '+', '.' and 'e' are kept and then fail validation. An empty entry fails, and fifteen digits
    // pass while sixteen fail.
    const Entry entries[] = {
        {" (908) 555-0123 ", "9085550123", true}, {"*67#5551234", "675551234", true}, {"12:34", "1234", true},
        {"", "", false}, {"   ", "", false}, {"555a", "555a", false}, {"+15551234", "+15551234", false},
        {"1.5", "1.5", false}, {"1e5", "1e5", false}, {"1234567890123456", "1234567890123456", false},
        {"123456789012345", "123456789012345", true},
    };
    for (const Entry& e : entries) {
        EXPECT_EQ(CleanNumberEntry(e.typed), e.cleaned) << e.typed.toStdString();
        EXPECT_EQ(ValidNumberEntry(CleanNumberEntry(e.typed)), e.valid) << e.typed.toStdString();
    }

    // Leading zeros are ignored ("404" equals "0404"). The 23-digit pair still compares by its
    // digits although it is too long for a 64-bit integer. An empty received number fails both
    // senses, and sense 2 fails even on equal numbers.
    EXPECT_TRUE(NumberMatches("404", "0404", 0));
    EXPECT_TRUE(NumberMatches("0404", "404", 0));
    EXPECT_FALSE(NumberMatches("0404", "404", 1));
    EXPECT_TRUE(NumberMatches("000", "0", 0));
    EXPECT_TRUE(NumberMatches("12345678901234567890123", "12345678901234567890124", 1));
    EXPECT_FALSE(NumberMatches("", "404", 0));
    EXPECT_FALSE(NumberMatches("", "404", 1));
    EXPECT_FALSE(NumberMatches("404", "404", 2));

    struct Result {
        QByteArray digits;
        QString shown;
    };
    // Leading zeros are dropped while the dashes keep the layout of the received digit count. So
    // "0015550123" (ten digits) gives "1-555-0123", and "02015550123" keeps the leading dash of
    // the eleven-digit layout. Six and fifteen digits get no dashes.
    const Result results[] = {
        {"5551234", "555-1234"},         {"0551234", "55-1234"},        {"2015550123", "201-555-0123"},
        {"0015550123", "1-555-0123"},   {"12015550123", "1-201-555-0123"}, {"02015550123", "-201-555-0123"},
        {"123456", "123456"},            {"000", "0"},                  {"0404", "404"},
        {"123456789012345", "123456789012345"}, {"0000000", "-0"},     {"7", "7"},
    };
    for (const Result& r : results)
        EXPECT_EQ(NumberResultText(r.digits), r.shown) << r.digits.constData();
}

// set is declared before keys, so it is constructed first and keys can be built from it in the
// initialiser list.
struct CrvRig {
    std::shared_ptr<PriFrameSet> set;
    FilterFrames keys;
    CallRefSearch search;
    explicit CrvRig(const CallScenario& s) : set(s.frameSet()), keys(set, set->size()), search(keys) {}
};

Frames shown(const FilterOutcome& o) { return o.callShown ? o.frames : Frames{-1}; }

// Value 3 with "Not" matches every message frame, so each call is shown once in order of its first
// frame: value 5 (0, 2), then 7 (1, 5), then 9 (3, 4). The depth of 4 is three steps plus the
// failing Next.
TEST(CallRefSearch, SixFrameScript)
{
    CrvRig r(SixFrameScript());
    r.search.setCondition(3, 1);
    EXPECT_EQ(shown(r.search.find()), (Frames{0, 2}));
    EXPECT_EQ(shown(r.search.next()), (Frames{1, 5}));
    EXPECT_EQ(shown(r.search.next()), (Frames{3, 4}));
    EXPECT_EQ(shown(r.search.next()), (Frames{-1}));
    EXPECT_EQ(r.search.historyDepth(), 4);
    EXPECT_EQ(shown(r.search.previous()), (Frames{3, 4}));
    EXPECT_EQ(shown(r.search.previous()), (Frames{1, 5}));
    EXPECT_EQ(shown(r.search.previous()), (Frames{0, 2}));
    EXPECT_EQ(r.search.historyDepth(), 1);
    // And forward again.
    EXPECT_EQ(shown(r.search.next()), (Frames{1, 5}));
    EXPECT_EQ(shown(r.search.next()), (Frames{3, 4}));

    // With sense 0 only value 5 matches, so its single call is shown and Next finds nothing.
    r.search.setCondition(5, 0);
    EXPECT_EQ(shown(r.search.find()), (Frames{0, 2}));
    EXPECT_EQ(shown(r.search.next()), (Frames{-1}));
    EXPECT_EQ(shown(r.search.previous()), (Frames{0, 2}));

    // With any other sense nothing matches.
    r.search.setCondition(5, 2);
    EXPECT_EQ(shown(r.search.find()), (Frames{-1}));
}

// Value 4's RELEASE COMPLETE on frame 0 forms a call by itself. The SETUP on frame 2 starts a call
// with no release line, which runs on to the last frame.
TEST(CallRefSearch, EdgesOfTheCapture)
{
    CallScenario s;
    s.message(4, msg::ReleaseComplete); // 0: the first frame with value 4 is a release
    s.supervisory();                    // 1
    s.message(4, msg::Setup);           // 2
    s.unnumbered();                     // 3
    s.message(4, msg::Connect);         // 4: the last frame
    CrvRig r(s);
    r.search.setCondition(4, 0);
    EXPECT_EQ(shown(r.search.find()), (Frames{0}));
    EXPECT_EQ(shown(r.search.next()), (Frames{2, 4}));
    EXPECT_EQ(shown(r.search.next()), (Frames{-1})); // nothing left
    EXPECT_EQ(shown(r.search.previous()), (Frames{2, 4}));
    EXPECT_EQ(shown(r.search.previous()), (Frames{0}));
    // S and U frames never match, in either sense.
    r.search.setCondition(4, 1);
    EXPECT_EQ(shown(r.search.find()), (Frames{-1}));

    // With "Not", a call without a release line ends before the next line
    // of another value, also when that line is the last frame: Next shows
    // the call that begins there.
    CallScenario t;
    t.message(5, msg::Setup);   // 0
    t.supervisory();            // 1
    t.message(7, msg::Connect); // 2: the last frame
    CrvRig q(t);
    // Value 5's call stops before frame 2 of value 7, and Next then shows that last frame as a
    // call of its own.
    q.search.setCondition(3, 1);
    EXPECT_EQ(shown(q.search.find()), (Frames{0}));
    EXPECT_EQ(shown(q.search.next()), (Frames{2}));
    EXPECT_EQ(shown(q.search.next()), (Frames{-1}));
    EXPECT_EQ(shown(q.search.previous()), (Frames{2}));
}

TEST(CallRefSearch, InterleavedCallsWithNotAreEachShownOnce)
{
    // 40 calls of 10 lines each, interleaved, no release lines: with "Not"
    // every call is shown once, then the search ends.
    CallScenario s;
    // Line k carries value k % 40, so each value's ten frames lie forty lines apart.
    for (int k = 0; k < 400; ++k)
        s.message(k % 40, msg::Status);
    CrvRig r(s);
    r.search.setCondition(127, 1);
    std::vector<int> values;
    for (FilterOutcome o = r.search.find(); o.callShown; o = r.search.next()) {
        // The matched frame's value tells which call was shown; the values must come as 0 to 39,
        // in order of first appearance.
        values.push_back(r.keys.callRef(o.matchedFrame));
        EXPECT_EQ(o.frames.size(), 10u);
    }
    ASSERT_EQ(values.size(), 40u);
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(values[std::size_t(k)], k);
    // Forty steps plus the failing Next.
    EXPECT_EQ(r.search.historyDepth(), 41);
    // Back through all of them.
    for (int k = 39; k >= 0; --k)
        EXPECT_EQ(r.keys.callRef(r.search.previous().matchedFrame), k);
}

} // namespace
