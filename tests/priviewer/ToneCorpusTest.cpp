// The detector against independent tools: DTMF corpora synthesised with sox
// (all 16 keys, both laws, both sides of two-channel files, tones and pauses
// of 50 to 200 ms, -5 to -25 dBFS, twist of +-4 dB, noise 20 dB below the
// weakest digit) give the generator's digits, and multimon-ng agrees; twist
// of either sign is accepted up to its limit and refused beyond it; noise,
// sweeps and synthesised speech (espeak-ng) give no digit and no fixed tone;
// call-progress cadences and a SIT before an announcement give their tones
// only; fixed tones meet sox's stats.
#include "SoxTools.h"
#include "support/OutsideProgram.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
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

// The digits multimon-ng hears on one channel; empty, with the test failed,
// when sox or multimon-ng failed.
QString MultimonDigits(const QString& au, int channel)
{
    kvtest::ProgramOptions raw;
    const kvtest::ProgramRun sox = kvtest::RunProgram(
        "sox", {au, "-t", "raw", "-r", "22050", "-e", "signed-integer", "-b", "16", "-c", "1", "-", "remix",
                QString::number(channel)});
    raw.input = sox.output;
    const kvtest::ProgramRun mm =
        sox.ok() ? kvtest::RunProgram("multimon-ng", {"-q", "-t", "raw", "-a", "DTMF", "-"}, raw) : sox;
    if (!mm.ok()) {
        ADD_FAILURE() << mm.problem();
        return {};
    }
    QString digits;
    static const QRegularExpression line("DTMF: (\\S)");
    auto it = line.globalMatch(QString::fromLatin1(mm.output));
    while (it.hasNext())
        digits += it.next().captured(1);
    return digits;
}

// Synthesised speech, band-limited to the telephone band at 8000 Hz; empty
// (and the test goes on without it) when espeak-ng fails.
QString Speech(Sox& sox, const char* voice, const char* wordsPerMinute, const char* pitch,
               const QString& text = "Thank you for calling. Please listen carefully, as our menu options have "
                                     "changed. For account balances, press one. To speak with a representative, "
                                     "press zero. Please hold while we transfer your call. Goodbye.")
{
    const QString wide = sox.file();
    QString error;
    RunTool("espeak-ng", {"-v", voice, "-s", wordsPerMinute, "-p", pitch, "-w", wide, text}, &error);
    if (!error.isEmpty())
        return {};
    const QString narrow = sox.file();
    sox.run({wide, "-r", "8000", "-c", "1", "-b", "16", narrow, "sinc", "300-3400", "norm", "-3"});
    return narrow;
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
    {
        // A slow sweep: 40 Hz a second.
        const QString sweep = sox.file();
        sox.run({"-n", "-r", "8000", "-c", "1", "-b", "16", sweep, "synth", "20", "sine", "400-1200", "gain", "-10"});
        sources << sweep;
    }
    if (HaveTool("espeak-ng")) {
        // Prompts in several voices, at an ordinary pace and slowly drawn out.
        struct Voice {
            const char* name;
            const char* wordsPerMinute;
            const char* pitch;
        };
        for (const Voice& v : {Voice{"en-us", "150", "50"}, Voice{"en+f3", "80", "70"}, Voice{"en+m3", "110", "20"}}) {
            const QString speech = Speech(sox, v.name, v.wordsPerMinute, v.pitch);
            if (!speech.isEmpty())
                sources << speech;
        }
    }
    ASSERT_TRUE(sox.failures.isEmpty()) << sox.failures.join("\n").toStdString();
    for (const QString& s : sources) {
        ToneDetector d;
        Recorder r(d);
        RunDetector(d, ReadWithSox(s, 1));
        EXPECT_EQ(r.digits, "") << QFileInfo(s).fileName().toStdString();
        EXPECT_TRUE(r.tones.empty()) << QFileInfo(s).fileName().toStdString() << ": " << r.tones.size()
                                     << " tone lines, the first at " << r.tones.front().f1 << " Hz";
    }
}

