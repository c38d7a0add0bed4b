// The bit-error-rate and live signaling windows over a fake engine, fed with
// status lines: counters, colours, pattern changes and resets (taken,
// refused, read-only), the lamp painting of the engine's tick, the lamp grid
// of both signaling windows and their red captions.

#include "state/ProgramState.h"
#include "core/Twips.h"
#include "link/LinkEngine.h"
#include "link/TaskRequests.h"
#include "link/UnitCommandTasks.h"
#include "link/ui/Frontpanel.h"
#include "livetests/SignalingDisplayRules.h"
#include "livetests/ui/BERTesting.h"
#include "livetests/ui/FuncTraf.h"
#include "support/Fakes.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Lamp colours compare as packed 0xRRGGBB values.
constexpr std::uint32_t Green = 0x00C000, Grey = 0x808080, Red = 0xFF0000;

// Counter colours are read from the label's WindowText palette role.
QColor colourOf(const QLabel* l) { return l->palette().color(QPalette::WindowText); }

// The fixture owns the window through a unique_ptr, so each open() replaces any window left from
// before.
struct BerRig : ::testing::Test {
    kvtest::EngineRig rig;
    MailboxRegistry mailboxes;
    std::unique_ptr<BERTesting> window;

    // The state the window reads at opening is set first, before opened() runs: by default network
    // pattern 5 and site 0, which is AUTO.
    void open(bool readOnly = false, int network = 5, int site = 0)
    {
        rig.state.unit.LinkEstablished = true;
        rig.state.access.ReadOnlyAccess = readOnly;
        rig.state.logon.NetworkBerPattern = network;
        rig.state.logon.SiteBerPattern = site;
        window = std::make_unique<BERTesting>(rig.engine, rig.ui, mailboxes, nullptr, LiveWindow::Hooks{});
        window->opened();
    }
    // The four lines go in the order network status, network counters, site status, site counters,
    // and the mailbox message "1" makes the window read them as one poll.
    void poll(const QByteArray& ns, const QByteArray& nc, const QByteArray& ss, const QByteArray& sc)
    {
        rig.state.unit.BerStatusLines = {ns, nc, ss, sc};
        window->onMailbox("1");
    }
    // Counts queued tasks of one code, to see what the window sent to the unit.
    int queued(int code) const { return int(std::count(rig.engine.TaskQueue.begin(), rig.engine.TaskQueue.end(), code)); }
};

TEST_F(BerRig, OpeningSelectsTheStoredPatternsAndSetsTheMode)
{
    open();
    EXPECT_EQ(window->windowTitle(), "Bit Error Rate Testing");
    ASSERT_EQ(window->cbxnbps->count(), 16);
    EXPECT_EQ(window->cbxnbps->currentText(), " 2E15-1");
    EXPECT_EQ(window->cbxsbps->currentText(), " AUTO");
    // Selecting the stored patterns at opening must not queue any pattern task.
    EXPECT_EQ(queued(Task::NetworkBerPattern) + queued(Task::SiteBerPattern), 0) << "selection sends nothing";
    // Opening clears the status lines and sets poll mode '3' at character 5 of PollCommand.
    // Closing with done(0) sets it back to '0' and stops the engine painting the lamp.
    EXPECT_EQ(rig.state.unit.BerStatusLines[0], "000000");
    EXPECT_EQ(rig.state.unit.PollCommand.at(5), '3');
    EXPECT_TRUE(rig.state.windows.BerTestOpen);
    EXPECT_FALSE(window->sscNtwkReset->isEnabled());
    window->done(0);
    EXPECT_FALSE(rig.state.windows.BerTestOpen);
    EXPECT_EQ(rig.state.unit.PollCommand.at(5), '0');
    EXPECT_FALSE(rig.engine.paintBerLamp);
}

