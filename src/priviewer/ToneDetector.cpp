#include "priviewer/ToneDetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kv::tone {

namespace {

constexpr int FrameSize = 256;                 // 32 ms Hann window
constexpr int Hop = 64;                        // a frame every 8 ms
constexpr int HistorySize = 16384;             // about 2 s of samples
constexpr int HistoryMask = HistorySize - 1;
constexpr std::size_t KeptFrames = 96;
// Frames that fail inside a run before it ends: an interruption of 10 ms
// (q24::BridgedInterruptionMs) spoils up to three frames of a 32-ms window,
// a pause of 40 ms (q24::MinPauseMs) about seven.
constexpr int BridgeFrames = 3;
// Frames of a run before its start edge is measured (its steady level known).
constexpr int StartEdgeFrames = 6;
// Share of a frame's power that the two DTMF tones, or the one or two peaks
// of a fixed tone, must hold: speech and noise spread theirs.
constexpr double DtmfPurity = 0.8;
constexpr double TonalPurity = 0.8;
// Within one group the second strongest DTMF frequency lies 10 dB below the
// strongest; each second harmonic lies 20 dB below its tone (talk-off).
constexpr double OtherInGroupRatio = 0.316;
constexpr double HarmonicRatio = 0.1;
// Frame-level twist test: the limits with 1 dB for the spread of one frame's
// estimate; the digit as a whole meets the limits exactly.
constexpr double FrameTwistMarginDb = 1.0;
// Band searched around each DTMF frequency (beyond the 3.5 % reject limit).
constexpr double DtmfBand = 0.04;
// The Hann window's response half a bin off centre, the least that a refined
// peak lies at, rounded down: a band's amplitude is at most its strongest
// bin's divided by this.
constexpr double MinHannResponse = 0.848;
// A fixed tone's frames agree when their strongest peak lies within 3 %
// (at least 40 Hz) of one of the tone's frequencies.
constexpr double FixedMatch = 0.03;
constexpr double FixedMatchMinHz = 40.0;
constexpr int FixedBandBins = 3;
// The stability check of a fixed tone: stretches of 64 ms, the first one
// beginning 12 ms after the tone's start edge and the last one ending 12 ms
// before its end edge (so that no stretch holds an edge); a stretch waits
// until the newest frame lies 24 ms past its end.
constexpr int StretchSize = 512;
constexpr int StretchEdgeMargin = 96;
constexpr int StretchLag = 192;

double toAmplitude(double levelDb)
{
    return FullScaleAmplitude * std::pow(10.0, levelDb / 20.0);
}

// The floors as amplitudes, worked out once.
const double FixedToneFloorAmp = toAmplitude(MinFixedToneLevelDb);
const double FrameDtmfFloorAmp = toAmplitude(MinDtmfLevelDb - FrameTwistMarginDb);

double dtmfFrequency(int i)
{
    return i < 4 ? DtmfLowGroup[i] : DtmfHighGroup[i - 4];
}

} // namespace

char DtmfKey(int low, int high)
{
    static const char keys[4][5] = {"123A", "456B", "789C", "*0#D"};
    return keys[low][high];
}

ToneDetector::ToneDetector() : frameSpectrum_(FrameSize), longSpectrum_(1024), midSpectrum_(512), shortSpectrum_(256),
      stretchSpectrum_(StretchSize)
{
    stretch_.assign(StretchSize, 0.0f);
    history_.assign(HistorySize, 0.0f);
    scratch_.assign(1024, 0.0f);
    frames_.resize(KeptFrames);
    const double bw = frameSpectrum_.binWidth();
    for (int i = 0; i < 8; ++i) {
        const double f0 = dtmfFrequency(i);
        bandFirst_[i] = int(std::lround(f0 * (1 - DtmfBand) / bw));
        bandLast_[i] = int(std::lround(f0 * (1 + DtmfBand) / bw));
    }
    begin();
}

