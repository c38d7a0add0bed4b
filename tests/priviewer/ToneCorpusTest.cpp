// The detector against independent tools: DTMF corpora synthesised with sox
// (all 16 keys, both laws, both sides of two-channel files, tones and pauses
// of 50 to 200 ms, -5 to -25 dBFS, twist of +-4 dB, noise 20 dB below the
// weakest digit) give the generator's digits, and multimon-ng agrees; noise, a
// sweep and synthesised speech give no digit; fixed tones meet sox's stats.
#include "ToneTestUtil.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv::tone;
using namespace kv::tone::test;

namespace {

// One side of a corpus: keys with their on-time, pause, level of the pair and
// twist (high group minus low group).
QString BuildSide(Sox& sox, const QString& keys, int seed)
{
    QStringList parts{sox.silence(120)};
    for (int i = 0; i < keys.size(); ++i) {
        const int k = QString("123A456B789C*0#D").indexOf(keys[i]);
        const double on = 50 + ((i * 37 + seed * 11) % 151);         // 50..200 ms
        const double off = 50 + ((i * 53 + seed * 29) % 151);        // 50..200 ms
        // The weaker tone from -9 to -25 dBFS, the other up to 4 dB above it:
        // every tone between -5 and -25 dBFS, and the pair never clips.
        const double weaker = -9 - ((i * 7 + seed * 3) % 17);
        const double twist = double((i + seed) % 3 - 1) * 4.0;       // high minus low: -4, 0, +4
        const double lowGain = twist >= 0 ? weaker : weaker - twist;
        const double highGain = twist >= 0 ? weaker + twist : weaker;
        parts << sox.mix({sox.sine(DtmfLowGroup[k / 4], on, lowGain), sox.sine(DtmfHighGroup[k % 4], on, highGain)})
              << sox.silence(off);
    }
    const QString clean = sox.concat(parts);
    // White noise 20 dB below the weakest tone (-25 dBFS): about -46 dB.
    return sox.mix({clean, sox.noise(sox.lengthSeconds(clean), -36)});
}

QString MultimonDigits(const QString& au, int channel)
{
    QProcess soxProc, mm;
    soxProc.setStandardOutputProcess(&mm);
    soxProc.start("sox", {au, "-t", "raw", "-r", "22050", "-e", "signed-integer", "-b", "16", "-c", "1", "-", "remix",
                          QString::number(channel)});
    mm.start("multimon-ng", {"-q", "-t", "raw", "-a", "DTMF", "-"});
    soxProc.waitForFinished(60000);
    mm.waitForFinished(60000);
    QString digits;
    static const QRegularExpression line("DTMF: (\\S)");
    auto it = line.globalMatch(QString::fromLatin1(mm.readAllStandardOutput()));
    while (it.hasNext())
        digits += it.next().captured(1);
    return digits;
}

QString DetectedDigits(const QString& au, int channel)
{
    ToneDetector d;
    Recorder r(d);
    RunDetector(d, ReadWithSox(au, channel));
    return r.digits;
}

} // namespace

TEST(ToneCorpus, DtmfDigitsEqualTheGeneratorsAndMultimonNgs)
{
    if (!HaveTool("sox") || !HaveTool("multimon-ng"))
        GTEST_SKIP() << "sox or multimon-ng is not installed";
    QTemporaryDir dir;
    Sox sox(dir);
    const QString network = "123A456B789C*0#D";
    const QString site = "D#0*C987B654A321";
    const QString netFile = BuildSide(sox, network + network, 1);
    const QString siteFile = BuildSide(sox, site + site, 2);
    ASSERT_TRUE(sox.failures.isEmpty()) << sox.failures.join("\n").toStdString();
    for (const char* encoding : {"mu-law", "a-law"}) {
        const QString au = dir.filePath(QString("corpus-%1.au").arg(encoding));
        sox.run({"-M", netFile, siteFile, "-e", encoding, au});
        ASSERT_TRUE(sox.failures.isEmpty()) << sox.failures.join("\n").toStdString();
        EXPECT_EQ(DetectedDigits(au, 1), network + network) << encoding;
        EXPECT_EQ(DetectedDigits(au, 2), site + site) << encoding;
        EXPECT_EQ(MultimonDigits(au, 1), network + network) << encoding;
        EXPECT_EQ(MultimonDigits(au, 2), site + site) << encoding;
    }
}

