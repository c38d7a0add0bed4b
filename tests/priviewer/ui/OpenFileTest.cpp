// The capture viewer end to end, offscreen, opened through File > Open:
// the frame view, the companion recording that follows the selected frame,
// the enabling of Content Filter and Decode Tones, the Decode Tones round
// trip, the end states of the loading run, and closing during a run.
#include "ViewerTestRig.h"
#include "pricapture/PriReportFile.h"
#include "priviewer/PriViewerRules.h"
#include "priviewer/ui/MediaPlayer.h"
#include "support/OnePitch.h"
#include "support/OutsideProgram.h"

#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <QScrollBar>
#include <QTextCursor>
#include <functional>
#include <sys/stat.h>

using namespace kv;
using kvtest::ViewerRig;

namespace {

using ViewerEndToEnd = ViewerRig;

void select(OpenFile& v, int row)
{
    v.listCondensed->setCurrentIndex(v.listCondensed->model()->index(row, 0));
}

// Waits, between the slices of a loading run, until the condition holds (or
// the test's own time-out comes).
bool waitBetweenSlices(const std::function<bool()>& condition)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(kvtest::TestTimeOut::remainingMs(), &loop, &QEventLoop::quit);
    poll.start();
    if (!condition())
        loop.exec();
    return condition();
}

QStringList rows(const OpenFile& v)
{
    QStringList out;
    for (int i = 0; i < v.frameList().rowCount(); ++i)
        out << v.frameList().rowText(i);
    return out;
}

TEST_F(ViewerEndToEnd, OneFileKeepsItsRecordingOnEveryRow)
{
    writeCapture("KVA_0001.DAT", 12, 1);
    writeAudio("KVA_0001.AU");
    openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
        EXPECT_EQ(v.windowTitle(), "View Captured ISDN Data");
        EXPECT_EQ(v.frameList().rowCount(), 12);
        EXPECT_TRUE(v.listCondensed->uniformItemSizes());
        EXPECT_TRUE(kvtest::DrawnInOnePitch(v.listCondensed->font()));
        EXPECT_TRUE(kvtest::DrawnInOnePitch(v.txtExpanded->font()));
        EXPECT_EQ(v.listCondensed->currentIndex().row(), 0);
        EXPECT_EQ(v.focusWidget(), v.listCondensed); // the arrow keys move through the frames
        EXPECT_TRUE(v.listCondensed->isVisible());
        EXPECT_FALSE(v.listLoadInfo->isVisible());
        EXPECT_FALSE(v.CancelButton->isVisible());
        EXPECT_TRUE(v.butSaveAsText->isVisible());
        EXPECT_TRUE(v.butClose->isEnabled());
        EXPECT_EQ(v.lblFileName->text(), "KVA_0001.DAT");
        EXPECT_EQ(v.lblSiteName->text(), "Main Street PBX");
        EXPECT_EQ(app->state.viewer.AudioSourceName, "KVA_0001.DAT");
        EXPECT_EQ(app->state.viewer.AudioFileName, path("KVA_0001.AU"));
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->sources, QStringList{path("KVA_0001.AU")});
        EXPECT_TRUE(v.playerEnabled());
        EXPECT_TRUE(v.audioFileOpen());
        EXPECT_TRUE(v.decodeTonesEnabled());
        EXPECT_TRUE(v.contentFilterEnabled());

        // Every row shows its own frame; the recording is never reloaded.
        const auto frames = pri::testgen::Generate(1, 12);
        // Each starts at its top left, wherever the last one was left.
        for (int row : {5, 11, 0}) {
            v.txtExpanded->moveCursor(QTextCursor::End);
            v.txtExpanded->verticalScrollBar()->setValue(v.txtExpanded->verticalScrollBar()->maximum());
            v.txtExpanded->horizontalScrollBar()->setValue(v.txtExpanded->horizontalScrollBar()->maximum());
            select(v, row);
            const QByteArray record = pri::testgen::CaptureRecord(frames[std::size_t(row)]);
            EXPECT_EQ(v.txtExpanded->toPlainText(),
                      pri::DisplayText(pri::DecodeCaptureRecord(record, 0).expandedText));
            EXPECT_TRUE(v.txtExpanded->isEnabled());
            EXPECT_EQ(v.txtExpanded->textCursor().position(), 0);
            EXPECT_EQ(v.txtExpanded->verticalScrollBar()->value(), 0);
            EXPECT_EQ(v.txtExpanded->horizontalScrollBar()->value(), 0);
            EXPECT_FALSE(v.txtExpanded->document()->isUndoAvailable());
        }
        EXPECT_EQ(player->sources.size(), 1);

        // Playing, pausing and changing media hold the filters back;
        // stopped and ready let them open.
        const std::pair<PlayState, bool> states[] = {
            {PlayState::Playing, false}, {PlayState::Paused, false}, {PlayState::Transitioning, false},
            {PlayState::Stopped, true},  {PlayState::Playing, false}, {PlayState::Ready, true}};
        for (auto [state, enabled] : states) {
            player->setState(state);
            EXPECT_EQ(v.contentFilterEnabled(), enabled) << int(state);
        }
    });
}