TEST_F(BerRig, CountersColoursAndAutoFollowingTheUnit)
{
    open();
    // The network counters 0x0A and 0x3C show 10 in red and 60 in blue. The site in sync on
    // pattern 7 while on AUTO moves the list and the stored site pattern to QRSS without queuing a
    // task.
    poll("050100", "00000A00003C", "070100", "000000000005");
    EXPECT_EQ(window->NtwkBitErrors->text(), "10");
    EXPECT_EQ(colourOf(window->NtwkBitErrors), QColor(255, 0, 0));
    EXPECT_EQ(window->NtwkInSyncSeconds->text(), "60");
    EXPECT_EQ(colourOf(window->NtwkInSyncSeconds), QColor(0, 0, 255));
    EXPECT_TRUE(window->sscNtwkReset->isEnabled());
    // AUTO on the site: the list follows the unit without a command.
    EXPECT_EQ(window->cbxsbps->currentText(), " QRSS");
    EXPECT_EQ(rig.state.logon.SiteBerPattern, 7);
    EXPECT_EQ(queued(Task::SiteBerPattern), 0);
    EXPECT_EQ(window->SiteBitErrors->text(), "0");
    EXPECT_EQ(colourOf(window->SiteBitErrors), QColor(0, 192, 0));

    // Seconds 0: "- -" in black; then odd lines change nothing.
    poll("050100", "0000FF000000", "070100", "000000000005");
    EXPECT_EQ(window->NtwkBitErrors->text(), "- -");
    EXPECT_EQ(colourOf(window->NtwkBitErrors), QColor(0, 0, 0));
    // Each of these lines is refused (counters too short, counters not hex, status too short), so
    // the "- -" and "0" from the poll above stay.
    for (const auto& [status, counters] : {std::pair<QByteArray, QByteArray>{"050100", "00000A00003"},
                                          {"050100", "00000A0000ZC"}, {"0501", "00000A00003C"}}) {
        poll(status, counters, "070100", "000000000005");
        EXPECT_EQ(window->NtwkBitErrors->text(), "- -");
        EXPECT_EQ(window->NtwkInSyncSeconds->text(), "0");
    }
    // A pattern number past the list selects nothing.
    poll("1F0100", "000000000009", "070100", "000000000005");
    EXPECT_EQ(window->cbxnbps->currentText(), " 2E15-1");
    EXPECT_EQ(window->NtwkInSyncSeconds->text(), "9");
}

TEST_F(BerRig, PatternChangeAndResetSuspendUntilTheTaskEnds)
{
    open();
    poll("050100", "00000A00003C", "000000", "000000000000");
    // Choosing index 7 queues one task, stores 7 at once, marks the change pending, blanks both
    // counters, disables reset and greys the lamp.
    window->cbxnbps->setCurrentIndex(7);
    EXPECT_EQ(queued(Task::NetworkBerPattern), 1);
    EXPECT_EQ(rig.state.logon.NetworkBerPattern, 7);
    EXPECT_TRUE(rig.state.windows.BerChangePending);
    EXPECT_EQ(window->NtwkBitErrors->text(), "- -");
    EXPECT_EQ(window->NtwkInSyncSeconds->text(), "- -");
    EXPECT_FALSE(window->sscNtwkReset->isEnabled());
    EXPECT_EQ(window->LEDStat[0]->colour(), Grey);
    // Status data are ignored while the change is pending.
    poll("070100", "000001000002", "000000", "000000000000");
    EXPECT_EQ(window->NtwkBitErrors->text(), "- -");
    // With the flag cleared as the task's end would clear it, the same lines go through, and
    // errors 0x000001 shows 1.
    rig.state.windows.BerChangePending = false;
    poll("070100", "000001000002", "000000", "000000000000");
    EXPECT_EQ(window->NtwkBitErrors->text(), "1");

    // A reset takes the same path as a pattern change: one task, pending set, counters blanked.
    window->resetClicked(false);
    EXPECT_EQ(queued(Task::NetworkBerReset), 1);
    EXPECT_TRUE(rig.state.windows.BerChangePending);
    EXPECT_EQ(window->NtwkInSyncSeconds->text(), "- -");
}

