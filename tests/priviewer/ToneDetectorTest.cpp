// The tone detector on signals made in the test: every DTMF key, the Q.24
// acceptance limits just inside and just outside, the reported on-time, fixed
// tones' frequencies and levels, the SIT sequences and their near misses.
#include "ToneTestUtil.h"

#include <gtest/gtest.h>

using namespace kv::tone;
using namespace kv::tone::test;

namespace {

Component low(int row, double level = -10, double deviation = 0)
{
    return {DtmfLowGroup[row] * (1 + deviation), level};
}
Component high(int col, double level = -10, double deviation = 0)
{
    return {DtmfHighGroup[col] * (1 + deviation), level};
}

Recorder Detect(ToneDetector& d, const Signal& s)
{
    Recorder r(d);
    RunDetector(d, s.samples());
    return r;
}

} // namespace

TEST(ToneDetector, EveryKeyInOrderWithFrequenciesAndPauses)
{
    Signal s;
    s.silence(100);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            s.tone({low(row, -12), high(col, -10)}, 80).silence(80);
    ToneDetector d;
    Recorder r = Detect(d, s);
    EXPECT_EQ(r.digits.toStdString(), "123A456B789C*0#D");
    ASSERT_EQ(r.tones.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(r.tones[i].f1, DtmfLowGroup[i / 4], 2.0);
        EXPECT_NEAR(r.tones[i].f2, DtmfHighGroup[i % 4], 2.0);
        EXPECT_NEAR(r.tones[i].l1, -12, 1.0);
        EXPECT_NEAR(r.tones[i].l2, -10, 1.0);
    }
    // A pause between each two digits and after the last one.
    ASSERT_EQ(r.pauses.size(), 16u);
    for (int i = 0; i < 15; ++i)
        EXPECT_NEAR(r.pauses[i], 80, 13) << i;
}

TEST(ToneDetector, OnTimePlus24IsTheLengthHeard)
{
    for (double length : {40.0, 50.0, 65.0, 100.0, 200.0, 750.0}) {
        Signal s;
        s.silence(60).tone({low(1), high(1)}, length).silence(100);
        ToneDetector d;
        Recorder r = Detect(d, s);
        ASSERT_EQ(r.digits, "5") << length;
        EXPECT_NEAR(r.tones[0].durationMs + 24, length, 13) << length;
    }
}

struct LimitCase {
    const char* name;
    Signal signal;
    const char* digits;
};

TEST(ToneDetector, Q24LimitsJustInsideAndJustOutside)
{
    auto digit = [](Component a, Component b, double ms = 60) {
        Signal s;
        s.silence(50).tone({a, b}, ms).silence(80);
        return s;
    };
    const double minLevel = MinDtmfLevelDb; // -25 dBm0 per frequency
    std::vector<LimitCase> cases = {
        {"frequency +1.5 %", digit(low(0, -10, 0.015), high(0, -10, 0.015)), "1"},
        {"frequency -1.5 %", digit(low(3, -10, -0.015), high(3, -10, -0.015)), "D"},
        {"low frequency +3.5 %", digit(low(0, -10, 0.035), high(0)), ""},
        {"high frequency -3.5 %", digit(low(2), high(2, -10, -0.035)), ""},
        {"level just above -25 dBm0", digit(low(1, minLevel + 0.7), high(2, minLevel + 0.7)), "6"},
        {"level just below -25 dBm0", digit(low(1, minLevel - 1), high(2, minLevel - 1)), ""},
        // Twist: the low group may be up to 8 dB louder, the high group up to 4 dB.
        {"low group 8 dB above high", digit(low(2, -11), high(0, -19)), "7"},
        {"low group 9 dB above high", digit(low(2, -11), high(0, -20)), ""},
        {"high group 4 dB above low", digit(low(2, -14), high(1, -10)), "8"},
        {"high group 5 dB above low", digit(low(2, -15), high(1, -10)), ""},
        {"duration 40 ms", digit(low(3), high(1), 40), "0"},
        {"duration 23 ms", digit(low(3), high(1), 23), ""},
    };
    {
        Signal s; // an interruption of 10 ms is bridged
        s.silence(50).tone({low(0), high(1)}, 60).silence(10).tone({low(0), high(1)}, 60).silence(80);
        cases.push_back({"interruption 10 ms", s, "2"});
    }
    {
        Signal s; // a pause of 40 ms separates two signals
        s.silence(50).tone({low(0), high(1)}, 60).silence(40).tone({low(0), high(1)}, 60).silence(80);
        cases.push_back({"pause 40 ms", s, "22"});
    }
    for (const LimitCase& c : cases) {
        ToneDetector d;
        Recorder r = Detect(d, c.signal);
        EXPECT_EQ(r.digits.toStdString(), c.digits) << c.name;
    }
}

