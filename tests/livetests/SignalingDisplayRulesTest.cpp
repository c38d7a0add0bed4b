// The BER status and counter readers, the counter texts, one poll of a BER
// side, and the channel signaling line with its swapped pairs.

#include "core/ResultsRecord.h"
#include "livetests/SignalingDisplayRules.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

TEST(BerReaders, StatusFieldsAndTheNoResultTest)
{
    const auto s = ReadBerStatus("070101");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pattern, 7);
    EXPECT_EQ(s->sync, 1);
    EXPECT_EQ(s->errorIndication, 1);
    EXPECT_TRUE(s->hasResult);
    EXPECT_FALSE(ReadBerStatus("070000")->hasResult);
    EXPECT_EQ(ReadBerStatus("1F0100")->pattern, 31);
    // Any status length other than six characters, the empty string included, refuses the whole
    // line rather than reading the fields that are there.
    for (const char* bad : {"", "07010", "0701010"})
        EXPECT_FALSE(ReadBerStatus(bad)) << bad;
    // A stray character spoils its own field only.
    const auto odd = ReadBerStatus("07010G");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->pattern, 7);
    EXPECT_EQ(odd->sync, 1);
    EXPECT_EQ(odd->errorIndication, -1);
    EXPECT_TRUE(odd->hasResult);
    // A bad character in the pattern field gives pattern -1, and in "07 G00" the space and G spoil
    // the sync field to -1.
    EXPECT_EQ(ReadBerStatus("0G0100")->pattern, -1);
    EXPECT_EQ(ReadBerStatus("07 G00")->sync, -1);

    // The counters line is twelve hex characters in two six-character fields, errors then seconds,
    // so "00000A" reads as 10 and "00003C" as 60.
    const auto c = ReadBerCounters("00000A00003C");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->errors, 10u);
    EXPECT_EQ(c->seconds, 60u);
    // Unlike the status reader, one bad character or a sign refuses the whole counters line, as
    // does a length of 11 or 13.
    for (const char* bad : {"00000A00003", "00000A00003C0", "00000A0000ZC", "-0000A00003C"})
        EXPECT_FALSE(ReadBerCounters(bad)) << bad;
}

TEST(BerReaders, CounterTexts)
{
    // Values under 1000 print plain and thousands take a comma; from 1,000,000 up, including
    // 0xFFFFFF (the largest six-digit hex counter), the text is capped at "+999,999".
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {1234, "1,234"}, {999999, "999,999"},
        {1000000, "+999,999"}, {0xFFFFFF, "+999,999"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatCounter(value), text) << value;
}

TEST(BerReaders, OnePollOfASide)
{
    // Each case gives a stored pattern, one status line and one counters line, then the expected
    // stored pattern afterwards, whether it changed, whether the side is shown, and the shown
    // texts and errors colour.
    struct Case {
        int stored;
        const char* status;
        const char* counters;
        int patternAfter;
        bool changed;
        bool shown;
        const char* seconds;
        const char* errors;
        BerLabelColour colour;
    };
    using C = BerLabelColour;
    // Read across the rows: more than zero errors is red and zero is green, zero seconds shows
    // errors as "- -" in black whatever the count, and 0x0F4240 (1,000,000 errors) caps. Stored 0
    // (AUTO) takes the unit's pattern only when in sync, and a pattern past the list or not hex
    // leaves a nonzero stored pattern and still shows the counters.
    const Case cases[] = {
        {5, "050100", "00000A00003C", 5, false, true, "60", "10", C::Red},
        {5, "050100", "00000000003C", 5, false, true, "60", "0", C::Green},
        {5, "050100", "0003E8000000", 5, false, true, "0", "- -", C::Black},   // seconds 0
        {5, "050100", "0F4240000001", 5, false, true, "1", "+999,999", C::Red},
        {5, "050100", "0004D20004D2", 5, false, true, "1,234", "1,234", C::Red},
        {0, "070100", "000000000005", 7, true, true, "5", "0", C::Green},         // AUTO finds QRSS
        {0, "070000", "000000000005", 0, false, false, "", "", C::Black},       // not in sync, AUTO: nothing
        {5, "070000", "000000000005", 5, false, false, "", "", C::Black},       // no result
        {5, "050100", "00000A00003", 5, false, false, "", "", C::Black},        // 11 characters
        {5, "050100", "00000A0000ZC", 5, false, false, "", "", C::Black},       // not hex
        {5, "05010", "00000A00003C", 5, false, false, "", "", C::Black},        // short status
        {5, "1F0100", "00000A00003C", 5, false, true, "60", "10", C::Red},      // pattern past the list
        {5, "05010G", "00000A00003C", 5, false, true, "60", "10", C::Red},      // error indication not hex
        {0, "0Z010G", "00000A00003C", 0, false, false, "", "", C::Black},       // AUTO, pattern not hex
        {5, "0Z0100", "00000A00003C", 5, false, true, "60", "10", C::Red},      // pattern not hex, stored kept
    };
    for (const Case& c : cases) {
        int pattern = c.stored;
        // ApplyBerPoll takes the stored pattern by reference and may rewrite it, so a local copy
        // of the case's value is passed and checked afterwards.
        const BerSidePoll poll = ApplyBerPoll(pattern, c.status, c.counters);
        // The trace names the status and counters lines in any failure below it.
        SCOPED_TRACE(std::string(c.status) + " " + c.counters);
        EXPECT_EQ(pattern, c.patternAfter);
        EXPECT_EQ(poll.patternChanged, c.changed);
        // An assertion here stops the case before the field checks read through an empty show.
        ASSERT_EQ(bool(poll.show), c.shown);
        if (!poll.show)
            continue;
        EXPECT_EQ(poll.show->seconds, c.seconds);
        EXPECT_EQ(poll.show->errors, c.errors);
        EXPECT_EQ(poll.show->errorsColour, c.colour);
    }
    // There are sixteen pattern texts, and index 7 is " QRSS"; the leading space is part of the
    // text, as the window's lists show.
    EXPECT_EQ(BerPatternTexts().size(), 16);
    EXPECT_EQ(BerPatternTexts()[7], " QRSS");
}

