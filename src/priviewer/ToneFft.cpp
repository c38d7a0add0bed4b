#include "priviewer/ToneFft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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
    split_.resize(half_ + 1);
    for (int k = 0; k <= half_; ++k)
        split_[k] = std::polar(1.0f, float(-2.0 * std::numbers::pi * k / n_));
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
    re_.resize(half_);
    im_.resize(half_);
    power_.assign(half_ + 1, 0.0f);
}

void HannSpectrum::compute(const float* samples)
{
    double sum = 0;
    for (int i = 0; i < half_; ++i) {
        const float a = samples[2 * i] * window_[2 * i];
        const float b = samples[2 * i + 1] * window_[2 * i + 1];
        sum += double(a) * a + double(b) * b;
        re_[reversed_[i]] = a;
        im_[reversed_[i]] = b;
    }
    meanPower_ = sum / windowSquareSum_;
    transform();
}

void HannSpectrum::compute(const std::int16_t* samples)
{
    double sum = 0;
    for (int i = 0; i < half_; ++i) {
        const float a = float(samples[2 * i]) * window_[2 * i];
        const float b = float(samples[2 * i + 1]) * window_[2 * i + 1];
        sum += double(a) * a + double(b) * b;
        re_[reversed_[i]] = a;
        im_[reversed_[i]] = b;
    }
    meanPower_ = sum / windowSquareSum_;
    transform();
}

namespace {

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

void HannSpectrum::transform()
{
    // The even samples as the real part and the odd ones as the imaginary
    // part, transformed at half size, then split into the real spectrum.
    // The products are written out in real arithmetic: std::complex's own
    // carries a test for infinities on every multiplication.
    float* re = re_.data();
    float* im = im_.data();
    // The first two stages, whose butterflies lie one and two apart, unrolled
    // with their twiddles held (the arithmetic stays that of the loop below).
    auto butterfly = [](float wr, float wi, float& ar, float& ai, float& br, float& bi) {
        const float tr = wr * br - wi * bi;
        const float ti = wr * bi + wi * br;
        br = ar - tr;
        bi = ai - ti;
        ar += tr;
        ai += ti;
    };
    int firstLooped = 1;
    if (half_ >= 4) {
        const float w0r = twiddleRe_[0], w0i = twiddleIm_[0];
        const float w1r = twiddleRe_[1], w1i = twiddleIm_[1];
        const float w2r = twiddleRe_[2], w2i = twiddleIm_[2];
        for (int start = 0; start < half_; start += 4) {
            float* r = re + start;
            float* i = im + start;
            butterfly(w0r, w0i, r[0], i[0], r[1], i[1]);
            butterfly(w0r, w0i, r[2], i[2], r[3], i[3]);
            butterfly(w1r, w1i, r[0], i[0], r[2], i[2]);
            butterfly(w2r, w2i, r[1], i[1], r[3], i[3]);
        }
        firstLooped = 4;
    }
    for (int h = firstLooped; h < half_; h <<= 1) {
        const float* wRe = twiddleRe_.data() + (h - 1);
        const float* wIm = twiddleIm_.data() + (h - 1);
        for (int start = 0; start < half_; start += 2 * h)
            butterflies(wRe, wIm, re + start, im + start, re + start + h, im + start + h, h);
    }
    const auto* sp = reinterpret_cast<const float(*)[2]>(split_.data());
    auto split = [&](int k, int zk, int zm) {
        // even = (zk + conj(zm)) / 2, odd = -i (zk - conj(zm)) / 2
        const float er = 0.5f * (re[zk] + re[zm]), ei = 0.5f * (im[zk] - im[zm]);
        const float dr = re[zk] - re[zm], di = im[zk] + im[zm];
        const float orr = 0.5f * di, oi = -0.5f * dr;
        const float xr = er + sp[k][0] * orr - sp[k][1] * oi;
        const float xi = ei + sp[k][0] * oi + sp[k][1] * orr;
        power_[k] = xr * xr + xi * xi;
    };
    split(0, 0, 0);
    for (int k = 1; k < half_; ++k)
        split(k, k, half_ - k);
    split(half_, 0, 0);
}

HannSpectrum::Peak HannSpectrum::peakBetween(int firstBin, int lastBin) const
{
    return peakBetween(power_.data(), n_, firstBin, lastBin);
}

HannSpectrum::Peak HannSpectrum::refine(int k) const
{
    return refine(power_.data(), n_, k);
}

HannSpectrum::Peak HannSpectrum::peakBetween(const float* power, int size, int firstBin, int lastBin)
{
    firstBin = std::max(firstBin, 1);
    lastBin = std::min(lastBin, size / 2 - 1);
    if (firstBin > lastBin)
        return {};
    int best = firstBin;
    for (int k = firstBin + 1; k <= lastBin; ++k)
        if (power[k] > power[best])
            best = k;
    return refine(power, size, best);
}

HannSpectrum::Peak HannSpectrum::refine(const float* power, int size, int k)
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
    // Hann response at `delta` bins from the centre, relative to the centre.
    double response = 1.0;
    if (std::abs(delta) > 1e-9) {
        const double x = std::numbers::pi * delta;
        response = (std::sin(x) / x) / (1.0 - delta * delta);
    }
    Peak p;
    p.frequency = (k + delta) * binWidth;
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