TEST_F(ViewerEndToEnd, RowsOfAnotherFileSwitchTheRecording)
{
    writeCapture("KVA_0001.DAT", 5, 1, "First");
    writeCapture("KVA_0002.DAT", 5, 2, "Second");
    writeAudio("KVA_0001.AU");
    writeAudio("KVA_0002.AU");
    openFiles({"KVA_0002.DAT", "KVA_0001.DAT"}, [&](OpenFile& v) {
        ASSERT_EQ(v.frameList().rowCount(), 10);
        ASSERT_NE(player, nullptr);
        select(v, 7);
        EXPECT_EQ(v.lblFileName->text(), "KVA_0002.DAT");
        EXPECT_EQ(v.lblSiteName->text(), "Second");
        EXPECT_EQ(app->state.viewer.AudioSourceName, "KVA_0002.DAT");
        EXPECT_EQ(app->state.viewer.AudioFileName, path("KVA_0002.AU"));
        EXPECT_EQ(player->source(), path("KVA_0002.AU"));
        EXPECT_EQ(player->playState(), PlayState::Ready); // loaded, not playing
        EXPECT_TRUE(v.decodeTonesEnabled());
        select(v, 9);
        EXPECT_EQ(player->sources.size(), 2);
        select(v, 2);
        EXPECT_EQ(player->source(), path("KVA_0001.AU"));
        EXPECT_EQ(v.lblSiteName->text(), "First");
        EXPECT_EQ(player->sources.size(), 3);
    });
}

TEST_F(ViewerEndToEnd, LowerCaseNameWithoutRecordingDisablesPlayerAndDecodeTones)
{
    writeCapture("kva_0042.dat", 3, 42);
    writeCapture("KVA_0043.DAT", 3, 43);
    writeAudio("kva_0042.au");
    writeAudio("KVA_0043.AU");
    // The last name picked is the capture File > Open recognises; the
    // lower-case one is read first.
    openFiles({"kva_0042.dat", "KVA_0043.DAT"}, [&](OpenFile& v) {
        ASSERT_EQ(v.frameList().rowCount(), 6);
        EXPECT_EQ(v.lblFileName->text(), "kva_0042.dat");
        EXPECT_FALSE(v.playerEnabled());
        EXPECT_FALSE(v.decodeTonesEnabled());
        EXPECT_TRUE(player->sources.isEmpty());
        EXPECT_EQ(app->state.viewer.AudioFileName, "");

        select(v, 4); // KVA_0043.DAT has its recording
        EXPECT_TRUE(v.playerEnabled());
        EXPECT_TRUE(v.decodeTonesEnabled());
        select(v, 1); // back: the name rule fails, the open file stays
        EXPECT_FALSE(v.playerEnabled());
        EXPECT_FALSE(v.decodeTonesEnabled());
        EXPECT_EQ(app->state.viewer.AudioFileName, path("KVA_0043.AU"));
        EXPECT_TRUE(v.audioFileOpen());
        EXPECT_EQ(v.lblFileName->text(), "kva_0042.dat");
    });

    // A recording that is missing: the frames are listed all the same.
    QFile::remove(path("KVA_0043.AU"));
    openFiles({"KVA_0043.DAT"}, [&](OpenFile& v) {
        EXPECT_EQ(v.frameList().rowCount(), 3);
        EXPECT_FALSE(v.playerEnabled());
        EXPECT_FALSE(v.decodeTonesEnabled());
        EXPECT_FALSE(v.audioFileOpen());
        EXPECT_TRUE(v.contentFilterEnabled());
    });
}