TEST(ChannelSignalingLine, PairsSwappedAndBadDigitsKept)
{
    // "1F" then zeros: channel 1 is character 2 (F), channel 2 character 1 (1).
    const auto t1 = ReadChannelSignalingLine("1F" + QByteArray(22, '0'), T1Channels);
    ASSERT_TRUE(t1);
    ASSERT_EQ(t1->size(), 24);
    EXPECT_EQ((*t1)[0], 0xF);
    EXPECT_EQ((*t1)[1], 0x1);
    for (int i = 2; i < 24; ++i)
        EXPECT_EQ((*t1)[i], 0);

    // An E1 line is 30 characters, and the pair swap holds at the end too; the lowercase 'a' reads
    // as 10.
    QByteArray e1(30, '0');
    e1[28] = '9'; // character 29: channel 30
    e1[29] = 'a'; // character 30: channel 29
    const auto n = ReadChannelSignalingLine(e1, E1Channels);
    ASSERT_TRUE(n);
    EXPECT_EQ((*n)[28], 0xA);
    EXPECT_EQ((*n)[29], 0x9);

    // A G in character 2 gives channel 1 the value -1, which the window reads as keeping that
    // channel's lamps, while channel 2 still reads its 1.
    QByteArray g = "1F" + QByteArray(22, '0');
    g[1] = 'G';
    const auto withG = ReadChannelSignalingLine(g, T1Channels);
    ASSERT_TRUE(withG);
    EXPECT_EQ((*withG)[0], -1) << "channel 1 keeps its lamps";
    EXPECT_EQ((*withG)[1], 1);

    // A line whose length is not the channel count is refused: 23 for T1, 24 for E1, and an empty
    // line.
    EXPECT_FALSE(ReadChannelSignalingLine(QByteArray(23, '0'), T1Channels));
    EXPECT_FALSE(ReadChannelSignalingLine(QByteArray(24, '0'), E1Channels));
    EXPECT_FALSE(ReadChannelSignalingLine(QByteArray(), T1Channels));

    // The expected indices fit side * channels * 4 + (channel - 1) * 4 + bit, counted from 1 with
    // site after network. For example, site channel 24 bit 4 on T1 is 96 + 92 + 4 = 192, and site
    // channel 1 on E1 is 120 + 1 = 121.
    EXPECT_EQ(SignalingLampIndex(1, 1, false, 24), 1);
    EXPECT_EQ(SignalingLampIndex(24, 4, true, 24), 192);
    EXPECT_EQ(SignalingLampIndex(1, 1, true, 30), 121);
    EXPECT_EQ(SignalingLampIndex(30, 4, true, 30), 240);
}

TEST(ChannelSignalingLine, SideCaptions)
{
    // Reading the cases, the network side needs 0x0002 for signal and 0x0200 for frame sync, and
    // the site side needs 0x0020 and 0x2000. With both missing, the signal fault is the one named,
    // as 0x0000 shows.
    const struct {
        std::uint16_t word;
        bool site;
        const char* text;
        bool ok;
    } cases[] = {
        {0x0202, false, "Network", true},
        {0x0200, false, "Network - No Signal Present", false},
        {0x0002, false, "Network - No Frame Sync", false},
        {0x0000, false, "Network - No Signal Present", false},
        {0x2020, true, "Site", true},
        {0x0020, true, "Site - No Frame Sync", false},
        {0x2000, true, "Site - No Signal Present", false},
        {0x0202, true, "Site - No Signal Present", false},
    };
    // A caption that is not ok is the one the windows paint red.
    for (const auto& c : cases) {
        const SignalingCaption caption = SignalingSideCaption(c.word, c.site);
        EXPECT_EQ(caption.text, c.text) << c.word;
        EXPECT_EQ(caption.ok, c.ok) << c.word;
    }
}

} // namespace
