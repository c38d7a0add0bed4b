#pragma once
// The telephone tone detector of the tone decoder: DTMF digits with their
// duration, frequencies and levels; fixed single and dual tones; SIT
// sequences; the pauses between tones; the level at a frequency.
//
// It takes linear 16-bit samples at 8000 a second in blocks of any size and
// reports structured events in the order of the audio. Levels are in dB
// relative to a full-scale sine (32767); the tone decoder adds the G.711
// correction to show them against the digital milliwatt.

#include "priviewer/ToneFft.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kv::tone {

// --- DTMF acceptance limits ------------------------------------------------
// ITU-T Q.24 (multifrequency push-button signal reception), Table A-1, the
// North American (AT&T) column. Where Q.24 gives a band between "must
// operate" and "must not operate", the detector decides in the middle of it.
namespace q24 {
// Frequency deviation: operate within 1.5 %, must not operate beyond 3.5 %.
inline constexpr double OperateFrequencyDeviation = 0.015;
inline constexpr double RejectFrequencyDeviation = 0.035;
inline constexpr double AcceptFrequencyDeviation = 0.025;
// Power level per frequency: operate from 0 down to -25 dBm0.
inline constexpr double MinOperateLevelDbm0 = -25.0;
// Level difference between the two frequencies (twist). Lines lose more of
// the high group than of the low group, so the low-group tone may lie up to
// 8 dB above the high-group tone ("standard" twist) and the high-group tone up
// to 4 dB above the low-group tone ("reverse" twist).
inline constexpr double MaxLowAboveHighDb = 8.0;
inline constexpr double MaxHighAboveLowDb = 4.0;
// Q.24 sets no "must not operate" twist; a digit at the limit stays accepted
// through half a dB of measurement spread (the decision lies at 8.5 dB for
// the low group above the high group and at 4.5 dB for the high group above
// the low).
inline constexpr double TwistAllowanceDb = 0.5;
// Signal duration: operate at 40 ms and more, must not operate at 23 ms and less.
inline constexpr double OperateDurationMs = 40.0;
inline constexpr double RejectDurationMs = 23.0;
inline constexpr double AcceptDurationMs = 31.5;
// Signal interruption of 10 ms or less is bridged; a pause of 40 ms or more
// separates two signals.
inline constexpr double BridgedInterruptionMs = 10.0;
inline constexpr double MinPauseMs = 40.0;
} // namespace q24

// ITU-T G.711: the digital milliwatt (0 dBm0) is a sine 3.17 dB (mu-law) or
// 3.14 dB (A-law) below a full-scale sine.
inline constexpr double Dbm0BelowFullScaleDb = 3.16;
inline constexpr double MinDtmfLevelDb = q24::MinOperateLevelDbm0 - Dbm0BelowFullScaleDb;

// ITU-T Q.23: the DTMF frequencies, low group then high group.
inline constexpr std::array<double, 4> DtmfLowGroup{697.0, 770.0, 852.0, 941.0};
inline constexpr std::array<double, 4> DtmfHighGroup{1209.0, 1336.0, 1477.0, 1633.0};
char DtmfKey(int lowIndex, int highIndex);