void ToneDetector::begin()
{
    std::fill(history_.begin(), history_.end(), 0.0f);
    samplesIn_ = 0;
    validEnd_ = 0;
    frameIndex_ = 0;
    framesWritten_ = 0;
    hopEnergy_ = {};
    hopEnergyNow_ = 0;
    dtmf_ = Run{};
    fixed_ = Run{};
    held_.clear();
    lastToneEnd_.reset();
    lastReport_ = {};
}

void ToneDetector::analyse(const std::int16_t* samples, int count, int validCount)
{
    validEnd_ = samplesIn_ + std::clamp(validCount, 0, count);
    take(samples, std::max(count, 0));
}

void ToneDetector::end()
{
    // Silence after the last sample lets every run close on its own terms.
    take(nullptr, FrameSize + (BridgeFrames + 4) * Hop);
    if (dtmf_.active)
        finishDtmf();
    if (fixed_.active)
        finishFixed();
    flushHeld();
    if (lastToneEnd_ && validEnd_ > *lastToneEnd_) {
        const int pause = int(std::lround(ms(validEnd_ - *lastToneEnd_)));
        if (pause > 0 && listener_)
            listener_->onPause(pause);
    }
    lastToneEnd_.reset();
}

// Samples (silence for none) into the ring, a frame at the end of each hop.
void ToneDetector::take(const std::int16_t* samples, int count)
{
    while (count > 0) {
        // The ring holds whole hops: a hop never wraps.
        const int n = std::min(count, Hop - int(samplesIn_ % Hop));
        float* to = history_.data() + (samplesIn_ & HistoryMask);
        if (samples) {
            std::int64_t energy = 0;
            for (int i = 0; i < n; ++i) {
                to[i] = float(samples[i]);
                energy += std::int32_t(samples[i]) * samples[i];
            }
            hopEnergyNow_ += energy;
            samples += n;
        } else {
            std::fill_n(to, n, 0.0f);
        }
        samplesIn_ += n;
        count -= n;
        if (samplesIn_ % Hop == 0) {
            hopEnergy_[std::size_t(samplesIn_ / Hop) % hopEnergy_.size()] = hopEnergyNow_;
            hopEnergyNow_ = 0;
            analyseFrame();
        }
    }
}

void ToneDetector::analyseFrame()
{
    Frame& f = frames_[std::size_t(framesWritten_ % std::int64_t(KeptFrames))];
    f = Frame{};
    ++framesWritten_;
    f.centre = samplesIn_ - FrameSize / 2;
    // A frame below the fixed-tone floor holds no tone and no digit (whose
    // floor lies higher): its spectrum is not needed. The frame is its last
    // four hops.
    static_assert(FrameSize == 4 * Hop);
    std::int64_t energy = 0;
    for (std::int64_t e : hopEnergy_)
        energy += e;
    const double floorAmp = FixedToneFloorAmp;
    f.quiet = double(energy) / FrameSize < floorAmp * floorAmp / 4.0;
    if (!f.quiet) {
        // The frame's samples out of the ring, in at most two runs; before the
        // first sample there is silence.
        const std::int64_t first = samplesIn_ - FrameSize;
        int filled = 0;
        for (; filled < FrameSize && first + filled < 0; ++filled)
            scratch_[filled] = 0.0f;
        while (filled < FrameSize) {
            const int at = int((first + filled) & HistoryMask);
            const int run = std::min(FrameSize - filled, HistorySize - at);
            std::copy_n(history_.begin() + at, run, scratch_.begin() + filled);
            filled += run;
        }
        frameSpectrum_.compute(scratch_.data());
        std::copy(frameSpectrum_.power().begin(), frameSpectrum_.power().end(), f.power.begin());
        classifyDtmf(f);
        classifyTonal(f);
    }
    const Frame& cur = f;
    updateDtmf(cur);
    updateFixed(cur);
    if (!held_.empty() && !fixed_.active && !dtmf_.active
        && ms(cur.centre - held_.back().end) > sit::MaxGapMs + ms(FrameSize))
        flushHeld();
    ++frameIndex_;
}