TEST_F(ViewerEndToEnd, WithoutAudioOutputThePlayerStripSaysSo)
{
    withPlayer = false;
    writeCapture("KVA_0001.DAT", 4, 1);
    writeAudio("KVA_0001.AU");
    openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
        EXPECT_EQ(v.player(), nullptr);
        EXPECT_FALSE(v.playerEnabled());
        EXPECT_EQ(v.WindowsMediaPlayer1->lblStatus->text(), "No audio output");
        // The tone decoder still analyses without an output.
        EXPECT_TRUE(v.decodeTonesEnabled());
        EXPECT_TRUE(v.contentFilterEnabled());
    });
}

TEST_F(ViewerEndToEnd, DecodeTonesHidesAndReshowsTheViewerInItsModalLoop)
{
    writeCapture("KVA_0001.DAT", 4, 1);
    writeAudio("KVA_0001.AU");
    bool fileOpenReturned = false;
    bool hiddenMeanwhile = false, audioReleased = false, mainShown = false, loopKept = false;
    QString audioForDecoder;
    whileChildOpen = [&](QDialog& d) {
        OpenFile* v = viewer();
        hiddenMeanwhile = v && !v->isVisible();
        audioReleased = v && !v->audioFileOpen();
        loopKept = v && v->modalLoopRunning();
        mainShown = app->mainWindow()->isVisible();
        audioForDecoder = app->state.viewer.AudioFileName;
        EXPECT_EQ(d.objectName(), "DTMFDecode");
    };
    openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
        select(v, 2);
        v.MDTMFDecode->trigger();
        EXPECT_EQ(children, QStringList{"DTMFDecode"});
        EXPECT_TRUE(hiddenMeanwhile);
        EXPECT_TRUE(audioReleased);
        EXPECT_TRUE(loopKept);
        EXPECT_TRUE(mainShown);
        EXPECT_EQ(audioForDecoder, path("KVA_0001.AU"));
        // Back: shown again, same row, still modal, the file held again.
        EXPECT_TRUE(v.isVisible());
        EXPECT_TRUE(v.modalLoopRunning());
        EXPECT_FALSE(fileOpenReturned);
        EXPECT_TRUE(v.audioFileOpen());
        EXPECT_EQ(v.listCondensed->currentIndex().row(), 2);
        EXPECT_TRUE(v.butClose->isEnabled());
        EXPECT_EQ(v.run()->filesRead(), 1); // the run did not repeat
    });
    fileOpenReturned = true;

    // The recording removed while the tone decoder is open: the viewer
    // closes too and the main window remains.
    whileChildOpen = [&](QDialog&) { QFile::remove(path("KVA_0001.AU")); };
    bool stillOpen = true;
    openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
        v.MDTMFDecode->trigger();
        stillOpen = v.isVisible() || v.modalLoopRunning();
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_TRUE(app->mainWindow()->isVisible());
}