TEST_F(BerRig, ARefusedRequestRestoresThePatternAndSaysWhy)
{
    open();
    // Filling the queue makes the request fail. The stored pattern stays 5, the list goes back to
    // " 2E15-1", nothing is left pending, and a message is shown.
    rig.engine.TaskQueue.fill(Task::ClearResults); // a full queue
    window->cbxnbps->setCurrentIndex(3);
    EXPECT_EQ(rig.state.logon.NetworkBerPattern, 5);
    EXPECT_EQ(window->cbxnbps->currentText(), " 2E15-1");
    EXPECT_FALSE(rig.state.windows.BerChangePending);
    EXPECT_FALSE(rig.ui.platformMessages.isEmpty());
}

TEST_F(BerRig, ReadOnlyShowsCountersButChangesNothing)
{
    // Read-only disables both lists and both resets, yet counters are still shown; calling
    // resetClicked directly still queues nothing.
    open(true);
    EXPECT_FALSE(window->cbxnbps->isEnabled());
    EXPECT_FALSE(window->cbxsbps->isEnabled());
    poll("050100", "00000A00003C", "050100", "00000A00003C");
    EXPECT_EQ(window->NtwkBitErrors->text(), "10");
    EXPECT_FALSE(window->sscNtwkReset->isEnabled());
    EXPECT_FALSE(window->sscSiteReset->isEnabled());
    window->resetClicked(false);
    EXPECT_EQ(queued(Task::NetworkBerReset), 0);
}

TEST_F(BerRig, TheTickPaintsTheLampsAndBlinksOnTheErrorIndication)
{
    open();
    // The network status "050101" is in sync with its error indication set, so four ticks should
    // show both colours. The site's "000100" is in sync without it, so the site lamp stays green
    // on every tick.
    rig.state.unit.BerStatusLines = {"050101", "000000000001", "000100", "000000000000"};
    QList<std::uint32_t> network, site;
    for (int i = 0; i < 4; ++i) {
        rig.engine.OnTick();
        network << window->LEDStat[0]->colour();
        site << window->LEDStat[1]->colour();
    }
    EXPECT_TRUE(network.contains(Green) && network.contains(Grey)) << "blinks";
    EXPECT_EQ(site, QList<std::uint32_t>(4, Green)) << "steady";
    // While a change is pending, the tick leaves the lamp with whatever colour was set by hand.
    rig.state.windows.BerChangePending = true;
    window->LEDStat[1]->setColour(Grey);
    rig.ticks(2);
    EXPECT_EQ(window->LEDStat[1]->colour(), Grey) << "not painted while a change is pending";
}

// After a pattern change or a reset the lamps show nothing of the lines held
// from before it (nor of a poll answered while it was pending): they stay grey
// until the first status read once the change has ended.
TEST_F(BerRig, TheLampsWaitForTheFirstStatusAfterAChange)
{
    // The same steps run once for a pattern change and once for a reset, and each pass reopens a
    // fresh window.
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "pattern change");
        open();
        poll("050100", "00000A00003C", "000100", "000000000000");
        rig.ticks(2);
        ASSERT_EQ(window->LEDStat[0]->colour(), Green);
        if (reset)
            window->resetClicked(false);
        else
            window->cbxnbps->setCurrentIndex(7);
        ASSERT_TRUE(rig.state.windows.BerChangePending);
        EXPECT_EQ(window->LEDStat[0]->colour(), Grey);
        // A poll sent before the change answers while it is pending.
        poll("050100", "00000A00003D", "000100", "000000000000");
        rig.state.windows.BerChangePending = false; // the task has ended
        // Three ticks are enough for a blink phase to show if the held lines were painted.
        rig.ticks(3);
        EXPECT_EQ(window->LEDStat[0]->colour(), Grey) << "the old lines are not painted";
        EXPECT_EQ(window->LEDStat[1]->colour(), Green) << "the other lamp was left as it was";
        // The first status after the change: the unit is not in sync yet.
        poll(reset ? "050000" : "070000", "000000000000", "000100", "000000000000");
        rig.ticks(2);
        EXPECT_EQ(window->LEDStat[0]->colour(), Grey);
        poll(reset ? "050100" : "070100", "000000000001", "000100", "000000000000");
        rig.ticks(2);
        EXPECT_EQ(window->LEDStat[0]->colour(), Green);
        // The window is closed so the next pass opens with its state reset.
        window->done(0);
    }
}