void ToneDetector::measureBands(const Frame& f) const
{
    for (int i = 0; i < 8; ++i) {
        const double f0 = dtmfFrequency(i);
        const auto p = HannSpectrum::peakBetween(f.power.data(), FrameSize, bandFirst_[i], bandLast_[i]);
        if (p.amplitude > 0 && std::abs(p.frequency - f0) <= f0 * DtmfBand) {
            f.amp[i] = float(p.amplitude);
            f.freq[i] = float(p.frequency);
        } else {
            f.amp[i] = 0.0f;
            f.freq[i] = float(f0);
        }
    }
    f.bandsKnown = true;
}

void ToneDetector::classifyDtmf(Frame& f)
{
    // Most frames fail at once on the strongest bin of each group: too weak
    // for a digit, or too little of the frame's power. Their bands are
    // measured only if an edge search asks for them.
    float strongest[2] = {0.0f, 0.0f};
    for (int i = 0; i < 8; ++i)
        for (int k = std::max(bandFirst_[i], 1); k <= std::min(bandLast_[i], FrameSize / 2 - 1); ++k)
            strongest[i / 4] = std::max(strongest[i / 4], f.power[k]);
    const double perRootPower = 4.0 / (FrameSize * MinHannResponse);
    const double lowMost = perRootPower * std::sqrt(double(strongest[0]));
    const double highMost = perRootPower * std::sqrt(double(strongest[1]));
    const double weakest = FrameDtmfFloorAmp * (1 - 1e-6);
    if (lowMost < weakest || highMost < weakest
        || (lowMost * lowMost + highMost * highMost) / 2.0 < DtmfPurity * frameSpectrum_.meanPower() * (1 - 1e-6)) {
        f.bandsKnown = false;
        return;
    }
    measureBands(f);
    const double bw = frameSpectrum_.binWidth();
    const int r = int(std::max_element(f.amp.begin(), f.amp.begin() + 4) - f.amp.begin());
    const int c = 4 + int(std::max_element(f.amp.begin() + 4, f.amp.end()) - (f.amp.begin() + 4));
    const double ar = f.amp[r], ac = f.amp[c];
    if (ar <= 0 || ac <= 0)
        return;
    const double lr = LevelDb(ar), lc = LevelDb(ac);
    if (lr < MinDtmfLevelDb - FrameTwistMarginDb || lc < MinDtmfLevelDb - FrameTwistMarginDb)
        return;
    const double twist = lc - lr;
    if (twist > q24::MaxHighAboveLowDb + q24::TwistAllowanceDb + FrameTwistMarginDb
        || -twist > q24::MaxLowAboveHighDb + q24::TwistAllowanceDb + FrameTwistMarginDb)
        return;
    for (int i = 0; i < 8; ++i) {
        if (i == r || i == c)
            continue;
        const double best = i < 4 ? ar : ac;
        if (f.amp[i] > best * OtherInGroupRatio)
            return;
    }
    for (int i : {r, c}) {
        const double h = 2.0 * f.freq[i];
        const auto p = frameSpectrum_.peakBetween(int(std::lround(h * (1 - DtmfBand) / bw)),
                                                  int(std::lround(h * (1 + DtmfBand) / bw)));
        const int other = i == r ? c : r;
        const bool ownPeak = std::abs(p.frequency - h) <= h * DtmfBand
            && std::abs(p.frequency - f.freq[other]) > f.freq[other] * DtmfBand;
        if (ownPeak && p.amplitude > f.amp[i] * HarmonicRatio)
            return;
    }
    const double mean = frameSpectrum_.meanPower();
    if (mean <= 0 || (ar * ar + ac * ac) / 2.0 < DtmfPurity * mean)
        return;
    f.key = r * 4 + (c - 4);
}

