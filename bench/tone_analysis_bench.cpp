// Speed of the tone decoder, offscreen, in a release build:
//
//   tone_analysis_bench [seconds]
//
//   1. the analysis alone: expansion of one side of a 128-ms block and the
//      detector over it, per block and as a multiple of real time (target
//      1,000 times real time per side, at most 128 us a block);
//   2. the whole window: "Tone Decoder and Analysis" shown, Start clicked, the
//      run played through the silent player (no audio output) to its end,
//      with the analysis text and the spectrum kept up to date (target 2,000
//      times real time on either side).
//
// The audio (default one hour) is a mix that exercises every path on the
// network side: DTMF digits, dial tone, a SIT sequence, speech-like harmonic
// bursts, noise and silence; the site side is silent. Mu-law octet pairs.

#include "../tests/priviewer/ToneTestUtil.h"
#include "BenchSupport.h"
#include "priviewer/AuFile.h"
#include "priviewer/G711.h"
#include "priviewer/ToneDetector.h"
#include "priviewer/TonePlayer.h"
#include "priviewer/ui/DTMFDecode.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace kv::tone;
using namespace kv::tone::test;

namespace {

// Counts the events and folds every value they carry (and the levels the
// detector gives for them) into a digest, so that a faster detector can be
// shown to report exactly what the previous one did.
class Counter : public ToneEvents {
public:
    explicit Counter(ToneAnalyzer& detector) : detector_(detector) {}
    void onStatus(const DetectorStatus& s) override
    {
        ++statuses;
        mix('S');
        mix(s.key.unicode());
        mix(s.durationMs);
        for (QChar c : s.sitName)
            mix(c.unicode());
    }
    void onTone(double f1, double f2) override
    {
        ++tones;
        mix('T');
        for (double v : {f1, f2, detector_.levelAt(f1).value_or(1e9), detector_.levelAt(f2).value_or(1e9)})
            mix(v);
    }
    void onPause(int ms) override
    {
        ++pauses;
        mix('P');
        mix(ms);
    }
    template <class T>
    void mix(T v)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes)
            digest = (digest ^ b) * 1099511628211ull;
    }
    int statuses = 0, tones = 0, pauses = 0;
    std::uint64_t digest = 14695981039346656037ull;

private:
    ToneAnalyzer& detector_;
};

// A detector that analyses nothing: what the window costs on its own.
class NoAnalysis : public ToneAnalyzer {
public:
    void setListener(ToneEvents*) override {}
    void begin() override {}
    void analyse(const std::int16_t*, int, int) override {}
    std::optional<double> levelAt(double) override { return 0.0; }
    void end() override {}
};

// Linear to mu-law (G.711), to build the octet pairs.
std::uint8_t muLaw(int sample)
{
    int sign = 0;
    if (sample < 0) {
        sign = 0x80;
        sample = -sample;
    }
    sample = std::min(sample, 32635) + 0x84;
    int exponent = 7;
    for (int mask = 0x4000; !(sample & mask) && exponent > 0; mask >>= 1)
        --exponent;
    const int mantissa = (sample >> (exponent + 3)) & 0x0F;
    return std::uint8_t(~(sign | (exponent << 4) | mantissa));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3600.0;
    // A 20-second scene, repeated.
    Signal scene;
    scene.silence(300);
    for (const char* keys = "18005551234#"; *keys; ++keys) {
        const int k = QString("123A456B789C*0#D").indexOf(QChar(*keys));
        scene.tone({{DtmfLowGroup[k / 4], -12}, {DtmfHighGroup[k % 4], -10}}, 90).silence(90);
    }
    scene.tone({{350, -16}, {440, -16}}, 3000).silence(500);
    scene.tone({{913.8, -20}}, 274).tone({{1370.6, -20}}, 274).tone({{1776.7, -20}}, 380).silence(500);
    scene.tone({{180, -14}, {360, -18}, {540, -20}, {720, -22}, {900, -26}}, 4000).silence(1000);
    scene.noise(-30, 3);
    const auto sceneSamples = scene.samples();

    std::vector<std::uint8_t> pairs;
    const std::size_t total = std::size_t(seconds * 8000);
    pairs.reserve(total * 2);
    for (std::size_t i = 0; i < total; ++i) {
        const std::uint8_t o = muLaw(sceneSamples[i % sceneSamples.size()]);
        pairs.push_back(o);
        pairs.push_back(0xFF);
    }
    const std::size_t blocks = total / AuBlockSamples;

    ToneDetector detector;
    Counter counter(detector);
    detector.setListener(&counter);
    std::vector<std::int16_t> block(AuBlockSamples);
    QElapsedTimer t;
    for (int side = 0; side < 2; ++side) {
        detector.begin();
        t.start();
        for (std::size_t b = 0; b < blocks; ++b) {
            ExpandBlock(QByteArrayView(reinterpret_cast<const char*>(pairs.data()) + b * AuBlockBytes, AuBlockBytes),
                        side, G711Law::MuLaw, block.data());
            detector.analyse(block.data(), AuBlockSamples, AuBlockSamples);
        }
        detector.end();
        const double ns = double(t.nsecsElapsed());
        const double perBlockUs = ns / 1000.0 / double(blocks);
        std::printf("side %d (%s): %zu blocks of 128 ms, %.1f us a block, %.0fx real time\n", side,
                    side == 0 ? "tones" : "silence", blocks, perBlockUs, 128000.0 / perBlockUs);
    }
    std::printf("events: %d statuses, %d tones, %d pauses, digest %016llx\n", counter.statuses, counter.tones,
                counter.pauses, static_cast<unsigned long long>(counter.digest));

    // The whole window on the same audio, as a file.
    QTemporaryDir dir;
    const QString path = dir.filePath("KVA_0001.AU");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(AuTestHeader(24, 1)) != 24
            || f.write(reinterpret_cast<const char*>(pairs.data()), qint64(pairs.size())) != qint64(pairs.size())) {
            std::printf("cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    pairs = {};
    kv::bench::BenchUi ui;
    std::size_t textDigest = 0;
    // One run of the window on a side, with the given detector (its own when
    // none): seconds, and the lines of text it showed.
    auto runWindow = [&](int side, ToneAnalyzer* detector) {
        int option = side;
        SilentBlockPlayer player;
        kv::DTMFDecodeParts parts;
        parts.player = &player;
        parts.detector = detector;
        kv::DTMFDecode window(nullptr, ui, path, option, parts);
        window.show();
        QElapsedTimer w;
        w.start();
        window.butStart->click();
        kv::bench::spinUntil([&] { return window.session().state() == DecodeState::Idle; });
        const double elapsed = w.nsecsElapsed() / 1e9;
        textDigest = qHash(window.txtToneAnalysis->toPlainText());
        return std::make_pair(elapsed, static_cast<long long>(window.txtToneAnalysis->document()->blockCount()));
    };
    for (int side = 0; side < 2; ++side) {
        const auto [s, lines] = runWindow(side, nullptr);
        std::printf("window, side %d (%s): %.0f s of audio in %.2f s, %.0fx real time (target 2,000x), %lld text "
                    "lines (digest %016zx)\n",
                    side, side == 0 ? "tones" : "silence", seconds, s, seconds / s, lines, textDigest);
    }
    NoAnalysis nothing;
    const double us = runWindow(0, &nothing).first * 1e6 / double(blocks);
    std::printf("window alone (no analysis): %.1f us a block\n", us);
    return 0;
}
