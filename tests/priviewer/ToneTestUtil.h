#pragma once
// Helpers of the tone decoder tests: signals made in the test (sines at given
// levels, silences, noise) and a recorder of the detector's events. The
// outside tools (sox, multimon-ng) are in SoxTools.h.

#include "priviewer/AuFile.h"
#include "priviewer/ToneDetector.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace kv::tone::test {

// An .au header: the data offset and the encoding code as given, 8000 Hz, two
// channels; padded with zeros up to a data offset of at most 1024.
inline QByteArray AuTestHeader(quint32 offset, int encoding)
{
    QByteArray h(int(std::clamp<quint32>(offset, 24, 1024)), '\0');
    h.replace(0, 4, ".snd");
    h[4] = char(offset >> 24);
    h[5] = char(offset >> 16);
    h[6] = char(offset >> 8);
    h[7] = char(offset);
    h[15] = char(encoding);
    h[18] = char(0x1F);
    h[19] = char(0x40);
    h[23] = 2;
    return h;
}

struct Component {
    double hz;
    double levelDb; // relative to a full-scale sine
};

class Signal {
public:
    Signal& tone(std::initializer_list<Component> parts, double ms)
    {
        const int n = int(std::lround(ms * 8.0));
        for (int i = 0; i < n; ++i) {
            double v = 0;
            for (const Component& c : parts)
                v += 32767.0 * std::pow(10.0, c.levelDb / 20.0)
                    * std::sin(2.0 * std::numbers::pi * c.hz * double(t_ + i) / 8000.0);
            data_.push_back(v);
        }
        t_ += n;
        return *this;
    }
    Signal& silence(double ms)
    {
        const int n = int(std::lround(ms * 8.0));
        data_.insert(data_.end(), n, 0.0);
        t_ += n;
        return *this;
    }
    // White noise over the whole signal at the given level (dB against a full-scale sine's power).
    Signal& noise(double levelDb, unsigned seed = 7)
    {
        std::mt19937 gen(seed);
        std::normal_distribution<double> dist(0.0, 32767.0 * std::pow(10.0, levelDb / 20.0) / std::sqrt(2.0));
        for (double& v : data_)
            v += dist(gen);
        return *this;
    }
    std::vector<std::int16_t> samples() const
    {
        std::vector<std::int16_t> out;
        out.reserve(data_.size());
        for (double v : data_)
            out.push_back(std::int16_t(std::clamp(std::lround(v), -32768L, 32767L)));
        return out;
    }

private:
    std::vector<double> data_;
    long t_ = 0;
};

struct DetectedTone {
    QString key;      // DTMF key, or empty for a fixed tone
    int durationMs = 0;
    double f1 = 0, f2 = -1, l1 = 0, l2 = 0;
};

class Recorder : public ToneEvents {
public:
    explicit Recorder(ToneDetector& d) : detector_(d) { d.setListener(this); }
    void onStatus(const DetectorStatus& s) override
    {
        if (!s.key.isNull()) {
            pendingKey_ = QString(s.key);
            pendingDuration_ = s.durationMs;
        }
        if (!s.sitName.isEmpty())
            sits.push_back(s.sitName);
    }
    void onTone(double f1, double f2) override
    {
        DetectedTone t;
        t.key = pendingKey_;
        t.durationMs = pendingDuration_;
        t.f1 = f1;
        t.f2 = f2;
        t.l1 = detector_.levelAt(f1).value_or(-200);
        t.l2 = detector_.levelAt(f2).value_or(-200);
        pendingKey_.clear();
        tones.push_back(t);
        if (!t.key.isEmpty())
            digits += t.key;
    }
    void onPause(int ms) override { pauses.push_back(ms); }

    QString digits;
    std::vector<DetectedTone> tones;
    std::vector<int> pauses;
    QStringList sits;

private:
    ToneDetector& detector_;
    QString pendingKey_;
    int pendingDuration_ = 0;
};

// Runs the detector over the samples in 1024-sample blocks, the last padded.
inline void RunDetector(ToneDetector& d, const std::vector<std::int16_t>& samples)
{
    d.begin();
    std::vector<std::int16_t> block(AuBlockSamples);
    for (std::size_t at = 0; at < samples.size(); at += AuBlockSamples) {
        const std::size_t n = std::min<std::size_t>(AuBlockSamples, samples.size() - at);
        std::fill(block.begin(), block.end(), 0);
        std::copy(samples.begin() + at, samples.begin() + at + n, block.begin());
        d.analyse(block.data(), AuBlockSamples, int(n));
    }
    d.end();
}

} // namespace kv::tone::test