void ToneDetector::classifyTonal(Frame& f)
{
    if (f.key >= 0)
        return;
    const double floorAmp = FixedToneFloorAmp;
    if (frameSpectrum_.meanPower() < floorAmp * floorAmp / 2.0)
        return;
    const auto& p = f.power;
    const int last = FrameSize / 2 - 2;
    // The total power in four running sums; summed in order only where this
    // lies too near the purity limit to tell.
    const int lastBin = FrameSize / 2 - 1;
    double parts[4] = {};
    int b = 1;
    for (; b + 3 <= lastBin; b += 4)
        for (int j = 0; j < 4; ++j)
            parts[j] += p[b + j];
    double roughTotal = (parts[0] + parts[1]) + (parts[2] + parts[3]);
    for (; b <= lastBin; ++b)
        roughTotal += p[b];
    if (roughTotal <= 0)
        return;
    const int k1 = HannSpectrum::strongestBin(p.data(), 2, last);
    auto inFirst = [&](int k) { return std::abs(k - k1) <= FixedBandBins; };
    const int k2 = HannSpectrum::strongestBinOutside(p.data(), 2, last, k1, FixedBandBins);
    double e1 = 0, e2 = 0;
    for (int k = std::max(1, k1 - FixedBandBins); k <= std::min(FrameSize / 2 - 1, k1 + FixedBandBins); ++k)
        e1 += p[k];
    if (k2 >= 0)
        for (int k = std::max(1, k2 - FixedBandBins); k <= std::min(FrameSize / 2 - 1, k2 + FixedBandBins); ++k)
            if (!inFirst(k))
                e2 += p[k];
    const double roughShare = (e1 + e2) / roughTotal;
    if (std::abs(roughShare - TonalPurity) <= 1e-9) {
        double total = 0;
        for (int k = 1; k <= lastBin; ++k)
            total += p[k];
        if ((e1 + e2) / total < TonalPurity)
            return;
    } else if (roughShare < TonalPurity) {
        return;
    }
    f.tonal = true;
    f.dominantHz = float(frameSpectrum_.refinedFrequency(k1));
    if (k2 >= 0 && p[k2] >= p[k1] * 0.1)
        f.secondHz = float(frameSpectrum_.refinedFrequency(k2));
}

const ToneDetector::Frame* ToneDetector::frameAt(std::int64_t index) const
{
    // Between frames (once the run of frames has ended) the newest frame
    // answers for the index after its own, and each older one likewise.
    const std::int64_t kept = std::min(framesWritten_, std::int64_t(KeptFrames));
    const std::int64_t firstKept = frameIndex_ + 1 - kept;
    if (index < firstKept || index > frameIndex_)
        return nullptr;
    return &frames_[std::size_t((framesWritten_ - kept + (index - firstKept)) % std::int64_t(KeptFrames))];
}

double ToneDetector::dtmfEnvelope(const Frame& f, const Run& r) const
{
    if (!f.bandsKnown)
        measureBands(f);
    const int lo = r.key / 4, hi = 4 + r.key % 4;
    const double s0 = r.sumAmp[0] / std::max(1, r.count);
    const double s1 = r.sumAmp[1] / std::max(1, r.count);
    if (s0 <= 0 || s1 <= 0)
        return 0;
    return (f.amp[lo] / s0 + f.amp[hi] / s1) / 2.0;
}

// The amplitude of a frame in the bands of a fixed tone's frequencies.
double ToneDetector::fixedBandAmplitude(const Frame& f, const std::vector<double>& refHz) const
{
    const double bw = frameSpectrum_.binWidth();
    double e = 0;
    int lastAdded = -1;
    std::array<int, 2> centres{};
    const int n = int(std::min<std::size_t>(refHz.size(), centres.size()));
    for (int i = 0; i < n; ++i)
        centres[i] = int(std::lround(refHz[i] / bw));
    if (n == 2 && centres[1] < centres[0])
        std::swap(centres[0], centres[1]);
    for (int i = 0; i < n; ++i)
        for (int k = std::max(1, centres[i] - FixedBandBins);
             k <= std::min(FrameSize / 2 - 1, centres[i] + FixedBandBins); ++k)
            if (k > lastAdded) {
                e += f.power[k];
                lastAdded = k;
            }
    return std::sqrt(e);
}

double ToneDetector::fixedEnvelope(const Frame& f, const Run& r) const
{
    const double steady = r.sumAmp[0] / std::max(1, r.count);
    return steady > 0 ? fixedBandAmplitude(f, r.refHz) / steady : 0.0;
}