TEST(ToneCorpus, TwistOfEitherSignUpToItsLimit)
{
    if (!HaveTool("sox") || !HaveTool("multimon-ng"))
        GTEST_SKIP() << "sox or multimon-ng is not installed";
    QTemporaryDir dir;
    Sox sox(dir);
    // Twist is the high-group level less the low-group level: the low group
    // may lie up to 8 dB above the high group, the high group up to 4 dB above
    // the low group. The louder tone at -10 dBFS, noise 30 dB below it.
    const QString keys = "159DA68*";
    struct Case {
        double twistDb;
        bool accepted;
    };
    const Case cases[] = {{-3, true}, {-5, true}, {-7.5, true}, {-9, false},
                          {3, true},  {5, false}, {7.5, false}, {9, false}};
    QStringList parts{sox.silence(150)};
    QString expected;
    for (const Case& c : cases) {
        const double lowGain = c.twistDb > 0 ? -10 - c.twistDb : -10;
        const double highGain = c.twistDb > 0 ? -10 : -10 + c.twistDb;
        for (QChar key : keys) {
            // Both tones in one call: two sines mixed down at their gains.
            const int k = QString("123A456B789C*0#D").indexOf(key);
            const QString pair = sox.file();
            sox.run({"-n", "-r", "8000", "-c", "1", "-b", "16", pair, "synth", "0.08", "sine",
                     QString::number(DtmfLowGroup[k / 4]), "sine", QString::number(DtmfHighGroup[k % 4]), "remix",
                     QString("1v%1,2v%2").arg(std::pow(10.0, lowGain / 20)).arg(std::pow(10.0, highGain / 20))});
            parts << pair << sox.silence(80);
        }
        if (c.accepted)
            expected += keys;
    }
    const QString clean = sox.concat(parts);
    const QString noisy = sox.mix({clean, sox.noise(sox.lengthSeconds(clean), -40)});
    const QString au = dir.filePath("twist.au");
    sox.run({noisy, "-e", "mu-law", au});
    ASSERT_TRUE(sox.failures.isEmpty()) << sox.failures.join("\n").toStdString();
    EXPECT_EQ(DetectedDigits(au, 1).toStdString(), expected.toStdString());
    // For the record: what multimon-ng makes of the same file.
    std::printf("[ twist    ] multimon-ng: %s\n", qPrintable(MultimonDigits(au, 1)));
}

TEST(ToneCorpus, CallProgressAndSitBeforeAnAnnouncementGiveTheirTonesOnly)
{
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    QTemporaryDir dir;
    Sox sox(dir);
    auto dual = [&sox](double a, double b, double ms, double gain) {
        return sox.mix({sox.sine(a, ms, gain), sox.sine(b, ms, gain)});
    };
    QStringList parts{sox.silence(200), dual(350, 440, 2000, -16), sox.silence(500)};
    for (int i = 0; i < 2; ++i)
        parts << dual(440, 480, 2000, -19) << sox.silence(4000);
    for (int i = 0; i < 3; ++i)
        parts << dual(480, 620, 500, -24) << sox.silence(500);
    for (int i = 0; i < 3; ++i)
        parts << dual(480, 620, 250, -24) << sox.silence(250);
    parts << sox.sine(sit::FirstHighHz, sit::LongMs, -20) << sox.sine(sit::SecondLowHz, sit::ShortMs, -20)
          << sox.sine(sit::ThirdHz, sit::LongMs, -20) << sox.silence(100);
    if (HaveTool("espeak-ng")) {
        const QString announcement = Speech(sox, "en-us", "140", "50",
                                            "The number you have dialed is not in service. Please check the "
                                            "number and dial again.");
        if (!announcement.isEmpty())
            parts << announcement;
    }
    parts << sox.silence(300);
    const QString au = dir.filePath("progress.au");
    sox.run({sox.concat(parts), "-e", "a-law", au});
    ASSERT_TRUE(sox.failures.isEmpty()) << sox.failures.join("\n").toStdString();

    ToneDetector d;
    Recorder r(d);
    RunDetector(d, ReadWithSox(au, 1));
    const std::vector<std::pair<double, double>> expected = {
        {350, 440}, {440, 480}, {440, 480}, {480, 620}, {480, 620}, {480, 620}, {480, 620}, {480, 620}, {480, 620}};
    ASSERT_EQ(r.tones.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(r.tones[i].f1, expected[i].first, 2.0) << i;
        EXPECT_NEAR(r.tones[i].f2, expected[i].second, 2.0) << i;
    }
    EXPECT_EQ(r.sits, QStringList{"VC (Vacant Code)"});
    EXPECT_EQ(r.digits, "");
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
        const kvtest::ProgramRun stats = kvtest::RunProgram("sox", {tone, "-n", "stats"});
        ASSERT_TRUE(stats.ok()) << stats.problem();
        const QString text = QString::fromLatin1(stats.errorOutput);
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
