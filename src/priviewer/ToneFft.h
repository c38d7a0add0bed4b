#pragma once
// Spectra of short stretches of audio: a radix-2 FFT over Hann-windowed real
// samples (n real samples as an n/2-point complex transform), and the interpolation of a spectral peak to its frequency and
// amplitude. Shared by the tone detector and the spectrum view.

#include <cstdint>
#include <vector>

namespace kv::tone {

constexpr double SampleRate = 8000.0;
// Full-scale sine amplitude; levels are in dB relative to it (a sine of
// amplitude 32767 is 0 dB).
constexpr double FullScaleAmplitude = 32767.0;

class HannSpectrum {
public:
    explicit HannSpectrum(int size); // a power of two
    int size() const { return n_; }
    double binWidth() const { return SampleRate / n_; }
    // Windows `size` samples and fills the power of bins 0..size/2.
    void compute(const float* samples);
    void compute(const std::int16_t* samples);
    const std::vector<float>& power() const { return power_; }
    // Mean power of the windowed samples (Hann-weighted), in squared sample units.
    double meanPower() const { return meanPower_; }

    struct Peak {
        double frequency = 0;
        double amplitude = 0; // sine amplitude in sample units
    };
    // The largest bin in [firstBin, lastBin] refined with its larger neighbour
    // (the two-bin estimate of the Hann window).
    Peak peakBetween(int firstBin, int lastBin) const;
    // The same refinement around a given bin.
    Peak refine(int bin) const;
    // Its frequency alone.
    double refinedFrequency(int bin) const;
    // The first of the strongest bins in [firstBin, lastBin] of a power
    // spectrum; -1 when the range is empty.
    static int strongestBin(const float* power, int firstBin, int lastBin);
    // The same among the bins more than `halfWidth` away from `centre`.
    static int strongestBinOutside(const float* power, int firstBin, int lastBin, int centre, int halfWidth);
    // Both on a kept copy of the power of a spectrum of `size` samples.
    static Peak peakBetween(const float* power, int size, int firstBin, int lastBin);
    static Peak refine(const float* power, int size, int bin, bool withAmplitude = true);

private:
    template <class Sample>
    void load(const Sample* samples);
    void transform();
    int n_;
    int half_;
    std::vector<float> window_;
    // The half-size transform's twiddles, stage by stage (a stage of
    // butterflies h apart uses h of them, from offset h - 1), so each
    // stage reads them in order.
    std::vector<float> twiddleRe_, twiddleIm_;
    std::vector<float> splitRe_, splitIm_;       // e^(-2 pi i k / n), k = 0..n/2
    std::vector<int> reversed_;
    std::vector<float> even_, odd_;              // the windowed samples, in order
    std::vector<float> re_, im_;                 // the half-size data
    std::vector<float> power_;
    double windowSquareSum_ = 0;
    double meanPower_ = 0;
};

double LevelDb(double amplitude);

} // namespace kv::tone