// The sample where the run's envelope rises through half its steady value:
// a frame's window is then centred on the tone's first sample.
template <class Env>
std::optional<double> ToneDetector::startEdge(const Run& r, Env env) const
{
    for (std::int64_t i = std::min(r.firstFrame + 2, r.lastFrame); i >= r.firstFrame - 16; --i) {
        const Frame* a = frameAt(i);
        const Frame* b = frameAt(i + 1);
        if (!a || !b)
            break;
        const double ea = env(*a), eb = env(*b);
        if (ea < 0.5 && eb >= 0.5)
            return a->centre + Hop * (0.5 - ea) / (eb - ea);
    }
    if (const Frame* f = frameAt(r.firstFrame))
        return f->centre - Hop / 2.0;
    return std::nullopt;
}

template <class Env>
double ToneDetector::endEdge(const Run& r, Env env) const
{
    for (std::int64_t i = std::max(r.lastFrame - 2, r.firstFrame); i <= r.lastFrame + BridgeFrames + 2; ++i) {
        const Frame* a = frameAt(i);
        const Frame* b = frameAt(i + 1);
        if (!a || !b)
            break;
        const double ea = env(*a), eb = env(*b);
        if (ea >= 0.5 && eb < 0.5)
            return a->centre + Hop * (ea - 0.5) / (ea - eb);
    }
    const Frame* f = frameAt(r.lastFrame);
    return f ? f->centre + Hop / 2.0 : double(samplesIn_);
}

void ToneDetector::updateDtmf(const Frame& f)
{
    const std::int64_t t = frameIndex_;
    if (f.key >= 0) {
        if (dtmf_.active && dtmf_.key != f.key)
            finishDtmf();
        if (!dtmf_.active) {
            dtmf_ = Run{};
            dtmf_.active = true;
            dtmf_.key = f.key;
            dtmf_.firstFrame = t;
        }
        const int lo = f.key / 4, hi = 4 + f.key % 4;
        dtmf_.lastFrame = t;
        ++dtmf_.count;
        dtmf_.sumAmp[0] += f.amp[lo];
        dtmf_.sumAmp[1] += f.amp[hi];
        dtmf_.sumFreqW[0] += double(f.amp[lo]) * f.freq[lo];
        dtmf_.sumFreqW[1] += double(f.amp[hi]) * f.freq[hi];
        if (!dtmf_.startSample && dtmf_.count >= StartEdgeFrames)
            dtmf_.startSample = startEdge(dtmf_, [this](const Frame& x) { return dtmfEnvelope(x, dtmf_); });
    } else if (dtmf_.active && t - dtmf_.lastFrame > BridgeFrames) {
        finishDtmf();
    }
}

void ToneDetector::updateFixed(const Frame& f)
{
    const std::int64_t t = frameIndex_;
    auto matches = [&](double hz) {
        for (double ref : fixed_.refHz)
            if (std::abs(hz - ref) <= std::max(ref * FixedMatch, FixedMatchMinHz))
                return true;
        return false;
    };
    // A digit's frames belong to the digit: a fixed tone never spans them.
    if (dtmf_.active || f.key >= 0) {
        fixed_ = Run{};
        return;
    }
    if (f.tonal) {
        if (fixed_.active && !matches(f.dominantHz))
            finishFixed();
        if (!fixed_.active) {
            fixed_ = Run{};
            fixed_.active = true;
            fixed_.firstFrame = t;
            fixed_.refHz = {f.dominantHz};
            if (f.secondHz > 0)
                fixed_.refHz.push_back(f.secondHz);
        }
        fixed_.lastFrame = t;
        ++fixed_.count;
        fixed_.sumAmp[0] += fixedBandAmplitude(f, fixed_.refHz);
        if (!fixed_.startSample && fixed_.count >= StartEdgeFrames) {
            fixed_.startSample = startEdge(fixed_, [this](const Frame& x) { return fixedEnvelope(x, fixed_); });
            fixed_.nextStretch = std::int64_t(std::lround(*fixed_.startSample)) + StretchEdgeMargin;
        }
        checkStretches(fixed_, samplesIn_ - StretchLag);
    } else if (fixed_.active && t - fixed_.lastFrame > BridgeFrames) {
        finishFixed();
    }
}

