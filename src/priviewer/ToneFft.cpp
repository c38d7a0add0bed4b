#include "priviewer/ToneFft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

// On x86-64 the transform is built twice, for AVX2 and for the baseline, and
// the loader picks the one the processor runs: the same operations in wider
// lanes (no fused multiply-add), so the same results.
// Not under the thread sanitizer: the loader runs the choice before the
// sanitizer has started, and it crashes there.
#if defined(__x86_64__) && defined(__has_attribute) && !defined(__SANITIZE_THREAD__)
#if __has_attribute(target_clones)
#define WIDER_LANES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef WIDER_LANES
#define WIDER_LANES
#endif

namespace kv::tone {

HannSpectrum::HannSpectrum(int size) : n_(size), half_(size / 2)
{
    window_.resize(n_);
    for (int i = 0; i < n_; ++i) {
        window_[i] = float(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * i / n_)));
        windowSquareSum_ += double(window_[i]) * window_[i];
    }
    std::vector<std::complex<float>> twiddle(std::size_t(std::max(1, half_ / 2)));
    for (int i = 0; i < half_ / 2; ++i)
        twiddle[i] = std::polar(1.0f, float(-2.0 * std::numbers::pi * i / half_));
    for (int h = 1; h < half_; h <<= 1)
        for (int j = 0; j < h; ++j) {
            const std::complex<float> w = twiddle[std::size_t(j * (half_ / (2 * h)))];
            twiddleRe_.push_back(w.real());
            twiddleIm_.push_back(w.imag());
        }
    for (int k = 0; k <= half_; ++k) {
        const std::complex<float> w = std::polar(1.0f, float(-2.0 * std::numbers::pi * k / n_));
        splitRe_.push_back(w.real());
        splitIm_.push_back(w.imag());
    }
    int bits = 0;
    while ((1 << bits) < half_)
        ++bits;
    reversed_.resize(half_);
    for (int i = 0; i < half_; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (1 << b))
                r |= 1 << (bits - 1 - b);
        reversed_[i] = r;
    }
    even_.resize(half_);
    odd_.resize(half_);
    re_.resize(half_);
    im_.resize(half_);
    power_.assign(half_ + 1, 0.0f);
}

void HannSpectrum::compute(const float* samples)
{
    load(samples);
}

void HannSpectrum::compute(const std::int16_t* samples)
{
    load(samples);
}

template <class Sample>
void HannSpectrum::load(const Sample* samples)
{
    double sum = 0;
    for (int i = 0; i < half_; ++i) {
        const float a = float(samples[2 * i]) * window_[2 * i];
        const float b = float(samples[2 * i + 1]) * window_[2 * i + 1];
        sum += double(a) * a + double(b) * b;
        even_[i] = a;
        odd_[i] = b;
    }
    meanPower_ = sum / windowSquareSum_;
    transform();
}