TEST(ToneDetector, FixedTonesFrequencyAndLevel)
{
    struct Case {
        std::vector<Component> parts;
    };
    const std::vector<Case> cases = {
        {{{350, -16}, {440, -16}}}, // dial tone
        {{{440, -19}, {480, -19}}}, // ringback
        {{{480, -24}, {620, -24}}}, // busy
        {{{1004, -10}}},            // test tone
        {{{2600, -20}}},
        {{{1004, -35}}},
    };
    for (const Case& c : cases) {
        Signal s;
        s.silence(100);
        if (c.parts.size() == 1)
            s.tone({c.parts[0]}, 1000);
        else
            s.tone({c.parts[0], c.parts[1]}, 1000);
        s.silence(200);
        ToneDetector d;
        Recorder r = Detect(d, s);
        ASSERT_EQ(r.tones.size(), 1u) << c.parts[0].hz;
        const DetectedTone& t = r.tones[0];
        EXPECT_TRUE(t.key.isEmpty());
        EXPECT_NEAR(t.f1, c.parts[0].hz, 1.0);
        EXPECT_NEAR(t.l1, c.parts[0].levelDb, 1.0);
        if (c.parts.size() == 2) {
            EXPECT_NEAR(t.f2, c.parts[1].hz, 1.0);
            EXPECT_NEAR(t.l2, c.parts[1].levelDb, 1.0);
        } else {
            EXPECT_EQ(t.f2, -1);
        }
    }
}

TEST(ToneDetector, EverySitSequenceIsNamedAndNearMissesAreNot)
{
    for (const sit::Code& code : sit::Codes) {
        Signal s;
        s.silence(200)
            .tone({{code.firstHigh ? sit::FirstHighHz : sit::FirstLowHz, -20}}, code.firstLong ? sit::LongMs : sit::ShortMs)
            .tone({{code.secondHigh ? sit::SecondHighHz : sit::SecondLowHz, -20}},
                  code.secondLong ? sit::LongMs : sit::ShortMs)
            .tone({{sit::ThirdHz, -20}}, sit::LongMs)
            .silence(300);
        ToneDetector d;
        Recorder r = Detect(d, s);
        EXPECT_EQ(r.sits, QStringList{QString::fromLatin1(code.name)}) << code.name;
        EXPECT_TRUE(r.tones.empty()) << code.name;
    }
    struct Miss {
        const char* name;
        double f1, d1, f2, d2, f3, d3;
    };
    const Miss misses[] = {
        {"first segment at 950 Hz", 950, 274, sit::SecondLowHz, 274, sit::ThirdHz, 380},
        {"second segment at 1400 Hz", sit::FirstLowHz, 274, 1400, 274, sit::ThirdHz, 380},
        {"third segment at 1700 Hz", sit::FirstLowHz, 274, sit::SecondLowHz, 274, 1700, 380},
        {"first segment 327 ms", sit::FirstLowHz, 327, sit::SecondLowHz, 274, sit::ThirdHz, 380},
        {"third segment short", sit::FirstLowHz, 274, sit::SecondLowHz, 274, sit::ThirdHz, 274},
    };
    for (const Miss& m : misses) {
        Signal s;
        s.silence(200).tone({{m.f1, -20}}, m.d1).tone({{m.f2, -20}}, m.d2).tone({{m.f3, -20}}, m.d3).silence(300);
        ToneDetector d;
        Recorder r = Detect(d, s);
        EXPECT_TRUE(r.sits.isEmpty()) << m.name;
        EXPECT_EQ(r.tones.size(), 3u) << m.name; // listed as fixed tones instead
    }
    {
        Signal s; // two segments only
        s.silence(200).tone({{sit::FirstLowHz, -20}}, 274).tone({{sit::SecondLowHz, -20}}, 274).silence(400);
        ToneDetector d;
        Recorder r = Detect(d, s);
        EXPECT_TRUE(r.sits.isEmpty());
        EXPECT_EQ(r.tones.size(), 2u);
    }
}