void ToneDetector::finishDtmf()
{
    Run r = dtmf_;
    dtmf_ = Run{};
    auto env = [this, &r](const Frame& x) { return dtmfEnvelope(x, r); };
    const double start = r.startSample ? *r.startSample : startEdge(r, env).value_or(0.0);
    const double end = endEdge(r, env);
    const double lengthMs = ms(std::int64_t(std::lround(end - start)));
    if (r.count <= 0 || r.sumAmp[0] <= 0 || r.sumAmp[1] <= 0)
        return;
    const int lo = r.key / 4, hi = r.key % 4;
    const double fLow = r.sumFreqW[0] / r.sumAmp[0];
    const double fHigh = r.sumFreqW[1] / r.sumAmp[1];
    const double lLow = LevelDb(r.sumAmp[0] / r.count);
    const double lHigh = LevelDb(r.sumAmp[1] / r.count);
    const double twist = lHigh - lLow;
    const bool accepted = lengthMs >= q24::AcceptDurationMs
        && std::abs(fLow - DtmfLowGroup[lo]) <= DtmfLowGroup[lo] * q24::AcceptFrequencyDeviation
        && std::abs(fHigh - DtmfHighGroup[hi]) <= DtmfHighGroup[hi] * q24::AcceptFrequencyDeviation
        && lLow >= MinDtmfLevelDb && lHigh >= MinDtmfLevelDb
        && twist <= q24::MaxHighAboveLowDb + q24::TwistAllowanceDb
        && -twist <= q24::MaxLowAboveHighDb + q24::TwistAllowanceDb;
    if (!accepted)
        return;
    flushHeld();
    const auto s = std::int64_t(std::lround(start)), e = std::int64_t(std::lround(end));
    report(s, e);
    DetectorStatus status;
    status.key = QChar(DtmfKey(lo, hi));
    status.durationMs = std::max(0, int(std::lround(lengthMs)) - DtmfReportedOffsetMs);
    if (listener_)
        listener_->onStatus(status);
    emitTone(fLow, lLow, fHigh, lHigh);
    lastToneEnd_ = e;
}

void ToneDetector::finishFixed()
{
    Run r = fixed_;
    fixed_ = Run{};
    auto env = [this, &r](const Frame& x) { return fixedEnvelope(x, r); };
    const double start = r.startSample ? *r.startSample : startEdge(r, env).value_or(0.0);
    const double end = endEdge(r, env);
    FixedTone t;
    t.start = std::int64_t(std::lround(start));
    t.end = std::int64_t(std::lround(end));
    if (ms(t.end - t.start) < MinFixedToneMs - FixedToneEdgeAllowanceMs)
        return;
    if (r.nextStretch < 0)
        r.nextStretch = t.start + StretchEdgeMargin;
    const std::int64_t last = t.end - StretchEdgeMargin;
    checkStretches(r, last);
    // The rest of the tone, when it is more than half a stretch, in a stretch
    // that ends with it.
    if (last - r.nextStretch > StretchSize / 2 && last - StretchSize >= t.start)
        checkStretch(r, last - StretchSize);
    if (r.unstable || r.firstStretch.empty())
        return;
    if (!measureFixed(t))
        return;
    handleFixed(t);
}

void ToneDetector::checkStretches(Run& r, std::int64_t upTo)
{
    if (r.nextStretch < 0)
        return;
    while (!r.unstable && r.nextStretch + StretchSize <= upTo) {
        checkStretch(r, r.nextStretch);
        r.nextStretch += StretchSize;
    }
}