namespace {

// Four lanes of the same arithmetic: each lane's result is that of the scalar
// code on its own values.
using Lanes = float __attribute__((vector_size(16)));

Lanes loadLanes(const float* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void storeLanes(float* p, Lanes v)
{
    std::memcpy(p, &v, sizeof v);
}

// One butterfly: a + w b and a - w b, in real arithmetic (std::complex's own
// carries a test for infinities on every multiplication).
template <class T>
void butterfly(float wr, float wi, T& ar, T& ai, T& br, T& bi)
{
    const T tr = wr * br - wi * bi;
    const T ti = wr * bi + wi * br;
    br = ar - tr;
    bi = ai - ti;
    ar += tr;
    ai += ti;
}

// One group of butterflies h apart; the halves never overlap, which lets the
// compiler run them side by side.
void butterflies(const float* __restrict wRe, const float* __restrict wIm, float* __restrict aRe,
                 float* __restrict aIm, float* __restrict bRe, float* __restrict bIm, int h)
{
    for (int j = 0; j < h; ++j) {
        const float tr = wRe[j] * bRe[j] - wIm[j] * bIm[j];
        const float ti = wRe[j] * bIm[j] + wIm[j] * bRe[j];
        bRe[j] = aRe[j] - tr;
        bIm[j] = aIm[j] - ti;
        aRe[j] += tr;
        aIm[j] += ti;
    }
}

} // namespace

WIDER_LANES void HannSpectrum::transform()
{
    // The even samples as the real part and the odd ones as the imaginary
    // part, transformed at half size, then split into the real spectrum.
    float* re = re_.data();
    float* im = im_.data();
    int firstLooped = 1;
    if (half_ >= 4) {
        // The first two stages (butterflies one and two apart) in one pass,
        // straight from the samples in order: the group of four at
        // bit-reversed place p holds the samples q, q + half/2, q + half/4
        // and q + 3 half/4, where p is q reversed.
        const float w0r = twiddleRe_[0], w0i = twiddleIm_[0];
        const float w1r = twiddleRe_[1], w1i = twiddleIm_[1];
        const float w2r = twiddleRe_[2], w2i = twiddleIm_[2];
        const int quarter = half_ / 4;
        const float* er = even_.data();
        const float* oi = odd_.data();
        auto group = [&](auto load, auto store, int q) {
            auto r0 = load(er + q), i0 = load(oi + q);
            auto r1 = load(er + q + 2 * quarter), i1 = load(oi + q + 2 * quarter);
            auto r2 = load(er + q + quarter), i2 = load(oi + q + quarter);
            auto r3 = load(er + q + 3 * quarter), i3 = load(oi + q + 3 * quarter);
            butterfly(w0r, w0i, r0, i0, r1, i1);
            butterfly(w0r, w0i, r2, i2, r3, i3);
            butterfly(w1r, w1i, r0, i0, r2, i2);
            butterfly(w2r, w2i, r1, i1, r3, i3);
            store(q, r0, i0, r1, i1, r2, i2, r3, i3);
        };
        int q = 0;
        for (; q + 4 <= quarter; q += 4)
            group(loadLanes,
                  [&](int at, Lanes r0, Lanes i0, Lanes r1, Lanes i1, Lanes r2, Lanes i2, Lanes r3, Lanes i3) {
                      for (int l = 0; l < 4; ++l) {
                          const int p = reversed_[at + l];
                          re[p] = r0[l], im[p] = i0[l];
                          re[p + 1] = r1[l], im[p + 1] = i1[l];
                          re[p + 2] = r2[l], im[p + 2] = i2[l];
                          re[p + 3] = r3[l], im[p + 3] = i3[l];
                      }
                  },
                  q);
        for (; q < quarter; ++q)
            group([](const float* v) { return *v; },
                  [&](int at, float r0, float i0, float r1, float i1, float r2, float i2, float r3, float i3) {
                      const int p = reversed_[at];
                      re[p] = r0, im[p] = i0;
                      re[p + 1] = r1, im[p + 1] = i1;
                      re[p + 2] = r2, im[p + 2] = i2;
                      re[p + 3] = r3, im[p + 3] = i3;
                  },
                  q);
        firstLooped = 4;
    } else {
        for (int i = 0; i < half_; ++i) {
            re[reversed_[i]] = even_[i];
            im[reversed_[i]] = odd_[i];
        }
    }
    for (int h = firstLooped; h < half_; h <<= 1) {
        const float* wRe = twiddleRe_.data() + (h - 1);
        const float* wIm = twiddleIm_.data() + (h - 1);
        for (int start = 0; start < half_; start += 2 * h)
            butterflies(wRe, wIm, re + start, im + start, re + start + h, im + start + h, h);
    }
    // even = (zk + conj(zm)) / 2, odd = -i (zk - conj(zm)) / 2, with zm the
    // mirror of zk; bin k = even + e^(-2 pi i k / n) odd.
    const float* sr = splitRe_.data();
    const float* si = splitIm_.data();
    float* power = power_.data();
    auto split = [&](auto rk, auto ik, auto rm, auto imm, int k, auto& out) {
        const auto er = 0.5f * (rk + rm), ei = 0.5f * (ik - imm);
        const auto dr = rk - rm, di = ik + imm;
        const auto orr = 0.5f * di, oi = -0.5f * dr;
        const auto xr = er + out.wr(sr, k) * orr - out.wi(si, k) * oi;
        const auto xi = ei + out.wr(sr, k) * oi + out.wi(si, k) * orr;
        out.put(power, k, xr * xr + xi * xi);
    };
    struct One {
        float wr(const float* w, int k) const { return w[k]; }
        float wi(const float* w, int k) const { return w[k]; }
        void put(float* p, int k, float v) const { p[k] = v; }
    } one;
    struct Four {
        Lanes wr(const float* w, int k) const { return loadLanes(w + k); }
        Lanes wi(const float* w, int k) const { return loadLanes(w + k); }
        void put(float* p, int k, Lanes v) const { storeLanes(p + k, v); }
    } four;
    auto mirrored = [](const float* p) {
        // p[0], p[-1], p[-2], p[-3]
        const Lanes v = loadLanes(p - 3);
        return Lanes{v[3], v[2], v[1], v[0]};
    };
    split(re[0], im[0], re[0], im[0], 0, one);
    int k = 1;
    for (; k + 4 <= half_; k += 4)
        split(loadLanes(re + k), loadLanes(im + k), mirrored(re + half_ - k), mirrored(im + half_ - k), k, four);
    for (; k < half_; ++k)
        split(re[k], im[k], re[half_ - k], im[half_ - k], k, one);
    split(re[0], im[0], re[0], im[0], half_, one);
}

HannSpectrum::Peak HannSpectrum::peakBetween(int firstBin, int lastBin) const
{
    return peakBetween(power_.data(), n_, firstBin, lastBin);
}

HannSpectrum::Peak HannSpectrum::refine(int k) const
{
    return refine(power_.data(), n_, k);
}

double HannSpectrum::refinedFrequency(int k) const
{
    return refine(power_.data(), n_, k, false).frequency;
}

HannSpectrum::Peak HannSpectrum::peakBetween(const float* power, int size, int firstBin, int lastBin)
{
    firstBin = std::max(firstBin, 1);
    lastBin = std::min(lastBin, size / 2 - 1);
    if (firstBin > lastBin)
        return {};
    return refine(power, size, strongestBin(power, firstBin, lastBin));
}

int HannSpectrum::strongestBin(const float* power, int firstBin, int lastBin)
{
    if (firstBin > lastBin)
        return -1;
    // The greatest power four lanes at a time (a power is never NaN), then
    // the first bin that holds it.
    float most = power[firstBin];
    int k = firstBin;
    if (lastBin - firstBin >= 8) {
        Lanes lanes = loadLanes(power + k);
        for (k += 4; k + 4 <= lastBin + 1; k += 4) {
            const Lanes v = loadLanes(power + k);
            lanes = v > lanes ? v : lanes;
        }
        most = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    }
    for (; k <= lastBin; ++k)
        most = std::max(most, power[k]);
    int best = firstBin;
    while (power[best] != most)
        ++best;
    return best;
}

int HannSpectrum::strongestBinOutside(const float* power, int firstBin, int lastBin, int centre, int halfWidth)
{
    const int below = strongestBin(power, firstBin, std::min(lastBin, centre - halfWidth - 1));
    const int above = strongestBin(power, std::max(firstBin, centre + halfWidth + 1), lastBin);
    return above >= 0 && (below < 0 || power[above] > power[below]) ? above : below;
}

HannSpectrum::Peak HannSpectrum::refine(const float* power, int size, int k, bool withAmplitude)
{
    k = std::clamp(k, 1, size / 2 - 1);
    const double binWidth = SampleRate / size;
    const double g = std::sqrt(double(power[k]));
    if (g <= 0)
        return {k * binWidth, 0.0};
    const double left = std::sqrt(double(power[k - 1]));
    const double right = std::sqrt(double(power[k + 1]));
    double delta;
    if (right >= left)
        delta = (2.0 * right - g) / (g + right);
    else
        delta = -(2.0 * left - g) / (g + left);
    delta = std::clamp(delta, -0.5, 0.5);
    Peak p;
    p.frequency = (k + delta) * binWidth;
    if (!withAmplitude)
        return p;
    // Hann response at `delta` bins from the centre, relative to the centre.
    double response = 1.0;
    if (std::abs(delta) > 1e-9) {
        const double x = std::numbers::pi * delta;
        response = (std::sin(x) / x) / (1.0 - delta * delta);
    }
    p.amplitude = 4.0 * g / (size * response);
    return p;
}

double LevelDb(double amplitude)
{
    if (amplitude <= 0)
        return -120.0;
    return 20.0 * std::log10(amplitude / FullScaleAmplitude);
}

} // namespace kv::tone