// --- Special information tones ---------------------------------------------
// The North American SIT (Bell System / Telcordia "Notes on the Networks",
// special information tones): three segments; the first is 913.8 Hz (low) or
// 985.2 Hz (high), the second 1370.6 Hz (low) or 1428.5 Hz (high), the third
// always 1776.7 Hz and long; each of the first two is short (274 ms) or long
// (380 ms). Eight combinations are assigned.
namespace sit {
inline constexpr double FirstLowHz = 913.8;
inline constexpr double FirstHighHz = 985.2;
inline constexpr double SecondLowHz = 1370.6;
inline constexpr double SecondHighHz = 1428.5;
inline constexpr double ThirdHz = 1776.7;
inline constexpr double ShortMs = 274.0;
inline constexpr double LongMs = 380.0;
// Our acceptance windows around the nominal values: +-1.5 % in frequency
// (913.8 and 985.2 Hz lie 7.5 % apart) and +-10 % in duration (short and long
// lie 32 % apart); the gap between segments at most 50 ms (the ITU-T E.180
// envelope allows silent intervals of up to 30 ms).
inline constexpr double FrequencyTolerance = 0.015;
inline constexpr double DurationTolerance = 0.10;
inline constexpr double MaxGapMs = 50.0;

struct Code {
    bool firstLong;
    bool firstHigh;
    bool secondLong;
    bool secondHigh;
    const char* name;
};
// The assigned sequences: durations and frequencies of the first two segments.
inline constexpr std::array<Code, 8> Codes{{
    {false, false, false, false, "IC (Intercept)"},
    {true, true, false, false, "VC (Vacant Code)"},
    {false, false, true, true, "RO' (Reorder, intra-LATA)"},
    {false, true, true, false, "RO'' (Reorder, inter-LATA)"},
    {true, true, true, true, "NC' (No Circuit, intra-LATA)"},
    {true, false, true, false, "NC'' (No Circuit, inter-LATA)"},
    {true, false, false, true, "IO (Ineffective Other)"},
    {false, true, false, true, "Reserved for future use"},
}};
} // namespace sit

// Fixed tones: our own floor and minimum length of a reported tone. Call
// progress tones and SIT segments last 250 ms or more (the shortest, reorder
// and a short SIT segment, 250 and 274 ms less their tolerance); the decision
// lies 10 ms lower for the spread of the measured edges.
inline constexpr double MinFixedToneLevelDb = -40.0;
inline constexpr double MinFixedToneMs = 250.0;
inline constexpr double FixedToneEdgeAllowanceMs = 10.0;
// A fixed tone keeps its spectrum and its level over its whole length: each
// 64-ms stretch of it shares at least this part of its spectrum with the
// first one and lies within this many dB of it. Speech glides in pitch and
// level and never passes.
inline constexpr double MinFixedToneSpectrumOverlap = 0.85;
inline constexpr double MaxFixedToneLevelChangeDb = 3.0;
// The reported on-time of a digit is its length less this, so that the
// decoder's "on-time + 24 ms" shows the length heard.
inline constexpr int DtmfReportedOffsetMs = 24;
// The level given for the frequency -1 (no second tone).
inline constexpr double NoToneLevelDb = -99.0;

struct DetectorStatus {
    QChar key;              // a DTMF key, or null
    int durationMs = 0;     // on-time of that key, 0 when none
    QString sitName;        // a recognised SIT sequence, or empty
};

class ToneEvents {
public:
    virtual ~ToneEvents() = default;
    virtual void onStatus(const DetectorStatus& status) = 0;
    // f2 is -1 when there is no second frequency.
    virtual void onTone(double f1, double f2) = 0;
    virtual void onPause(int milliseconds) = 0;
};

// What the tone decoder asks of a detector.
class ToneAnalyzer {
public:
    virtual ~ToneAnalyzer() = default;
    virtual void setListener(ToneEvents* listener) = 0;
    virtual void begin() = 0;
    // `validCount` of the `count` samples are audio; the rest pads a final block.
    virtual void analyse(const std::int16_t* samples, int count, int validCount) = 0;
    virtual std::optional<double> levelAt(double frequency) = 0;
    virtual void end() = 0;
};