// One stretch of a fixed tone against the first: the part of its normalised
// spectrum that it shares with the first one's, and its level.
void ToneDetector::checkStretch(Run& r, std::int64_t first)
{
    if (r.unstable)
        return;
    if (first < 0 || first <= samplesIn_ - HistorySize) {
        r.unstable = true; // no longer held: cannot be shown stable
        return;
    }
    for (int i = 0; i < StretchSize; ++i)
        stretch_[i] = history_[(first + i) & HistoryMask];
    stretchSpectrum_.compute(stretch_.data());
    const auto& p = stretchSpectrum_.power();
    double total = 0;
    for (float v : p)
        total += v;
    if (total <= 0) {
        r.unstable = true;
        return;
    }
    const double levelDb = 10.0 * std::log10(total);
    if (r.firstStretch.empty()) {
        r.firstStretch.resize(p.size());
        for (std::size_t k = 0; k < p.size(); ++k)
            r.firstStretch[k] = float(p[k] / total);
        r.firstStretchDb = levelDb;
        return;
    }
    double shared = 0;
    for (std::size_t k = 0; k < p.size(); ++k)
        shared += std::min(double(r.firstStretch[k]), p[k] / total);
    if (shared < MinFixedToneSpectrumOverlap || std::abs(levelDb - r.firstStretchDb) > MaxFixedToneLevelChangeDb)
        r.unstable = true;
}

// Frequencies and levels from Hann-windowed FFTs of up to four 1024-point
// stretches inside the tone (shorter stretches for a short tone).
bool ToneDetector::measureFixed(FixedTone& t) const
{
    std::int64_t a = t.start + FrameSize / 2;
    const std::int64_t b = t.end - FrameSize / 2;
    a = std::max(a, samplesIn_ - HistorySize + 1);
    const std::int64_t length = b - a;
    if (length < FrameSize)
        return false;
    const int size = length >= 1024 ? 1024 : (length >= 512 ? 512 : 256);
    HannSpectrum& hann = size == 1024 ? longSpectrum_ : (size == 512 ? midSpectrum_ : shortSpectrum_);
    const int windows = int(std::min<std::int64_t>(4, length / size));
    std::vector<float> samples(size);
    double sumF[2]{}, sumA[2]{};
    int peaks = -1, used = 0;
    for (int w = 0; w < windows; ++w) {
        const std::int64_t pos = a + (windows > 1 ? (length - size) * w / (windows - 1) : (length - size) / 2);
        for (int i = 0; i < size; ++i)
            samples[i] = history_[(pos + i) & HistoryMask];
        hann.compute(samples.data());
        const auto& p = hann.power();
        const int last = size / 2 - 2;
        const int k1 = HannSpectrum::strongestBin(p.data(), 2, last);
        const int k2 = HannSpectrum::strongestBinOutside(p.data(), 2, last, k1, 4);
        // A second tone is one within 20 dB of the first (Hann side lobes lie
        // 31 dB down) that is a peak of its own.
        const bool dual = k2 > 0 && p[k2] >= p[k1] * 0.01 && p[k2] >= p[k2 - 1] && p[k2] >= p[k2 + 1];
        auto p1 = hann.refine(k1);
        HannSpectrum::Peak p2;
        if (dual)
            p2 = hann.refine(k2);
        const int n = dual ? 2 : 1;
        if (peaks < 0)
            peaks = n;
        if (n != peaks)
            continue;
        if (dual && p2.frequency < p1.frequency)
            std::swap(p1, p2);
        sumF[0] += p1.frequency;
        sumA[0] += p1.amplitude;
        if (dual) {
            sumF[1] += p2.frequency;
            sumA[1] += p2.amplitude;
        }
        ++used;
    }
    if (used == 0)
        return false;
    t.f1 = sumF[0] / used;
    t.l1 = LevelDb(sumA[0] / used);
    if (peaks == 2) {
        t.f2 = sumF[1] / used;
        t.l2 = LevelDb(sumA[1] / used);
    } else {
        t.f2 = -1;
        t.l2 = NoToneLevelDb;
    }
    return true;
}