TEST(ToneCorpus, TalkOffNoiseSweepAndSpeechGiveNoDigit)
{
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    QTemporaryDir dir;
    Sox sox(dir);
    QStringList sources;
    sources << sox.noise(5, -3);
    {
        const QString sweep = sox.file();
        sox.run({"-n", "-r", "8000", "-c", "1", "-b", "16", sweep, "synth", "6", "sine", "300-3000", "gain", "-6"});
        sources << sweep;
    }
    if (HaveTool("espeak-ng")) {
        const QString speech = dir.filePath("speech.wav");
        QString error;
        RunTool("espeak-ng", {"-w", speech, "-s", "150",
                              "Please hold the line. Your call is important to us. Press one for sales, two for "
                              "support, or stay on the line for the operator. Thank you for calling, goodbye."},
                &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const QString narrow = sox.file();
        sox.run({speech, "-r", "8000", "-c", "1", "-b", "16", narrow, "sinc", "300-3400", "norm", "-3"});
        sources << narrow;
    }
    ASSERT_TRUE(sox.failures.isEmpty()) << sox.failures.join("\n").toStdString();
    for (const QString& s : sources) {
        ToneDetector d;
        Recorder r(d);
        RunDetector(d, ReadWithSox(s, 1));
        EXPECT_EQ(r.digits, "") << QFileInfo(s).fileName().toStdString();
    }
}

TEST(ToneCorpus, FixedTonesAgreeWithSoxStats)
{
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    QTemporaryDir dir;
    Sox sox(dir);
    struct Case {
        std::vector<double> hz;
        double gainDb; // of each tone
    };
    const Case cases[] = {{{350, 440}, -16}, {{440, 480}, -19}, {{480, 620}, -24}, {{1004}, -10}, {{2600}, -20}};
    for (const Case& c : cases) {
        QStringList tones;
        for (double hz : c.hz)
            tones << sox.sine(hz, 1500, c.gainDb);
        const QString tone = tones.size() == 1 ? tones[0] : sox.mix(tones);
        const QString au = dir.filePath("fixed.au");
        sox.run({sox.concat({sox.silence(200), tone, sox.silence(300)}), "-e", "mu-law", au});
        ASSERT_TRUE(sox.failures.isEmpty()) << sox.failures.join("\n").toStdString();
        // sox's RMS level of the tone alone, against a full-scale square wave:
        // each of n equal sines lies 3.01 dB + 10 log n below... above it.
        QString error;
        QProcess stats;
        stats.start("sox", {tone, "-n", "stats"});
        stats.waitForFinished(30000);
        const QString text = QString::fromLatin1(stats.readAllStandardError());
        static const QRegularExpression rms("RMS lev dB\\s+(-?[0-9.]+)");
        const auto m = rms.match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        const double perTone = m.captured(1).toDouble() + 3.0103 - 10.0 * std::log10(double(c.hz.size()));

        ToneDetector d;
        Recorder r(d);
        RunDetector(d, ReadWithSox(au, 1));
        ASSERT_EQ(r.tones.size(), 1u) << c.hz[0];
        const DetectedTone& t = r.tones[0];
        EXPECT_NEAR(t.f1, c.hz[0], 1.0);
        EXPECT_NEAR(t.l1, c.gainDb, 1.0);
        EXPECT_NEAR(t.l1, perTone, 1.0);
        if (c.hz.size() == 2) {
            EXPECT_NEAR(t.f2, c.hz[1], 1.0);
            EXPECT_NEAR(t.l2, c.gainDb, 1.0);
            EXPECT_NEAR(t.l2, perTone, 1.0);
        } else {
            EXPECT_EQ(t.f2, -1);
        }
    }
}
