// The simulated unit's multi-channel signaling capture, fed directly: the
// mask read and written (a malformed one refused), no capture without a
// drive, the mode-4 status lines of a running capture, and the drive's own
// stop word ending the capture with its file.

#include "livetests/SignalingCaptureGenerator.h"
#include "sim/SimFlash.h"
#include "sim/SimScenario.h"
#include "sim/SimSignalingCapture.h"

#include <gtest/gtest.h>

namespace {

// Lines 13 and 14 of a mode-4 status reply.
QList<QByteArray> captureLines(kvsim::SimChain& chain)
{
    const QList<QByteArray> lines = chain.answer("winr 40\r").split('\n');
    return {lines.value(13).trimmed(), lines.value(14).trimmed()};
}

} // namespace

TEST(SimSignalingCapture, MaskCaptureLinesAndTheDrivesStopWord)
{
    kvsim::SimChain chain(1);
    kvsim::installDefaultUnits(chain);
    kvsim::SimSignalingCaptureModel& m = *kvsim::unitSignalingCapture(chain.unit(0));
    kvsim::SimFlash& drive = *m.drive.lock();

    EXPECT_EQ(chain.answer("sigm\r"), "0F0000000F000000\r\n>");
    for (const char* bad : {"sigm 0F\r", "sigm 0F0000000F00000G\r", "sigm 0F0000000F0000001\r"})
        EXPECT_EQ(chain.answer(bad), "sigm?\r\n>") << bad;
    EXPECT_EQ(chain.answer("sigm 0100000000000000\r"), "\r\n>");
    m.shortMaskReply = true;
    EXPECT_EQ(chain.answer("sigm\r"), "010000000000000\r\n>");

    drive.present = false;
    EXPECT_EQ(chain.answer("sigc\r"), "sigc?\r\n>");
    drive.present = true;
    EXPECT_EQ(chain.answer("sigc\r"), "\r\n>");
    EXPECT_TRUE(drive.recordingSignaling);
    EXPECT_EQ(drive.statusCharacters().at(2), '1');
    QList<QByteArray> lines;
    for (int poll = 0; poll < 30; ++poll)
        lines = captureLines(chain);
    // Network channel 1 alone: one change in 24 reaches the file.
    EXPECT_EQ(lines, (QList<QByteArray>{"00:00:30", QByteArray::number(m.records.size(), 16).rightJustified(4, '0')}));
    ASSERT_GE(m.records.size(), 3);
    for (const kv::sigtestgen::Event& e : m.records)
        EXPECT_EQ(e.time % 1000, 300) << "channel 1 changes first in its poll";

    // "sigt" ends the unit's capture: its file, not the drive's own.
    EXPECT_EQ(chain.answer("sigt\r"), "\r\n>");
    EXPECT_FALSE(m.capturing);
    EXPECT_FALSE(drive.recordingSignaling);
    const kvsim::SimFlashFile* f = drive.file(m.lastFileName);
    ASSERT_TRUE(f);
    EXPECT_EQ(m.lastFileName, "KVB_0002.DAT");
    EXPECT_EQ(f->content, kv::sigtestgen::File("KELVARA SITE 1", " ESF", m.records));
    EXPECT_EQ(f->content.size() % 512, 0);
    EXPECT_EQ(captureLines(chain).value(0), "00:00:30") << "the time stands once stopped";
}