TEST(ToneDetector, NoiseAndSweepGiveNoDigit)
{
    {
        Signal s;
        s.silence(3000).noise(-10);
        ToneDetector d;
        EXPECT_EQ(Detect(d, s).digits, "");
    }
    {
        // A sweep from 300 to 3000 Hz over 3 s.
        std::vector<std::int16_t> sweep;
        double phase = 0;
        for (int i = 0; i < 24000; ++i) {
            const double f = 300.0 + 2700.0 * i / 24000.0;
            phase += 2.0 * std::numbers::pi * f / 8000.0;
            sweep.push_back(std::int16_t(10000 * std::sin(phase)));
        }
        ToneDetector d;
        Recorder r(d);
        RunDetector(d, sweep);
        EXPECT_EQ(r.digits, "");
    }
}

TEST(ToneDetector, LevelAtAFrequency)
{
    Signal s;
    s.tone({{1004, -20}}, 500);
    ToneDetector d;
    d.begin();
    const auto samples = s.samples();
    d.analyse(samples.data(), int(samples.size()), int(samples.size()));
    EXPECT_NEAR(*d.levelAt(1004), -20, 0.5);
    EXPECT_LT(*d.levelAt(2000), -50);
    EXPECT_EQ(*d.levelAt(-1), NoToneLevelDb);
    EXPECT_FALSE(d.levelAt(4000).has_value());
    EXPECT_FALSE(d.levelAt(std::nan("")).has_value());
}

TEST(ToneDetector, FixedToneOnlyWhenSteadyForAQuarterSecond)
{
    struct Case {
        const char* name;
        Signal signal;
        std::size_t tones;
    };
    auto after = [](Signal s) {
        s.silence(300);
        return s;
    };
    std::vector<Case> cases;
    {
        Signal s;
        s.silence(100).tone({{1004, -10}}, 200);
        cases.push_back({"1004 Hz for 200 ms", after(s), 0});
    }
    {
        Signal s;
        s.silence(100).tone({{1004, -10}}, 260);
        cases.push_back({"1004 Hz for 260 ms", after(s), 1});
    }
    {
        Signal s; // reorder: 250 ms on, 250 ms off
        s.silence(100);
        for (int i = 0; i < 3; ++i)
            s.tone({{480, -24}, {620, -24}}, 250).silence(250);
        cases.push_back({"reorder", after(s), 3});
    }
    {
        Signal s; // the level steps by 6 dB half-way
        s.silence(100).tone({{1004, -10}}, 400).tone({{1004, -16}}, 400);
        cases.push_back({"level step", after(s), 0});
    }
    for (const Case& c : cases) {
        ToneDetector d;
        Recorder r = Detect(d, c.signal);
        EXPECT_EQ(r.tones.size(), c.tones) << c.name;
        EXPECT_EQ(r.digits, "") << c.name;
    }
    {
        // A glide from 1000 to 1030 Hz over 800 ms at a steady level.
        std::vector<std::int16_t> glide(800, 0);
        double phase = 0;
        for (int i = 0; i < 6400; ++i) {
            phase += 2.0 * std::numbers::pi * (1000.0 + 30.0 * i / 6400.0) / 8000.0;
            glide.push_back(std::int16_t(10000 * std::sin(phase)));
        }
        glide.insert(glide.end(), 2400, 0);
        ToneDetector d;
        Recorder r(d);
        RunDetector(d, glide);
        EXPECT_TRUE(r.tones.empty());
    }
    {
        // A vowel-like sound: harmonics of a voice whose pitch glides by 5 %
        // and whose level rises and falls over 600 ms.
        std::vector<std::int16_t> vowel(800, 0);
        double phase = 0;
        for (int i = 0; i < 4800; ++i) {
            const double t = i / 4800.0;
            phase += 2.0 * std::numbers::pi * 120.0 * (1.0 + 0.05 * t) / 8000.0;
            const double envelope = std::sin(std::numbers::pi * t);
            vowel.push_back(std::int16_t(envelope * (8000 * std::sin(4 * phase) + 3000 * std::sin(5 * phase))));
        }
        vowel.insert(vowel.end(), 2400, 0);
        ToneDetector d;
        Recorder r(d);
        RunDetector(d, vowel);
        EXPECT_TRUE(r.tones.empty());
    }
}

