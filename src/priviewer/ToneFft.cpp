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
    twiddle_.resize(half_ / 2);
    for (int i = 0; i < half_ / 2; ++i)
        twiddle_[i] = std::polar(1.0f, float(-2.0 * std::numbers::pi * i / half_));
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
    data_.resize(half_);
    power_.assign(half_ + 1, 0.0f);
}

void HannSpectrum::compute(const float* samples)
{
    double sum = 0;
    for (int i = 0; i < half_; ++i) {
        const float a = samples[2 * i] * window_[2 * i];
        const float b = samples[2 * i + 1] * window_[2 * i + 1];
        sum += double(a) * a + double(b) * b;
        data_[reversed_[i]] = {a, b};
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
        data_[reversed_[i]] = {a, b};
    }
    meanPower_ = sum / windowSquareSum_;
    transform();
}

void HannSpectrum::transform()
{
    // The even samples as the real part and the odd ones as the imaginary
    // part, transformed at half size, then split into the real spectrum.
    for (int len = 2; len <= half_; len <<= 1) {
        const int h = len / 2;
        const int step = half_ / len;
        for (int start = 0; start < half_; start += len) {
            for (int j = 0; j < h; ++j) {
                const std::complex<float> t = twiddle_[j * step] * data_[start + j + h];
                const std::complex<float> u = data_[start + j];
                data_[start + j] = u + t;
                data_[start + j + h] = u - t;
            }
        }
    }
    for (int k = 0; k <= half_; ++k) {
        const std::complex<float> zk = data_[k % half_];
        const std::complex<float> zc = std::conj(data_[(half_ - k) % half_]);
        const std::complex<float> even = 0.5f * (zk + zc);
        const std::complex<float> odd = std::complex<float>(0.0f, -0.5f) * (zk - zc);
        power_[k] = std::norm(even + split_[k] * odd);
    }
}

HannSpectrum::Peak HannSpectrum::peakBetween(int firstBin, int lastBin) const
{
    firstBin = std::max(firstBin, 1);
    lastBin = std::min(lastBin, n_ / 2 - 1);
    if (firstBin > lastBin)
        return {};
    int best = firstBin;
    for (int k = firstBin + 1; k <= lastBin; ++k)
        if (power_[k] > power_[best])
            best = k;
    return refine(best);
}

HannSpectrum::Peak HannSpectrum::refine(int k) const
{
    k = std::clamp(k, 1, n_ / 2 - 1);
    const double g = std::sqrt(double(power_[k]));
    if (g <= 0)
        return {k * binWidth(), 0.0};
    const double left = std::sqrt(double(power_[k - 1]));
    const double right = std::sqrt(double(power_[k + 1]));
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
    p.frequency = (k + delta) * binWidth();
    p.amplitude = 4.0 * g / (n_ * response);
    return p;
}

double LevelDb(double amplitude)
{
    if (amplitude <= 0)
        return -120.0;
    return 20.0 * std::log10(amplitude / FullScaleAmplitude);
}

} // namespace kv::tone
