// The tone decoder window offscreen: a run on a sox-made recording lists the
// generator's digits; the Site option decodes the second octets; the window
// cannot be closed while a run is under way; a missing file is reported with
// its path; the audio output (a PulseAudio null sink in CI) plays a run to
// its end with the same text as the silent run; and the whole way from
// File > Open through the viewer's Decode Tones and back.
#include "../SoxTools.h"
#include "ViewerTestRig.h"
#include "priviewer/ui/AudioSinkPlayer.h"
#include "priviewer/ui/DTMFDecode.h"
#include "support/Fakes.h"
#include "support/OutsideProgram.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::tone;
using namespace kv::tone::test;

namespace {

QString Digits(const QString& text)
{
    QString digits;
    static const QRegularExpression line("DTMF: (\\S),");
    auto it = line.globalMatch(text);
    while (it.hasNext())
        digits += it.next().captured(1);
    return digits;
}

struct Window {
    kvtest::RecordingUi ui;
    SilentBlockPlayer silent;
    int option;
    std::unique_ptr<DTMFDecode> w;
    Window(const QString& path, int decodeOption, BlockPlayer* player)
        : option(decodeOption)
    {
        DTMFDecodeParts parts;
        parts.player = player;
        w = std::make_unique<DTMFDecode>(nullptr, ui, path, option, parts);
    }
    bool runToIdle()
    {
        QTest::mouseClick(w->butStart, Qt::LeftButton);
        return kvtest::WaitUntil([&] { return w->session().state() == DecodeState::Idle; });
    }
};

class DTMFDecodeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveTool("sox"))
            GTEST_SKIP() << "sox is not installed";
        sox = std::make_unique<Sox>(dir);
        path = MakeDtmfAu(*sox, dir.filePath("KVA_0042.AU"), "159#", "260*");
        ASSERT_TRUE(sox->failures.isEmpty()) << sox->failures.join("\n").toStdString();
    }
    QTemporaryDir dir;
    std::unique_ptr<Sox> sox;
    QString path;
};

} // namespace

TEST_F(DTMFDecodeWindow, LayoutAndOptionFromTheSettings)
{
    SilentBlockPlayer player;
    Window win(path, 2, &player);
    win.w->show();
    EXPECT_EQ(win.w->windowTitle(), "Tone Decoder and Analysis");
    EXPECT_TRUE(win.w->optDecode[0]->isChecked()); // 2 is taken as Network
    EXPECT_EQ(win.option, 0);
    EXPECT_EQ(win.w->butStart->text(), "Start");
    EXPECT_EQ(win.w->ssfAnalysis->title(), "Decoded Tones");
    EXPECT_EQ(win.w->ssfSpectrum->title(), "Spectrum");
    // Start's right edge and Close's left edge 60 twips either side of the centre.
    EXPECT_EQ(win.w->butStart->geometry().right() + 1 + 8, win.w->butClose->geometry().left());
    QTest::mouseClick(win.w->optDecode[1], Qt::LeftButton);
    EXPECT_EQ(win.option, 1);
}

TEST_F(DTMFDecodeWindow, SilentRunListsEachSidesDigits)
{
    for (int side : {0, 1}) {
        SilentBlockPlayer player;
        Window win(path, side, &player);
        win.w->show();
        ASSERT_TRUE(win.runToIdle());
        const QString text = win.w->txtToneAnalysis->toPlainText();
        EXPECT_EQ(Digits(text), side == 0 ? "159#" : "260*") << text.toStdString();
        // Every line the run gave is shown, though the box is brought up to
        // date only at the display rate.
        EXPECT_EQ(text, QString(win.w->session().text()).remove(QLatin1Char('\r')));
        EXPECT_TRUE(text.contains("Pause: ")) << text.toStdString();
        EXPECT_EQ(win.w->butStart->text(), "Start");
        EXPECT_TRUE(win.w->butClose->isEnabled());
        EXPECT_EQ(win.ui.pointers.last(), Pointer::Default);
    }
}

TEST(SpectrumView, ShowsTheLatestBlockWhenRefreshed)
{
    SpectrumView view;
    Signal s;
    s.tone({{1100, -10}}, 128);
    const auto block = s.samples();
    view.showBlock(block.data(), int(block.size()));
    EXPECT_LT(*std::max_element(view.bands().begin(), view.bands().end()), -70); // not yet
    view.refresh();
    const auto& bands = view.bands();
    const auto loudest = std::max_element(bands.begin(), bands.end());
    EXPECT_EQ(loudest - bands.begin(), 4); // 1000 to 1250 Hz
    EXPECT_NEAR(*loudest, -10, 1.5);
}