TEST_F(ViewerEndToEnd, ContentFilterEntriesHideAndRestoreTheViewer)
{
    writeCapture("KVA_0001.DAT", 4, 1);
    bool hidden = false;
    // The hourglass from the please-wait row until the filter has loaded.
    QList<Pointer> pointersAtOpen;
    whileChildOpen = [&](QDialog&) {
        hidden = !viewer()->isVisible() && viewer()->modalLoopRunning();
        pointersAtOpen = ui.pointers;
    };
    openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
        EXPECT_EQ(v.MAction->title(), "Content &Filter ");
        EXPECT_EQ(v.MDTMFDecode->text(), "Decode &Tones");
        for (QAction* a : {v.MCauseCode, v.MConnectTime, v.MCalledNumber, v.MCallingNumber, v.MCallReference}) {
            hidden = false;
            ui.pointers.clear();
            a->trigger();
            EXPECT_TRUE(hidden) << a->objectName().toStdString();
            EXPECT_EQ(pointersAtOpen, (QList<Pointer>{Pointer::Hourglass, Pointer::Default}));
            EXPECT_EQ(app->state.viewer.handOver.keys, nullptr); // taken by the filter
            EXPECT_TRUE(v.isVisible());
            EXPECT_TRUE(v.listCondensed->isVisible());
            EXPECT_TRUE(v.butClose->isEnabled());
        }
    });
    EXPECT_EQ(children, (QStringList{"FilterCauseCode", "FilterCnctTime", "FilterCalledNumber",
                                     "FilterCallingNumber", "FilterCRValue"}));
}

TEST_F(ViewerEndToEnd, EndStatesOfTheRun)
{
    writeCapture("KVA_0001.DAT", 32766, 1);
    writeCapture("KVA_0002.DAT", 1, 2);
    openFiles({"KVA_0001.DAT", "KVA_0002.DAT"}, [&](OpenFile& v) {
        EXPECT_EQ(v.frameList().rowCount(), 32766);
        EXPECT_EQ(ui.platformMessages,
                  QStringList{pri::SystemWarningTitle + "|" + pri::ListingLimitMessage("KVA_0002.DAT", 0)});
    });

    ASSERT_TRUE(pri::testgen::WriteFile(path("KVA_0003.DAT"), "no site line here"));
    ASSERT_TRUE(pri::testgen::WriteFile(path("KVA_0004.DAT"), "  Quiet Site  \r\n\x0F"));
    struct Case { QStringList files; QString message; QString fileName, siteName; bool closeEnabled; };
    const Case cases[] = {
        {{"KVA_0002.DAT", "KVA_0003.DAT"}, "         Invalid file format", "KVA_0003.DAT", "", true},
        {{"KVA_0004.DAT"}, "         No Captured Frames", "KVA_0004.DAT", "Quiet Site", true},
    };
    for (const Case& c : cases) {
        openFiles(c.files, [&](OpenFile& v) {
            EXPECT_EQ(rows(v), (QStringList{"", "", c.message}));
            EXPECT_FALSE(v.listCondensed->isEnabled());
            EXPECT_TRUE(v.listCondensed->isVisible());
            EXPECT_FALSE(v.listLoadInfo->isVisible());
            EXPECT_EQ(v.lblFileName->text(), c.fileName);
            EXPECT_EQ(v.lblSiteName->text(), c.siteName);
            EXPECT_FALSE(v.contentFilterEnabled());
            EXPECT_FALSE(v.butSaveAsText->isVisible());
            EXPECT_FALSE(v.txtExpanded->isEnabled());
            EXPECT_TRUE(v.txtExpanded->toPlainText().isEmpty());
            EXPECT_EQ(v.butClose->isEnabled(), c.closeEnabled);
            EXPECT_FALSE(v.decodeTonesEnabled());
        });
    }
}

