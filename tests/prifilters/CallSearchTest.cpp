// The call search of the cause, connect-time and number filters: what Find,
// Next and Previous show, with the cause condition, over scripted calls.

#include "CallScenario.h"
#include "prifilters/CallSearch.h"
#include "prifilters/FilterTexts.h"

#include <gtest/gtest.h>

using namespace kv::pri;
using namespace kv::pri::testgen;

namespace {

using Frames = std::vector<std::int32_t>;

struct Rig {
    std::shared_ptr<PriFrameSet> set;
    FilterFrames keys;
    int code = 16;
    int sense = 0;
    CallSearch search;

    explicit Rig(const CallScenario& s)
        : set(s.frameSet()), keys(set, set->size()),
          search(keys, [this](qsizetype i) { return CauseMatches(keys.firstCause(i), code, sense); })
    {
    }
};

Frames shown(const FilterOutcome& o) { return o.callShown ? o.frames : Frames{-1}; }

TEST(CallSearch, EdgesOfTheCapture)
{
    {
        // A match on frame 0 and on the last frame, no release line before
        // or after: the call runs from frame 0 to the last frame.
        CallScenario s;
        s.message(5, msg::Disconnect, CauseElement(16));
        s.supervisory();
        s.message(5, msg::Release, CauseElement(31));
        s.unnumbered();
        s.message(5, msg::Status, CauseElement(16));
        Rig r(s);
        FilterOutcome o = r.search.find();
        EXPECT_EQ(o.matchedFrame, 0);
        EXPECT_EQ(shown(o), (Frames{0, 2, 4})); // S and U frames never listed
        o = r.search.next();
        EXPECT_EQ(o.matchedFrame, 4); // the same call again
        EXPECT_EQ(shown(o), (Frames{0, 2, 4}));
        EXPECT_EQ(shown(r.search.next()), (Frames{-1}));
        EXPECT_EQ(r.search.historyDepth(), 3);
    }
    {
        // A match on RELEASE COMPLETE: the call runs on to the next release
        // line of its value; the one before bounds it.
        CallScenario s;
        s.wholeCall(5, "1", "2", 10, 17);     // 0..6
        s.message(5, msg::ReleaseComplete, CauseElement(16)); // 7
        s.setup(5, "3", "4");                 // 8
        s.message(5, msg::ReleaseComplete, CauseElement(31)); // 9
        s.setup(5, "5", "6");                 // 10
        Rig r(s);
        const FilterOutcome o = r.search.find();
        EXPECT_EQ(o.matchedFrame, 7);
        EXPECT_EQ(shown(o), (Frames{7, 8, 9}));
    }
    {
        // No frames at all.
        CallScenario s;
        Rig r(s);
        EXPECT_EQ(shown(r.search.find()), (Frames{-1}));
        EXPECT_EQ(shown(r.search.previous()), (Frames{-1}));
    }
}

TEST(CallSearch, StepsAndTheirHistory)
{
    // Three calls with cause 16, overlapping values and S/U frames between.
    CallScenario s;
    s.wholeCall(1, "1", "2", 5, 16); // 0..6
    s.supervisory();                 // 7
    s.wholeCall(2, "1", "2", 5, 31); // 8..14
    s.wholeCall(3, "1", "2", 5, 16); // 15..21
    s.wholeCall(1, "1", "2", 5, 16); // 22..28
    Rig r(s);
    const Frames call1{0, 1, 2, 3, 4, 5, 6};
    const Frames call3{15, 16, 17, 18, 19, 20, 21};
    const Frames call4{22, 23, 24, 25, 26, 27, 28};
    // Each call matches three times (DISCONNECT, RELEASE, RELEASE COMPLETE);
    // the match on call 1's RELEASE COMPLETE runs on to the next release
    // line of value 1, that of the fourth call.
    EXPECT_EQ(shown(r.search.find()), call1);
    EXPECT_EQ(shown(r.search.next()), call1);
    Frames call1On = call1;
    call1On.insert(call1On.end(), call4.begin(), call4.end());
    EXPECT_EQ(shown(r.search.next()), call1On);
    EXPECT_EQ(shown(r.search.next()), call3);
    EXPECT_EQ(r.search.historyDepth(), 4);
    r.search.next();
    r.search.next();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(shown(r.search.next()), call4);
    EXPECT_EQ(shown(r.search.next()), (Frames{-1}));
    EXPECT_EQ(r.search.historyDepth(), 10);
    // Previous after the failing Next: the last call shown, then the one
    // before.
    FilterOutcome o = r.search.previous();
    EXPECT_EQ(shown(o), call4);
    EXPECT_EQ(o.matchedFrame, 28);
    EXPECT_EQ(r.search.historyDepth(), 9);
    o = r.search.previous();
    EXPECT_EQ(o.matchedFrame, 27);
    // Back to the first step.
    while (r.search.historyDepth() > 1)
        o = r.search.previous();
    EXPECT_EQ(o.matchedFrame, 4);
    o = r.search.previous();
    EXPECT_EQ(o.matchedFrame, 4);
    EXPECT_EQ(r.search.historyDepth(), 1);
    // A later Next records its start above.
    EXPECT_EQ(r.search.next().matchedFrame, 5);
    EXPECT_EQ(r.search.historyDepth(), 2);

    // Find, a failing Next, then Previous: the found call again.
    r.code = 31;
    EXPECT_EQ(shown(r.search.find()), (Frames{8, 9, 10, 11, 12, 13, 14}));
    r.search.next();
    r.search.next();
    EXPECT_EQ(shown(r.search.next()), (Frames{-1}));
    EXPECT_EQ(r.search.historyDepth(), 4);
    EXPECT_EQ(r.search.previous().matchedFrame, 14);

    // A reset empties the history.
    r.search.reset();
    EXPECT_EQ(r.search.historyDepth(), 0);
}

TEST(CallSearch, HistoryGrowsPastTheFrameCount)
{
    // Every frame matches: one step per frame, then a failing Next.
    CallScenario s;
    for (int k = 0; k < 50; ++k)
        s.message(k % 3, msg::Status, CauseElement(16));
    Rig r(s);
    r.search.find();
    for (int k = 1; k < 50; ++k)
        EXPECT_EQ(r.search.next().matchedFrame, k);
    EXPECT_FALSE(r.search.next().callShown);
    EXPECT_EQ(r.search.historyDepth(), 51);
    EXPECT_EQ(r.search.previous().matchedFrame, 49);
    EXPECT_EQ(r.search.previous().matchedFrame, 48);
}

TEST(CallSearch, FirstCauseAndSense)
{
    CallScenario s;
    s.message(1, msg::Disconnect, CauseElement(16) + CauseElement(31)); // 0
    s.message(2, msg::Setup);                                          // 1: no cause
    s.message(3, msg::Disconnect, CauseElement(31));                   // 2
    struct Case {
        int code, sense;
        std::vector<qsizetype> matches;
    };
    const Case cases[] = {
        {16, 0, {0}}, {31, 0, {2}}, {16, 1, {2}}, {31, 1, {0}}, {7, 1, {0, 2}}, {16, 2, {}}, {16, -1, {}},
    };
    for (const Case& c : cases) {
        Rig r(s);
        r.code = c.code;
        r.sense = c.sense;
        std::vector<qsizetype> got;
        for (FilterOutcome o = r.search.find(); o.callShown; o = r.search.next())
            got.push_back(o.matchedFrame);
        EXPECT_EQ(got, c.matches) << c.code << " " << c.sense;
    }
}

TEST(CallSearch, AMatchWithoutCallReferenceIsListedAlone)
{
    // A STATUS whose call reference is not a number (a text listing) after a
    // call of value 5: nothing of call 5 is borrowed.
    auto set = std::make_shared<PriFrameSet>();
    set->texts.append("   1   NETWORK  SETUP         5", "L3:  PD: Q.931    CR(DEST): 5\r\nM05: SETUP\r\n");
    set->texts.append("   2   NETWORK  STATUS        x",
                      "L3:  PD: Q.931    CR(DEST): x\r\nM7D: STATUS\r\nI08: CAUSE\r\n     Cause Code = 16\r\n");
    set->texts.append("   3   NETWORK  RELEASE COMP  5",
                      "L3:  PD: Q.931    CR(DEST): 5\r\nM5A: RELEASE COMP\r\nI08: CAUSE\r\n     Cause Code = 31\r\n");
    const FilterFrames keys(set, set->size());
    CallSearch search(keys, [&keys](qsizetype i) { return keys.firstCause(i) >= 0; });
    EXPECT_EQ(shown(search.find()), (Frames{1}));
    EXPECT_EQ(shown(search.next()), (Frames{0, 2}));
}

TEST(FilterTexts, ResultAndConditionLines)
{
    EXPECT_EQ(CauseResultText(16), "16  -  NORMAL CALL CLEARING");
    EXPECT_EQ(CauseResultText(7), "7  -  CALL AWARDED");
    EXPECT_EQ(CauseResultText(0), "0  -  ");
    EXPECT_EQ(CauseResultText(12), "12  -  ");
    EXPECT_EQ(CauseResultText(98), "98  -  MESSAGE NOT COMPATIBLE");
    EXPECT_EQ(CauseResultText(101), "101  -  MESSAGE NOT COMPATIBLE");
    EXPECT_EQ(CauseResultText(127), "127  -  INTERWORKING, UNSPECIFIED");
    int named = 0;
    for (int v = 0; v < 256; ++v)
        named += !CauseCodeText(v).isEmpty();
    EXPECT_EQ(named, 70);

    EXPECT_EQ(FilterConditionText(FilterKind::CauseCode, " 016 ", false), "[CAUSE CODE] IS [016]");
    EXPECT_EQ(FilterConditionText(FilterKind::CauseCode, "016", true), "[CAUSE CODE] [IS NOT] [016]");
    EXPECT_EQ(FilterConditionText(FilterKind::ConnectTime, "060", false), "[CONNECT TIME] [LESS THAN] [060] Sec");
    EXPECT_EQ(FilterConditionText(FilterKind::ConnectTime, "060", true), "[CONNECT TIME] [MORE THAN] [060] Sec");
    EXPECT_EQ(FilterConditionText(FilterKind::CallingNumber, "5551234", false), "[CALLING NUMBER] IS [5551234]");
    EXPECT_EQ(FilterConditionText(FilterKind::CalledNumber, "5551234", true), "[CALLED NUMBER] [IS NOT] [5551234]");
    EXPECT_EQ(FilterConditionText(FilterKind::CallRefValue, "005", false), "[CALL REFERENCE VALUE] IS [005]");
}

} // namespace