TEST_F(DTMFDecodeWindow, CloseRefusedUnlessIdleAndStopWaitsForThePlayer)
{
    // A long recording (a minute of mu-law silence) so that the run is still
    // going when Stop is clicked.
    const QString longPath = dir.filePath("long.au");
    {
        QFile f(longPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AuTestHeader(24, 1) + QByteArray(60 * 16000, '\xff'));
    }
    SilentBlockPlayer player;
    Window win(longPath, 0, &player);
    win.w->show();
    QTest::mouseClick(win.w->butStart, Qt::LeftButton);
    EXPECT_EQ(win.w->butStart->text(), "Stop");
    EXPECT_FALSE(win.w->butClose->isEnabled());
    EXPECT_FALSE(win.w->optDecode[0]->isEnabled());
    EXPECT_FALSE(win.w->lblDecode->isEnabled());
    win.w->close();
    QTest::keyClick(win.w.get(), Qt::Key_Escape);
    EXPECT_TRUE(win.w->isVisible());
    QTest::mouseClick(win.w->butStart, Qt::LeftButton); // Stop
    EXPECT_EQ(win.w->session().state(), DecodeState::Stopping);
    EXPECT_FALSE(win.w->butStart->isEnabled());
    EXPECT_FALSE(win.w->butClose->isEnabled());
    EXPECT_EQ(win.ui.pointers.last(), Pointer::Hourglass);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return win.w->session().state() == DecodeState::Idle; }));
    EXPECT_TRUE(win.w->butStart->isEnabled());
    win.w->close();
    EXPECT_FALSE(win.w->isVisible());
}

TEST_F(DTMFDecodeWindow, MissingFileIsReportedWithItsPath)
{
    SilentBlockPlayer player;
    const QString missing = dir.filePath("KVA_9999.AU");
    Window win(missing, 0, &player);
    win.w->show();
    QTest::mouseClick(win.w->butStart, Qt::LeftButton);
    ASSERT_EQ(win.ui.platformMessages.size(), 1);
    EXPECT_TRUE(win.ui.platformMessages[0].startsWith("Kelvara II - System Warning|"));
    EXPECT_TRUE(win.ui.platformMessages[0].contains(missing));
    EXPECT_EQ(win.w->butStart->text(), "Start");
    EXPECT_TRUE(win.w->butClose->isEnabled());
}

TEST_F(DTMFDecodeWindow, AudioOutputPlaysToTheEndWithTheSilentRunsText)
{
    // One second of audio: a digit on each side.
    const QString shortPath = MakeDtmfAu(*sox, dir.filePath("one.au"), "7", "8");
    SilentBlockPlayer silent;
    Window reference(shortPath, 0, &silent);
    reference.w->show();
    ASSERT_TRUE(reference.runToIdle());
    const QString expected = reference.w->txtToneAnalysis->toPlainText();
    ASSERT_EQ(Digits(expected), "7");

    // The program's own player: silent without an audio output, audible on
    // the null sink of the test environment.
    AudioSinkPlayer player;
    Window win(shortPath, 0, &player);
    win.w->show();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(win.runToIdle());
    EXPECT_EQ(win.w->txtToneAnalysis->toPlainText(), expected);
    if (!AudioSinkPlayer::AudioOutputAvailable())
        GTEST_SKIP() << "no audio output: the run was silent";
    // Played in real time: the recording lasts 0.7 s.
    EXPECT_GE(clock.elapsed(), 600);
}

namespace {
struct ToneDecoderEndToEnd : kvtest::ViewerRig {};
} // namespace

TEST_F(ToneDecoderEndToEnd, DecodeTonesListsTheGeneratorsDigitsAndTheViewerComesBack)
{
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    writeCapture("KVA_0001.DAT", 4, 1);
    Sox sox(dir);
    MakeDtmfAu(sox, path("KVA_0001.AU"), "4096", "*1#7");
    ASSERT_TRUE(sox.failures.isEmpty()) << sox.failures.join("\n").toStdString();
    app->state.shell.general.DecodeOption = 1;
    QString text;
    bool viewerHidden = false;
    whileChildOpen = [&](QDialog& d) {
        auto* w = qobject_cast<DTMFDecode*>(&d);
        ASSERT_NE(w, nullptr);
        viewerHidden = viewer() && !viewer()->isVisible();
        d.show();
        EXPECT_TRUE(w->optDecode[1]->isChecked());
        QTest::mouseClick(w->butStart, Qt::LeftButton);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return w->session().state() == DecodeState::Idle; }));
        text = w->txtToneAnalysis->toPlainText();
        QTest::mouseClick(w->optDecode[0], Qt::LeftButton);
        QTest::mouseClick(w->butClose, Qt::LeftButton);
        EXPECT_FALSE(w->isVisible());
    };
    openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
        v.MDTMFDecode->trigger();
        EXPECT_EQ(children, QStringList{"DTMFDecode"});
        EXPECT_TRUE(v.isVisible());
        EXPECT_TRUE(v.modalLoopRunning());
        EXPECT_TRUE(v.audioFileOpen());
    });
    EXPECT_TRUE(viewerHidden);
    EXPECT_EQ(Digits(text), "*1#7") << text.toStdString();
    EXPECT_EQ(app->state.shell.general.DecodeOption, 0); // the option clicked stays in memory
}