// Companion recordings that are not recordings: a FIFO (which would block the
// window for ever once opened), text, a ".snd" header with an encoding the
// tone decoder cannot read. None is handed to the player; the strip says why.
TEST_F(ViewerEndToEnd, CompanionsThatAreNotRecordingsNeverReachThePlayer)
{
    QByteArray header(24, '\0');
    header.replace(0, 4, ".snd");
    header[7] = 24;
    header[15] = 3; // 16-bit linear
    const struct {
        const char* name;
        std::function<bool(const QString&)> make;
    } cases[] = {
        {"a FIFO", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"text", [](const QString& p) { return pri::testgen::WriteFile(p, "RIFF? no, just some notes\n"); }},
        {"another encoding", [&](const QString& p) { return pri::testgen::WriteFile(p, header + QByteArray(64, 'x')); }},
        {"an offset past the end", [&](const QString& p) {
             QByteArray h = header;
             h[15] = 1;
             h[6] = 1; // 280
             return pri::testgen::WriteFile(p, h);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("KVA_0001.AU"));
        writeCapture("KVA_0001.DAT", 3, 1);
        ASSERT_TRUE(c.make(path("KVA_0001.AU")));
        openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
            EXPECT_EQ(v.frameList().rowCount(), 3);
            EXPECT_TRUE(player->sources.isEmpty());
            EXPECT_FALSE(v.playerEnabled());
            EXPECT_FALSE(v.decodeTonesEnabled());
            EXPECT_FALSE(v.audioFileOpen());
            EXPECT_EQ(v.WindowsMediaPlayer1->lblStatus->text(), "not a recording");
        });
    }
    // A mu-law recording with the header the unit writes still plays.
    QFile::remove(path("KVA_0001.AU"));
    writeAudio("KVA_0001.AU");
    openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) { EXPECT_EQ(player->sources, QStringList{path("KVA_0001.AU")}); });
}

// A FIFO named like a capture is refused at once, not waited on.
TEST_F(ViewerEndToEnd, FifoNamedLikeACaptureIsAnInvalidFile)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("KVA_0007.DAT")).constData(), 0600), 0);
    openFiles({"KVA_0007.DAT"}, [&](OpenFile& v) {
        EXPECT_EQ(rows(v), (QStringList{"", "", "         Invalid file format"}));
        EXPECT_EQ(v.lblFileName->text(), "KVA_0007.DAT");
    });
}

TEST_F(ViewerEndToEnd, StopAndCloseDuringTheRun)
{
    QStringList names;
    for (int i = 1; i <= 4; ++i) {
        names << QString("KVA_000%1.DAT").arg(i);
        writeCapture(names.last(), 6000, i);
    }
    // Stop while the second file is decoded: two files listed, Stop hidden.
    openFiles(names, [&](OpenFile& v) {
        ASSERT_TRUE(waitBetweenSlices([&] { return v.run()->filesRead() == 2; }));
        EXPECT_TRUE(v.CancelButton->isVisible());
        EXPECT_FALSE(v.butClose->isEnabled());
        EXPECT_FALSE(v.contentFilterEnabled());
        EXPECT_FALSE(v.decodeTonesEnabled());
        EXPECT_TRUE(v.listLoadInfo->isVisible());
        EXPECT_EQ(v.listLoadInfo->item(2)->text(), "   Decoding File: [KVA_0002.DAT]");
        QTest::mouseClick(v.CancelButton, Qt::LeftButton);
        EXPECT_FALSE(v.CancelButton->isVisible());
        EXPECT_TRUE(v.stopRequested());
        ASSERT_TRUE(kvtest::WaitUntil([&] { return !v.runActive(); }));
        EXPECT_EQ(v.frameList().rowCount(), 12000);
        EXPECT_EQ(v.run()->filesRead(), 2);
        EXPECT_FALSE(v.stopRequested());
        EXPECT_TRUE(v.butClose->isEnabled());
    }, false);

    // The close box during the run: the current file is finished, then the
    // viewer goes.
    int filesRead = 0;
    openFiles(names, [&](OpenFile& v) {
        ASSERT_TRUE(waitBetweenSlices([&] { return v.run()->filesRead() == 1; }));
        EXPECT_TRUE(v.runActive());
        v.close();
        EXPECT_TRUE(v.isVisible());
        ASSERT_TRUE(kvtest::WaitUntil([&] { return !v.isVisible(); }));
        filesRead = v.run() ? v.run()->filesRead() : -1;
    }, false);
    EXPECT_EQ(filesRead, -1); // the run's data went with the viewer
    EXPECT_TRUE(ui.platformMessages.isEmpty());
}

} // namespace