// ---------------------------------------------------------------- signaling

struct SignalingRig : ::testing::Test {
    kvtest::EngineRig rig;
    MailboxRegistry mailboxes;
    std::unique_ptr<FuncTraf> window;

    void open(bool e1, bool crc)
    {
        // Status word 0x2222 already holds the signal and frame-sync bits of both sides, so both
        // captions open plain.
        rig.state.poll.CrcFraming = crc;
        rig.state.unit.StatusWord = 0x2222 | 0x0200;
        window = std::make_unique<FuncTraf>(e1, rig.engine, rig.ui, mailboxes, nullptr, LiveWindow::Hooks{});
        window->opened();
    }
    void poll(const QByteArray& network, const QByteArray& site = {})
    {
        rig.state.poll.ReplyLines[13] = network;
        rig.state.poll.ReplyLines[14] = site;
        window->onMailbox("1");
    }
    std::uint32_t lamp(int channel, int bit, bool site = false) const
    {
        // Lamps are looked up by channel and bit through SignalingLampIndex, using the window's
        // own channel count.
        return window->lampColour(SignalingLampIndex(channel, bit, site, window->channels()));
    }
};

TEST_F(SignalingRig, EsfShowsFourBitsOfTheSwappedPairs)
{
    open(false, true);
    EXPECT_EQ(window->windowTitle(), "24 Channel Signaling");
    // On 24 channels there are 2 * 24 * 4 = 192 lamps, and index 193 has none.
    EXPECT_EQ(window->lamp(192) != nullptr, true);
    EXPECT_EQ(window->lamp(193), nullptr);
    // Bit 1 is the nibble's top bit, so F lights all four lamps of channel 1. The swapped 1 gives
    // channel 2 only bit 4, and the site's "01" lights bit 4 of site channel 1.
    poll("1F" + QByteArray(22, '0'), "01" + QByteArray(22, '0'));
    for (int bit = 1; bit <= 4; ++bit)
        EXPECT_EQ(lamp(1, bit), Green) << bit;
    EXPECT_EQ(lamp(2, 1), Grey);
    EXPECT_EQ(lamp(2, 4), Green);
    for (int c = 3; c <= 24; ++c)
        for (int bit = 1; bit <= 4; ++bit)
            ASSERT_EQ(lamp(c, bit), Grey);
    EXPECT_EQ(lamp(1, 4, true), Green);
    EXPECT_EQ(lamp(2, 4, true), Grey);
    EXPECT_FALSE(window->lamp(3)->isHidden());
}

TEST_F(SignalingRig, SfShowsOnlyAAndB)
{
    open(false, false);
    // Without CRC framing (SF), bits 3 and 4 are hidden and only A and B show.
    EXPECT_TRUE(window->lamp(SignalingLampIndex(1, 3, false, 24))->isHidden());
    EXPECT_TRUE(window->lblSigLED[2][0]->isHidden());
    EXPECT_FALSE(window->lblSigLED[1][3]->isHidden());
    // Channel 1 reads F, so A and B are green, while channel 2's value 1 lights neither of the two
    // shown bits.
    poll("1F" + QByteArray(22, '0'));
    EXPECT_EQ(lamp(1, 1), Green);
    EXPECT_EQ(lamp(1, 2), Green);
    EXPECT_EQ(lamp(1, 3), Grey) << "C not painted";
    EXPECT_EQ(lamp(2, 1), Grey);
    EXPECT_EQ(lamp(2, 2), Grey);
}