class ToneDetector : public ToneAnalyzer {
public:
    ToneDetector();
    void setListener(ToneEvents* listener) override { listener_ = listener; }
    void begin() override;
    void analyse(const std::int16_t* samples, int count, int validCount) override;
    // The level measured for a frequency of the latest tone report; -99 for
    // -1; other frequencies are measured over the latest 128 ms; nothing for
    // a frequency outside 0..4000 Hz.
    std::optional<double> levelAt(double frequency) override;
    void end() override;

private:
    struct Frame {
        std::int64_t centre = 0;
        int key = -1;                      // valid DTMF key index (low*4+high), or -1
        // The DTMF band peaks: amplitudes and frequencies. A frame that
        // cannot hold a digit has them measured only when asked for.
        mutable bool bandsKnown = true;
        mutable std::array<float, 8> amp{};
        mutable std::array<float, 8> freq{};
        bool tonal = false;
        float dominantHz = 0;
        float secondHz = 0;                // 0 when no clear second peak
        bool quiet = true;                 // below every floor: not analysed
        std::array<float, 129> power{};    // the frame's spectrum
    };
    struct Run {
        bool active = false;
        int key = -1;                      // DTMF runs
        std::vector<double> refHz;         // fixed-tone runs
        std::int64_t firstFrame = 0;
        std::int64_t lastFrame = 0;
        int count = 0;
        double sumAmp[2]{};
        double sumFreqW[2]{};
        std::optional<double> startSample;
        // Fixed-tone runs: the stability check over 64-ms stretches.
        std::vector<float> firstStretch;   // normalised spectrum of the first
        double firstStretchDb = 0;
        std::int64_t nextStretch = -1;     // first sample of the next stretch
        bool unstable = false;
    };
    struct FixedTone {
        std::int64_t start = 0;
        std::int64_t end = 0;
        double f1 = 0, f2 = -1;
        double l1 = 0, l2 = NoToneLevelDb;
    };

    void take(const std::int16_t* samples, int count);
    void analyseFrame();
    void measureBands(const Frame& f) const;
    void classifyDtmf(Frame& f);
    void classifyTonal(Frame& f);
    const Frame* frameAt(std::int64_t index) const;
    double dtmfEnvelope(const Frame& f, const Run& r) const;
    double fixedBandAmplitude(const Frame& f, const std::vector<double>& refHz) const;
    double fixedEnvelope(const Frame& f, const Run& r) const;
    template <class Env>
    std::optional<double> startEdge(const Run& r, Env env) const;
    template <class Env>
    double endEdge(const Run& r, Env env) const;
    void updateDtmf(const Frame& f);
    void updateFixed(const Frame& f);
    void finishDtmf();
    void finishFixed();
    bool measureFixed(FixedTone& t) const;
    void checkStretches(Run& r, std::int64_t upTo);
    void checkStretch(Run& r, std::int64_t first);
    void handleFixed(const FixedTone& t);
    bool sitPart(const FixedTone& t, int part, bool& isLong, bool& isHigh) const;
    void flushHeld();
    void report(std::int64_t start, std::int64_t end);
    void emitTone(double f1, double l1, double f2, double l2);
    double ms(std::int64_t samples) const { return samples * 1000.0 / SampleRate; }

    ToneEvents* listener_ = nullptr;
    HannSpectrum frameSpectrum_;
    // The measuring spectra of a fixed tone, by length: 1024, 512, 256.
    mutable HannSpectrum longSpectrum_;
    mutable HannSpectrum midSpectrum_;
    mutable HannSpectrum shortSpectrum_;
    HannSpectrum stretchSpectrum_;
    std::vector<float> stretch_;
    std::vector<float> history_;          // the latest samples, a ring
    std::int64_t samplesIn_ = 0;          // samples taken since begin
    std::int64_t validEnd_ = 0;           // end of the real audio
    std::int64_t frameIndex_ = 0;
    // The latest frames, a ring: `framesWritten_` frames have been analysed.
    std::vector<Frame> frames_;
    std::int64_t framesWritten_ = 0;
    // Sum of the squared samples of each of the latest hops, a ring: the
    // frame's energy, exact in any order as the samples are whole numbers.
    std::array<std::int64_t, 4> hopEnergy_{};
    std::int64_t hopEnergyNow_ = 0;       // of the hop being filled
    // The bins searched around each DTMF frequency.
    std::array<int, 8> bandFirst_{};
    std::array<int, 8> bandLast_{};
    std::vector<float> scratch_;
    Run dtmf_;
    Run fixed_;
    std::vector<FixedTone> held_;         // segments that may begin a SIT
    std::optional<std::int64_t> lastToneEnd_;
    struct Reported {
        double f = 0;
        double level = 0;
    };
    std::array<Reported, 2> lastReport_{};
};

} // namespace kv::tone
