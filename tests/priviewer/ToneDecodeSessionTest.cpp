// The tone decoder's logic against a scripted detector and a player driven by
// the test: the exact lines of the analysis text, the block chain (every block
// analysed once and in order, nothing stale from an earlier run), the side
// chosen, the data offset, and the Idle/Running/Stopping states.
#include "ToneTestUtil.h"
#include "core/NumberText.h"
#include "priviewer/ToneDecodeSession.h"
#include "support/OutsideProgram.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace kv::tone;

namespace {

// Stands in for the detector: records each block and valid count it is given, counts begin and end
// calls, and answers level queries from the `levels` map. Tests call `listener` directly to play
// the part of a detector that has heard a key, a tone or a pause.
class FakeDetector : public ToneAnalyzer {
public:
    void setListener(ToneEvents* l) override { listener = l; }
    void begin() override { ++begins; }
    // Copies all `count` samples but keeps `valid` apart, so a test can see that a short last
    // block arrives full-length with only its first samples marked valid.
    void analyse(const std::int16_t* s, int count, int valid) override
    {
        blocks.emplace_back(s, s + count);
        validCounts.push_back(valid);
    }
    // Frequencies missing from the map read as -99 dB, while a map entry of std::nullopt makes the
    // query fail; every asked frequency is logged in order in `queries`.
    std::optional<double> levelAt(double f) override
    {
        queries.push_back(f);
        // The lookup compares doubles exactly, so a test must store the very frequency the session
        // will ask about (697.2, not 697).
        auto it = levels.find(f);
        if (it == levels.end())
            return -99.0;
        return it->second;
    }
    void end() override { ++ends; }

    ToneEvents* listener = nullptr;
    int begins = 0, ends = 0;
    std::vector<std::vector<std::int16_t>> blocks;
    std::vector<int> validCounts;
    std::map<double, std::optional<double>> levels;
    std::vector<double> queries;
};

// Does nothing by itself: a block is asked for only when the test calls request(), and the run
// ends only on finish(). stop() emits `stopped` at once and logs whether queued blocks were to be
// played.
class ManualPlayer : public BlockPlayer {
public:
    void start() override
    {
        playing = true;
        ++starts;
    }
    bool isPlaying() const override { return playing; }
    void queueBlock(const QByteArray& b) override { queued.push_back(b); }
    void stop(bool playQueued) override
    {
        playing = false;
        stops.push_back(playQueued);
        emit stopped();
    }
    void request() { emit blockRequested(); }
    void finish() { emit done(); }