TEST_F(SignalingRig, BadLinesLeaveLampsAndLostSyncFreezesThem)
{
    open(false, true);
    // After a line of all F, the G line leaves channel 1 as it was while channel 2 reads 0.
    poll(QByteArray(24, 'F'));
    QByteArray g(24, '0');
    g[1] = 'G';
    poll(g);
    EXPECT_EQ(lamp(1, 1), Green) << "channel 1 keeps its lamps";
    EXPECT_EQ(lamp(2, 1), Grey);
    // A 23-character line is refused and every lamp keeps its colour.
    poll(QByteArray(23, '0'));
    EXPECT_EQ(lamp(1, 1), Green);
    EXPECT_EQ(window->ssfLeft->title(), "Network");
    EXPECT_EQ(window->captionColour(false), QColor(0, 0, 0));

    // Without 0x0002, the network caption turns red as No Signal Present and the network lamps
    // stay frozen. The site has both its bits set, so its F line is painted.
    rig.state.unit.StatusWord = 0x0200 | 0x2020;
    poll(QByteArray(24, '0'), QByteArray(24, 'F'));
    EXPECT_EQ(window->ssfLeft->title(), "Network - No Signal Present");
    EXPECT_EQ(window->captionColour(false), QColor(255, 0, 0));
    EXPECT_EQ(lamp(1, 1), Green) << "frozen";
    EXPECT_EQ(window->ssfRight->title(), "Site");
    EXPECT_EQ(lamp(5, 1, true), Green);
    // Without 0x2000, the site caption reports no frame sync and site lamps freeze green, while
    // the network side, now with signal, is painted from its zeros.
    rig.state.unit.StatusWord = 0x0202 | 0x0020;
    poll(QByteArray(24, '0'), QByteArray(24, '0'));
    EXPECT_EQ(window->ssfRight->title(), "Site - No Frame Sync");
    EXPECT_EQ(lamp(5, 1, true), Green);
    EXPECT_EQ(lamp(1, 1), Grey);
}

TEST_F(SignalingRig, LampsAreSmallerThanTheirStepAndAnEmptySiteLineStillCaptions)
{
    // On both layouts a lamp is 192 twips square, and the next bit's lamp starts past the end of
    // the previous one.
    for (const bool e1 : {false, true}) {
        open(e1, true);
        const Lamp* a = window->lamp(SignalingLampIndex(5, 1, false, window->channels()));
        const Lamp* b = window->lamp(SignalingLampIndex(5, 2, false, window->channels()));
        EXPECT_EQ(a->width(), twipsToPixels(192)) << e1;
        EXPECT_EQ(a->height(), twipsToPixels(192)) << e1;
        EXPECT_GT(b->x(), a->x() + a->width()) << "neighbours keep a gap";
    }
    // An empty site line still gets its caption from the status word, red here because 0x2000 is
    // missing.
    rig.state.unit.StatusWord = 0x0202 | 0x0020;
    poll(QByteArray(30, '0'), QByteArray());
    EXPECT_EQ(window->ssfRight->title(), "Site - No Frame Sync");
    EXPECT_EQ(window->captionColour(true), QColor(255, 0, 0));
}

TEST_F(SignalingRig, E1HasThirtyChannelsAndFourBits)
{
    // With 30 channels there are 240 lamps, and all four bits stay visible on E1 even without CRC
    // framing.
    open(true, false);
    EXPECT_EQ(window->windowTitle(), "30 Channel Signaling");
    EXPECT_EQ(window->channels(), 30);
    EXPECT_NE(window->lamp(240), nullptr);
    QByteArray line(30, '0');
    // Through the pair swap, channel 30 reads 1 (bit 4 only) and channel 29 reads 8 (bit 1 only),
    // on both sides.
    line[28] = '1'; // channel 30
    line[29] = '8'; // channel 29
    poll(line, line);
    EXPECT_EQ(lamp(29, 1), Green);
    EXPECT_EQ(lamp(30, 4), Green);
    EXPECT_EQ(lamp(30, 1), Grey);
    EXPECT_FALSE(window->lamp(SignalingLampIndex(30, 4, false, 30))->isHidden());
    EXPECT_EQ(window->lampColour(SignalingLampIndex(29, 1, true, 30)), Green);
}

} // namespace