bool ToneDetector::sitPart(const FixedTone& t, int part, bool& isLong, bool& isHigh) const
{
    if (t.f2 > 0)
        return false;
    auto near = [](double v, double nominal, double tol) { return std::abs(v - nominal) <= nominal * tol; };
    const double length = ms(t.end - t.start);
    if (part == 3) {
        isLong = true;
        isHigh = false;
        return near(t.f1, sit::ThirdHz, sit::FrequencyTolerance) && near(length, sit::LongMs, sit::DurationTolerance);
    }
    const double low = part == 1 ? sit::FirstLowHz : sit::SecondLowHz;
    const double high = part == 1 ? sit::FirstHighHz : sit::SecondHighHz;
    if (near(t.f1, low, sit::FrequencyTolerance))
        isHigh = false;
    else if (near(t.f1, high, sit::FrequencyTolerance))
        isHigh = true;
    else
        return false;
    if (near(length, sit::ShortMs, sit::DurationTolerance))
        isLong = false;
    else if (near(length, sit::LongMs, sit::DurationTolerance))
        isLong = true;
    else
        return false;
    return true;
}

void ToneDetector::handleFixed(const FixedTone& t)
{
    bool isLong = false, isHigh = false;
    if (!held_.empty()) {
        const int part = int(held_.size()) + 1;
        if (ms(t.start - held_.back().end) <= sit::MaxGapMs && sitPart(t, part, isLong, isHigh)) {
            if (part < 3) {
                held_.push_back(t);
                return;
            }
            bool l1 = false, h1 = false, l2 = false, h2 = false;
            sitPart(held_[0], 1, l1, h1);
            sitPart(held_[1], 2, l2, h2);
            for (const auto& code : sit::Codes) {
                if (code.firstLong == l1 && code.firstHigh == h1 && code.secondLong == l2 && code.secondHigh == h2) {
                    report(held_[0].start, t.end);
                    DetectorStatus status;
                    status.sitName = QString::fromLatin1(code.name);
                    if (listener_)
                        listener_->onStatus(status);
                    lastToneEnd_ = t.end;
                    held_.clear();
                    return;
                }
            }
        }
        flushHeld();
    }
    if (sitPart(t, 1, isLong, isHigh)) {
        held_.push_back(t);
        return;
    }
    report(t.start, t.end);
    emitTone(t.f1, t.l1, t.f2, t.l2);
    lastToneEnd_ = t.end;
}

void ToneDetector::flushHeld()
{
    std::vector<FixedTone> held;
    held.swap(held_);
    for (const FixedTone& t : held) {
        report(t.start, t.end);
        emitTone(t.f1, t.l1, t.f2, t.l2);
        lastToneEnd_ = t.end;
    }
}

void ToneDetector::report(std::int64_t start, std::int64_t end)
{
    (void)end;
    if (lastToneEnd_ && start > *lastToneEnd_ && listener_) {
        const int pause = int(std::lround(ms(start - *lastToneEnd_)));
        if (pause > 0)
            listener_->onPause(pause);
    }
}

void ToneDetector::emitTone(double f1, double l1, double f2, double l2)
{
    lastReport_[0] = {f1, l1};
    lastReport_[1] = {f2, l2};
    if (listener_)
        listener_->onTone(f1, f2);
}

std::optional<double> ToneDetector::levelAt(double frequency)
{
    if (!std::isfinite(frequency) || frequency >= SampleRate / 2)
        return std::nullopt;
    if (frequency <= 0)
        return NoToneLevelDb;
    for (const Reported& r : lastReport_)
        if (r.f > 0 && std::abs(r.f - frequency) < 1e-6)
            return r.level;
    // The latest 1024 samples, Hann-windowed, at that frequency.
    const int n = 1024;
    double re = 0, im = 0;
    const double w = 2.0 * std::numbers::pi * frequency / SampleRate;
    for (int i = 0; i < n; ++i) {
        const std::int64_t at = samplesIn_ - n + i;
        const double x = at < 0 ? 0.0 : history_[at & HistoryMask];
        const double win = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * i / n));
        re += win * x * std::cos(w * i);
        im -= win * x * std::sin(w * i);
    }
    return LevelDb(4.0 * std::sqrt(re * re + im * im) / n);
}

} // namespace kv::tone