// However the audio is cut into blocks (one sample, under a hop, a hop and a
// sample, odd sizes, one block for all), the events are those of 128-ms
// blocks, to the bit: digits, a dial tone, a SIT and speech-like sound.
TEST(ToneDetector, SameEventsWhateverTheBlockSizes)
{
    Signal s;
    s.silence(50);
    for (int k : {0, 5, 10, 15})
        s.tone({low(k / 4, -14), high(k % 4, -11)}, 60).silence(70);
    s.tone({{350, -16}, {440, -16}}, 600).silence(200);
    s.tone({{913.8, -20}}, 274).tone({{1370.6, -20}}, 274).tone({{1776.7, -20}}, 380).silence(300);
    s.tone({{180, -14}, {360, -18}, {540, -20}, {720, -22}}, 800).noise(-40);
    const auto samples = s.samples();
    ToneDetector d;
    const Recorder whole = Detect(d, s);
    ASSERT_EQ(whole.digits.toStdString(), "159D");
    ASSERT_EQ(whole.sits.size(), 1);
    for (int size : {1, 63, 64, 65, 777, 4096, int(samples.size())}) {
        Recorder r(d);
        d.begin();
        for (std::size_t at = 0; at < samples.size(); at += std::size_t(size)) {
            const int n = int(std::min<std::size_t>(std::size_t(size), samples.size() - at));
            d.analyse(samples.data() + at, n, n);
        }
        d.end();
        EXPECT_EQ(r.digits, whole.digits) << size;
        EXPECT_EQ(r.sits, whole.sits) << size;
        EXPECT_EQ(r.pauses, whole.pauses) << size;
        ASSERT_EQ(r.tones.size(), whole.tones.size()) << size;
        for (std::size_t i = 0; i < r.tones.size(); ++i) {
            EXPECT_EQ(r.tones[i].f1, whole.tones[i].f1) << size << " " << i;
            EXPECT_EQ(r.tones[i].f2, whole.tones[i].f2) << size << " " << i;
            EXPECT_EQ(r.tones[i].l1, whole.tones[i].l1) << size << " " << i;
            EXPECT_EQ(r.tones[i].l2, whole.tones[i].l2) << size << " " << i;
        }
    }
}

// The strongest bin of a range is the first of equal peaks, wherever they lie
// against the groups of four that the search runs in; outside a band it is
// the one below the band unless one above is stronger.
TEST(HannSpectrum, StrongestBinIsTheFirstOfEqualPeaks)
{
    std::vector<float> power(40);
    for (int pattern = 0; pattern < 64; ++pattern) {
        for (int k = 0; k < 40; ++k)
            power[k] = float((k * 7 + pattern * 13) % 5 + (k == pattern % 40 ? 3 : 0)) / 2.0f;
        for (int first = 0; first < 40; ++first)
            for (int last = first - 1; last < 40; ++last) {
                int expected = -1;
                for (int k = first; k <= last; ++k)
                    if (expected < 0 || power[k] > power[expected])
                        expected = k;
                ASSERT_EQ(HannSpectrum::strongestBin(power.data(), first, last), expected)
                    << pattern << " " << first << ".." << last;
            }
        for (int centre = 0; centre < 40; ++centre) {
            int expected = -1;
            for (int k = 2; k <= 37; ++k)
                if (std::abs(k - centre) > 3 && (expected < 0 || power[k] > power[expected]))
                    expected = k;
            ASSERT_EQ(HannSpectrum::strongestBinOutside(power.data(), 2, 37, centre, 3), expected)
                << pattern << " " << centre;
        }
    }
}