    bool playing = false;
    int starts = 0;
    std::vector<QByteArray> queued;
    std::vector<bool> stops;
};

// The detector, player, warnings and states are declared before `session`, so they exist when it
// is built with references to them and with callbacks that append to this rig.
struct Rig {
    FakeDetector detector;
    ManualPlayer player;
    QStringList warnings;
    std::vector<DecodeState> states;
    DecodeView view()
    {
        DecodeView v;
        v.warnCannotOpen = [this](const QString& p) { warnings << p; };
        v.stateChanged = [this](DecodeState s) { states.push_back(s); };
        return v;
    }
    ToneDecodeSession session{detector, player, view()};
};

// Only the encoding code and data offset vary; everything after the header is the audio data.
QByteArray AuFile(int encoding, const QByteArray& data, quint32 offset = 24)
{
    return kv::tone::test::AuTestHeader(offset, encoding) + data;
}

// The QFile is closed when it goes out of scope at the return, so the bytes are on disk before the
// session opens the path.
QString Write(QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A fixed seed gives the same bytes on every run, and bytes cover all 256 values, so a failure
// reproduces.
QByteArray RandomPairs(int bytes, unsigned seed)
{
    std::mt19937 gen(seed);
    QByteArray b(bytes, '\0');
    for (char& c : b)
        c = char(gen() & 0xFF);
    return b;
}

// Drives a whole run: requests until the session leaves Running.
void PlayToEnd(Rig& r)
{
    // The guard keeps a session that never leaves Running from hanging the test.
    for (int guard = 0; guard < 10000 && r.session.state() == DecodeState::Running; ++guard)
        r.player.request();
}

} // namespace

TEST(ToneDecodeText, DtmfPairPauseAndTheirFormats)
{
    QTemporaryDir dir;
    Rig r;
    ASSERT_TRUE(r.session.start(Write(dir, "mu.au", AuFile(1, {}))));
    // Listed levels come out 4 dB above the detector's for this file (-11 becomes -7, -9 becomes
    // -5), and twist is high minus low: -5 - -7 = 2.
    r.detector.levels = {{770.0, -11.0}, {1336.0, -9.0}};
    ToneEvents* d = r.detector.listener;
    // The key's 80 ms is listed as 104 ms, and 0 ms in the next test as 24 ms: 24 ms is added to
    // each reported duration.
    d->onStatus({QChar('5'), 80, {}});
    d->onTone(770, 1336);
    d->onPause(1250);
    d->onPause(300); // a second pause after the same pair lists nothing
    EXPECT_EQ(r.session.text().toStdString(), "DTMF: 5, Duration: 104 ms.\r\n"
                                              "     Freqs: 770 Hz  -7dB,  1,336 Hz  -5dB, Twist: 2\r\n"
                                              "Pause: 1,250 ms.\r\n\r\n");
    // Only the pair's two frequencies are asked for, once each, low group first.
    EXPECT_EQ(r.detector.queries, (std::vector<double>{770, 1336}));
}

TEST(ToneDecodeText, ALawCorrectionTiesToEvenAndKeyWithoutDuration)
{
    QTemporaryDir dir;
    Rig r;
    ASSERT_TRUE(r.session.start(Write(dir, "a.au", AuFile(27, {}))));
    r.detector.levels = {{697.2, -6.5}, {1209.0, -4.5}}; // +3: -3.5 -> -4, -1.5 -> -2
    ToneEvents* d = r.detector.listener;
    d->onStatus({QChar('1'), 0, {}});
    d->onTone(697.2, 1209);
    EXPECT_EQ(r.session.text().toStdString(), "DTMF: 1, Duration: 24 ms.\r\n"
                                              "     Freqs: 697 Hz  -4dB,  1,209 Hz  -2dB, Twist: 2\r\n");
}

TEST(ToneDecodeText, FixedToneRulesAndTheirStrictBounds)
{
    struct Case {
        double f1, f2, l1, l2;
        const char* line; // empty: nothing listed
    };
    // Where two tones are given, the louder is listed (-22 beats -24), and on equal levels the
    // higher frequency (440 over 350); an f2 of -1 marks a single tone, and each listed level is 4
    // dB above the detector's.
    const Case cases[] = {
        {1370, -1, -20, -99, ""},
        {1365, -1, -20, -99, "Fixed Tone: 1,365 Hz  -16dB\r\n"},
        {1375, -1, -20, -99, "Fixed Tone: 1,375 Hz  -16dB\r\n"},
        {1423, -1, -20, -99, "Fixed Tone: 1,423 Hz  -16dB\r\n"},
        {1434, -1, -20, -99, "Fixed Tone: 1,434 Hz  -16dB\r\n"},
        {1428, 1776, -20, -22, ""},
        {1428, 1771, -20, -22, "Fixed Tone: 1,428 Hz  -16dB\r\n"},
        {1428, 1782, -24, -22, "Fixed Tone: 1,782 Hz  -18dB\r\n"},
        {1428, 1800, -20, -22, "Fixed Tone: 1,428 Hz  -16dB\r\n"},
        {1428, 1800, -24, -22, "Fixed Tone: 1,800 Hz  -18dB\r\n"},
        {1000, 1400, -20, -20, "Fixed Tone: 1,400 Hz  -16dB\r\n"},
        {350, 440, -17, -17, "Fixed Tone: 440 Hz  -13dB\r\n"},
    };
    QTemporaryDir dir;
    const QString path = Write(dir, "mu.au", AuFile(0, {}));
    for (const Case& c : cases) {
        // A fresh rig per case, so no key, tone or pause carries over from the case before.
        Rig r;
        ASSERT_TRUE(r.session.start(path));
        r.detector.levels = {{c.f1, c.l1}, {c.f2, c.l2}};
        r.detector.listener->onTone(c.f1, c.f2);
        r.detector.listener->onPause(500); // a pause after a fixed tone lists nothing
        EXPECT_EQ(r.session.text().toStdString(), c.line) << c.f1 << " " << c.f2;
    }
}

TEST(ToneDecodeText, FailedLevelQueryKeepsTheKeyForTheNextReport)
{
    QTemporaryDir dir;
    Rig r;
    ASSERT_TRUE(r.session.start(Write(dir, "mu.au", AuFile(0, {}))));
    ToneEvents* d = r.detector.listener;
    // The failed query for 941 Hz lists nothing yet keeps '#' and its 60 ms, which the next
    // successful report lists as 84 ms.
    r.detector.levels = {{941.0, std::nullopt}};
    d->onStatus({QChar('#'), 60, {}});
    d->onTone(941, 1477);
    EXPECT_EQ(r.session.text(), "");
    r.detector.levels = {{941.0, -14.0}, {1477.0, -12.0}};
    d->onTone(941, 1477);
    // A status with no key and only a SIT name adds just the SIT line.
    d->onStatus({QChar(), 0, "IC (Intercept)"});
    EXPECT_EQ(r.session.text().toStdString(), "DTMF: #, Duration: 84 ms.\r\n"
                                              "     Freqs: 941 Hz  -10dB,  1,477 Hz  -8dB, Twist: 2\r\n"
                                              "SIT Tone:  IC (Intercept)\r\n");
}

TEST(ToneDecodeText, ThousandsSeparatorWhateverTheLocale)
{
    const QLocale saved;
    // German groups thousands with '.', yet the text must keep ',' so the analysis reads the same
    // everywhere; the saved default is restored for later tests.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(kv::GroupedRounded(1336), "1,336");
    EXPECT_EQ(kv::GroupedRounded(1234567.4), "1,234,567");
    // Halves round up (697.5 to 698) and negatives keep their sign.
    EXPECT_EQ(kv::GroupedRounded(697.5), "698");
    EXPECT_EQ(kv::GroupedRounded(-1250), "-1,250");
    EXPECT_EQ(kv::GroupedRounded(999), "999");
    QLocale::setDefault(saved);
}

TEST(ToneDecodeChain, EveryBlockOnceInOrderAndNothingStaleNextRun)
{
    QTemporaryDir dir;
    // 30 whole blocks and a short one of 100 pairs, mu-law.
    const QByteArray first = RandomPairs(30 * AuBlockBytes + 200, 1);
    const QByteArray second = RandomPairs(5 * AuBlockBytes, 2);
    Rig r;
    r.session.setSide(1);
    ASSERT_TRUE(r.session.start(Write(dir, "one.au", AuFile(1, first))));
    // The first eleven requests are played but not yet analysed.
    for (int i = 0; i < 11; ++i)
        r.player.request();
    EXPECT_TRUE(r.detector.blocks.empty());
    EXPECT_EQ(r.player.queued.size(), 11u);
    r.player.request();
    ASSERT_EQ(r.detector.blocks.size(), 1u);
    PlayToEnd(r);
    EXPECT_EQ(r.session.state(), DecodeState::Stopping);
    ASSERT_EQ(r.detector.blocks.size(), 31u);
    std::vector<std::int16_t> expected(31 * AuBlockSamples);
    for (int b = 0; b < 31; ++b)
        ExpandBlock(first.mid(b * AuBlockBytes, AuBlockBytes),
                    1, G711Law::MuLaw, expected.data() + b * AuBlockSamples);
    for (int b = 0; b < 31; ++b) {
        EXPECT_TRUE(std::equal(r.detector.blocks[b].begin(), r.detector.blocks[b].end(),
                               expected.begin() + b * AuBlockSamples))
            << b;
        EXPECT_EQ(r.detector.validCounts[b], b < 30 ? AuBlockSamples : 100);
    }
    // The player got every block, the short one padded, then the end.
    ASSERT_EQ(r.player.queued.size(), 32u);
    EXPECT_EQ(r.player.queued[30].size(), AuBlockBytes);
    EXPECT_TRUE(r.player.queued[31].isEmpty());
    EXPECT_EQ(r.player.stops, std::vector<bool>{true});
    EXPECT_EQ(r.detector.ends, 1);
    // Requests after the end are ignored.
    r.player.request();
    EXPECT_EQ(r.detector.blocks.size(), 31u);
    r.player.finish();
    EXPECT_EQ(r.session.state(), DecodeState::Idle);

    // A second run: its first analysed block is its own first block.
    r.detector.blocks.clear();
    r.session.setSide(0);
    ASSERT_TRUE(r.session.start(Write(dir, "two.au", AuFile(27, second))));
    PlayToEnd(r);
    ASSERT_EQ(r.detector.blocks.size(), 5u);
    std::vector<std::int16_t> firstBlock(AuBlockSamples);
    ExpandBlock(QByteArrayView(second).first(AuBlockBytes), 0, G711Law::ALaw, firstBlock.data());
    EXPECT_EQ(r.detector.blocks[0], firstBlock);
}

TEST(ToneDecodeChain, DataOffsetsGiveTheSameBlocks)
{
    QTemporaryDir dir;
    const QByteArray data = RandomPairs(3 * AuBlockBytes + 64, 3);
    std::vector<std::vector<std::int16_t>> reference;
    // Headers of 24, 28 and 44 bytes must all lead to the same data; 3 blocks and 64 bytes give 4
    // analysed blocks.
    for (quint32 offset : {24u, 28u, 44u}) {
        Rig r;
        ASSERT_TRUE(r.session.start(Write(dir, QString("o%1.au").arg(offset), AuFile(1, data, offset))));
        PlayToEnd(r);
        if (reference.empty())
            reference = r.detector.blocks;
        EXPECT_EQ(r.detector.blocks, reference) << offset;
    }
    EXPECT_EQ(reference.size(), 4u);
}

TEST(ToneDecodeStates, StartStopDoneAndAMissingFile)
{
    QTemporaryDir dir;
    Rig r;
    const QString missing = dir.filePath("gone.au");
    // A missing file warns with its path, stays Idle and never starts the player, and records no
    // state change.
    EXPECT_FALSE(r.session.start(missing));
    EXPECT_EQ(r.warnings, QStringList{missing});
    EXPECT_EQ(r.session.state(), DecodeState::Idle);
    EXPECT_EQ(r.player.starts, 0);

    ASSERT_TRUE(r.session.start(Write(dir, "x.au", AuFile(1, RandomPairs(20 * AuBlockBytes, 4)))));
    EXPECT_EQ(r.session.state(), DecodeState::Running);
    EXPECT_EQ(r.player.starts, 1);
    EXPECT_FALSE(r.session.start(dir.filePath("x.au"))); // only from Idle
    for (int i = 0; i < 14; ++i)
        r.player.request();
    // A user stop drops the queued audio (stop(false)) but still analyses all 14 requested blocks,
    // clearing the eleven-block lag.
    r.session.stop();
    EXPECT_EQ(r.session.state(), DecodeState::Stopping);
    EXPECT_EQ(r.player.stops, std::vector<bool>{false});
    EXPECT_EQ(r.detector.blocks.size(), 14u); // the chain flushed on Stop
    r.player.request();
    EXPECT_EQ(r.detector.blocks.size(), 14u);
    r.player.finish();
    EXPECT_EQ(r.session.state(), DecodeState::Idle);
    // Exactly three changes, with no Running added by the refused start.
    EXPECT_EQ(r.states, (std::vector<DecodeState>{DecodeState::Running, DecodeState::Stopping, DecodeState::Idle}));

    // A file of only a header plays nothing and lists nothing.
    r.detector.blocks.clear();
    ASSERT_TRUE(r.session.start(Write(dir, "h.au", AuFile(1, {}))));
    // A header-only file reaches Stopping on its first request without analysing any block.
    r.player.request();
    EXPECT_EQ(r.session.state(), DecodeState::Stopping);
    EXPECT_TRUE(r.detector.blocks.empty());
}

// The silent player asks for one block after another, a few in each turn of
// the event loop, until it is stopped; a run started again from within a
// turn goes on being asked for, and each stop gives one `stopped` and one
// `done`.
TEST(SilentBlockPlayer, AsksUntilStoppedAndARunRestartedWithinATurnGoesOn)
{
    SilentBlockPlayer player;
    int asked = 0, stopped = 0, done = 0;
    QObject::connect(&player, &BlockPlayer::stopped, [&] { ++stopped; });
    QObject::connect(&player, &BlockPlayer::done, [&] { ++done; });
    QObject::connect(&player, &BlockPlayer::blockRequested, [&] {
        ++asked;
        // Stopping and restarting inside a handler checks that the new run keeps being asked for
        // rather than ending with the old one.
        if (asked == 20) {
            player.stop(false);
            player.start();
        } else if (asked == 45) {
            player.stop(true);
        } else {
            player.queueBlock(QByteArray(AuBlockBytes, '\0'));
        }
    });
    player.start();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return done == 2; })) << asked;
    // Extra turns of the event loop after the second `done` show that no request follows the final
    // stop, so `asked` stays at 45.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(asked, 45);
    EXPECT_EQ(stopped, 2);
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(player.isPlaying());
}
