// The real media player: under an audio output (the PulseAudio null sink that
// ./run.sh --test starts) a sox-made recording loads, plays and stops, and
// the viewer's Content Filter rule follows it; without an audio server no
// player is made and the viewer works silently.
#include "ViewerTestRig.h"
#include "priviewer/ui/MediaPlayer.h"
#include "support/ChildTest.h"
#include "support/OutsideProgram.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QLabel>
#include <QToolButton>

using namespace kv;

namespace {

bool haveAudioOutput()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

struct RealPlayer : kvtest::ViewerRig {
    void SetUp() override
    {
        ViewerRig::SetUp();
        // The program's own choice of player.
        installPriViewer(*app, {});
    }
};

TEST(SystemAudioPlayer, RecordingLoadsReadyPlaysAndStops)
{
    if (!haveAudioOutput())
        GTEST_SKIP() << "no audio output (./run.sh --test provides a PulseAudio null sink)";
    QTemporaryDir dir;
    const QString au = dir.filePath("KVA_0001.AU");
    ASSERT_TRUE(kvtest::MakeAuFile(au, 1.0));
    std::unique_ptr<AudioPlayer> player = MakeSystemAudioPlayer();
    ASSERT_NE(player, nullptr);
    QList<PlayState> seen;
    player->onPlayStateChange = [&](PlayState s) { seen << s; };

    player->setSource(au);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return player->playState() == PlayState::Ready; }))
        << int(player->playState());
    // Loaded, not playing: it stays where it is.
    QTest::qWait(300);
    EXPECT_EQ(player->playState(), PlayState::Ready);
    EXPECT_EQ(player->position(), 0);
    EXPECT_FALSE(seen.contains(PlayState::Playing));

    player->play();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return seen.contains(PlayState::Playing); }));
    player->stop();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return PlayerIdle(player->playState()); }));

    player->setSource(QString());
    EXPECT_TRUE(kvtest::WaitUntil([&] { return player->playState() == PlayState::Stopped; }));
}

TEST_F(RealPlayer, ViewerFollowsThePlayerThroughItsStrip)
{
    if (!haveAudioOutput())
        GTEST_SKIP() << "no audio output (./run.sh --test provides a PulseAudio null sink)";
    writeCapture("KVA_0001.DAT", 3, 1);
    ASSERT_TRUE(kvtest::MakeAuFile(path("KVA_0001.AU"), 1.0));
    openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
        ASSERT_NE(v.player(), nullptr);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return v.player()->playState() == PlayState::Ready; }));
        EXPECT_TRUE(v.contentFilterEnabled());
        EXPECT_TRUE(v.playerEnabled());
        bool busySeen = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] { busySeen |= !v.contentFilterEnabled(); });
        watch.start(0);
        v.WindowsMediaPlayer1->butPlay->click();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return busySeen; }));
        v.WindowsMediaPlayer1->butStop->click();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return v.contentFilterEnabled(); }));
    });
}

// With no audio server: no player, the strip says so, nothing fails. Where
// this process has an output, the same check runs in a child process whose
// server does not exist.
TEST_F(RealPlayer, WithoutAudioServerNoPlayerIsMade)
{
    if (haveAudioOutput()) {
        ASSERT_FALSE(qEnvironmentVariableIsSet("KELVARA_NO_AUDIO_CHILD"))
            << "an audio output was found although no server exists";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", "unix:" + dir.filePath("no-such-server"));
        env.insert("KELVARA_NO_AUDIO_CHILD", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        const kvtest::ProgramRun child =
            kvtest::RunChildTest("RealPlayer.WithoutAudioServerNoPlayerIsMade:ViewerEndToEnd.*", env);
        EXPECT_TRUE(kvtest::ChildPassed(child));
        EXPECT_FALSE(child.output.contains("[  SKIPPED ]")) << child.output.toStdString();
        return;
    }
    EXPECT_EQ(MakeSystemAudioPlayer(), nullptr);
    writeCapture("KVA_0001.DAT", 3, 1);
    ASSERT_TRUE(kvtest::MakeAuFile(path("KVA_0001.AU")));
    openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
        EXPECT_EQ(v.player(), nullptr);
        EXPECT_FALSE(v.playerEnabled());
        EXPECT_EQ(v.WindowsMediaPlayer1->lblStatus->text(), "No audio output");
        EXPECT_TRUE(v.decodeTonesEnabled());
        EXPECT_TRUE(v.contentFilterEnabled());
        v.MDTMFDecode->trigger();
        EXPECT_TRUE(v.isVisible());
    });
    EXPECT_EQ(children, QStringList{"DTMFDecode"});
}

} // namespace
