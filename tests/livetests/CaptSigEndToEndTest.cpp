// The multi-channel signaling capture window end to end against the simulated
// unit over the pseudo-terminal: the held selection read, Capture with the
// selection unchanged and changed, the controls coming back when the poll
// confirms, Stop writing the capture file onto the drive, Close with and
// without a change; the drive taken out during a capture; a capture the unit
// never starts; read-only; a reply that is no mask; link loss.

#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "link/LinkLoss.h"
#include "link/ui/Frontpanel.h"
#include "livetests/ui/CaptSig.h"
#include "sim/SimFlash.h"
#include "sim/SimSignalingCapture.h"
#include "support/LiveWindowRig.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

struct CaptSigEndToEnd : kvtest::LiveWindowRig<> {
    void SetUp() override
    {
        ASSERT_TRUE(make(true));
        ASSERT_TRUE(startLive());
    }
    template <class F>
    auto onUnit(F f)
    {
        return host.withChain([&](kvsim::SimChain& c) { return f(*kvsim::unitSignalingCapture(c.unit(0))); });
    }
    void withWindow(const std::function<void(CaptSig&)>& body)
    {
        LiveWindowRig::withWindow<CaptSig>("MCaptSig", "CaptSig", body);
    }
    // The controls are back with the caption.
    bool usable(CaptSig& w, const QString& caption)
    {
        return waitFor([&] { return w.butClose->isEnabled() && w.butCapture->text() == caption; });
    }
    std::string log() { return host.commandLog().join(",").toStdString(); }
};

TEST_F(CaptSigEndToEnd, CaptureStopAndCloseSendWhatTheSelectionNeeds)
{
    withWindow([&](CaptSig& w) {
        ASSERT_TRUE(usable(w, "Capture")) << log();
        EXPECT_EQ(count("sigm"), 1);
        EXPECT_EQ(w.channelMask(), "0F0000000F000000");
        EXPECT_TRUE(w.chkSChE[4]->isChecked());

        // Unchanged: "sigc" alone; the controls wait for the poll that shows 0x20.
        QTest::mouseClick(w.butCapture, Qt::LeftButton);
        EXPECT_FALSE(w.butClose->isEnabled());
        ASSERT_TRUE(usable(w, "Stop")) << log();
        EXPECT_TRUE(app->state.poll.UnitStatusFlags & 0x20);
        EXPECT_EQ(count("sigc"), 1);
        EXPECT_EQ(host.commandLog().filter("sigm ").size(), 0);
        EXPECT_FALSE(w.chkNChE[1]->isEnabled());
        ASSERT_TRUE(waitFor([&] { return w.lblTimeVal->text() >= "00:00:03" && w.lblEvents->text() != "--"; }));
        EXPECT_NE(w.lblEvents->text(), "0");

        QTest::mouseClick(w.butCapture, Qt::LeftButton);
        ASSERT_TRUE(usable(w, "Capture")) << log();
        EXPECT_EQ(count("sigs"), 1);
        EXPECT_TRUE(w.chkNChE[1]->isEnabled());
        const auto first = onUnit([](kvsim::SimSignalingCaptureModel& m) { return m.lastFileName; });
        EXPECT_EQ(first, "KVB_0002.DAT");

        // Changed: the mask, then "sigc".
        w.chkSChE[9]->setChecked(true);
        QTest::mouseClick(w.butCapture, Qt::LeftButton);
        ASSERT_TRUE(usable(w, "Stop")) << log();
        const QStringList sent = host.commandLog();
        const qsizetype mask = sent.indexOf("sigm 0F0000000F010000");
        ASSERT_GE(mask, 0) << log();
        EXPECT_EQ(sent.indexOf("sigc", mask), mask + 1) << log();
        EXPECT_EQ(onUnit([](kvsim::SimSignalingCaptureModel& m) { return m.mask; }), "0F0000000F010000");
        QTest::mouseClick(w.butCapture, Qt::LeftButton);
        ASSERT_TRUE(usable(w, "Capture")) << log();

        // Close unchanged: nothing more goes out.
        const int before = int(host.commandLog().filter("sigm ").size());
        QTest::mouseClick(w.butClose, Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
        QTest::qWait(300);
        EXPECT_EQ(host.commandLog().filter("sigm ").size(), before);
    });
    EXPECT_FALSE(app->state.poll.SignalingCaptureOpen);
    EXPECT_EQ(app->state.unit.PollCommand.at(5), '0');

    // Close with a change: the unit keeps the new selection, no capture starts.
    withWindow([&](CaptSig& w) {
        ASSERT_TRUE(usable(w, "Capture"));
        EXPECT_TRUE(w.chkSChE[9]->isChecked());
        QTest::mouseClick(w.butNClrAll, Qt::LeftButton);
        QTest::mouseClick(w.butClose, Qt::LeftButton);
    });
    ASSERT_TRUE(waitFor([&] { return count("sigm 000000000F010000") == 1; })) << log();
    EXPECT_EQ(count("sigc"), 2);
    EXPECT_EQ(onUnit([](kvsim::SimSignalingCaptureModel& m) { return m.mask; }), "000000000F010000");
    EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join(";").toStdString();
}

TEST_F(CaptSigEndToEnd, TheDriveTakenOutClosesTheWindowWithItsMessage)
{
    onUnit([](kvsim::SimSignalingCaptureModel& m) { m.removeDriveAfterPolls = 3; });
    withWindow([&](CaptSig& w) {
        ASSERT_TRUE(usable(w, "Capture"));
        QTest::mouseClick(w.butCapture, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !w.isVisible(); })) << log();
    });
    EXPECT_EQ(ui.platformMessages, QStringList{"|" + CaptSig::NoDriveText});
    EXPECT_FALSE(app->state.poll.SignalingCaptureOpen);
    EXPECT_FALSE(app->state.poll.UnitStatusFlags & 0x80);
}

TEST_F(CaptSigEndToEnd, ACaptureTheUnitNeverStartsGivesTheControlsBack)
{
    onUnit([](kvsim::SimSignalingCaptureModel& m) { m.neverConfirm = true; });
    withWindow([&](CaptSig& w) {
        ASSERT_TRUE(usable(w, "Capture"));
        QTest::mouseClick(w.butCapture, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !ui.platformMessages.isEmpty(); })) << log();
        EXPECT_EQ(ui.platformMessages, QStringList{"|" + CaptSig::NotStartedText});
        EXPECT_EQ(w.butCapture->text(), "Capture");
        EXPECT_TRUE(w.butCapture->isEnabled());
        EXPECT_TRUE(w.chkNChE[1]->isEnabled());
        EXPECT_EQ(count("sigc"), 1);
    });
}

TEST_F(CaptSigEndToEnd, ReadOnlyAndAReplyThatIsNoMask)
{
    onUnit([](kvsim::SimSignalingCaptureModel& m) { m.shortMaskReply = true; });
    app->state.access.ReadOnlyAccess = true;
    withWindow([&](CaptSig& w) {
        ASSERT_TRUE(usable(w, "Stop"));
        EXPECT_FALSE(w.butCapture->isEnabled());
        EXPECT_FALSE(w.chkNChE[1]->isEnabled());
        EXPECT_EQ(w.channelMask(), "0000000000000000");
        ASSERT_TRUE(waitFor([&] { return w.lblTimeVal->text() == "00:00:00" && w.lblEvents->text() == "0"; }));
        w.captureClicked();
        QTest::mouseClick(w.butClose, Qt::LeftButton);
    });
    QTest::qWait(300);
    EXPECT_EQ(count("sigc") + count("sigs"), 0);
    EXPECT_TRUE(host.commandLog().filter("sigm ").isEmpty());
    EXPECT_TRUE(ui.platformMessages.isEmpty());
}

// A "sigm" reply that is no mask: the boxes cannot show what the unit would
// record. The user is told, and Capture writes the selection shown first.
TEST_F(CaptSigEndToEnd, AReplyThatIsNoMaskIsSaidAndCaptureWritesTheSelectionShown)
{
    onUnit([](kvsim::SimSignalingCaptureModel& m) { m.shortMaskReply = true; });
    withWindow([&](CaptSig& w) {
        ASSERT_TRUE(usable(w, "Capture"));
        ASSERT_TRUE(waitFor([&] { return ui.platformMessages.contains("|" + CaptSig::MaskUnreadText); }));
        EXPECT_EQ(w.channelMask(), "0000000000000000");
        QTest::mouseClick(w.chkNChE[1], Qt::LeftButton);
        QTest::mouseClick(w.butCapture, Qt::LeftButton);
        ASSERT_TRUE(usable(w, "Stop")) << log();
    });
    const QStringList log = host.commandLog();
    ASSERT_EQ(log.filter("sigm ").size(), 1);
    EXPECT_EQ(log.lastIndexOf("sigm 0100000000000000") + 1, log.lastIndexOf("sigc"));
    EXPECT_EQ(onUnit([](kvsim::SimSignalingCaptureModel& m) { return m.mask; }), "0100000000000000");
}

TEST_F(CaptSigEndToEnd, LinkLossClosesTheWindowAndTheCaptureGoesOn)
{
    withWindow([&](CaptSig& w) {
        ASSERT_TRUE(usable(w, "Capture"));
        QTest::mouseClick(w.butCapture, Qt::LeftButton);
        ASSERT_TRUE(usable(w, "Stop"));
        app->linkLoss().HandleLinkLost();
        ASSERT_TRUE(waitFor([&] { return !w.isVisible(); }));
    });
    EXPECT_FALSE(app->state.poll.SignalingCaptureOpen);
    EXPECT_TRUE(onUnit([](kvsim::SimSignalingCaptureModel& m) { return m.capturing; }));
    // Opened again: the running capture shows as Stop with the selection shut.
    ASSERT_TRUE(linkUp());
    app->state.access.ReadOnlyAccess = false;
    withWindow([&](CaptSig& w) {
        ASSERT_TRUE(usable(w, "Stop"));
        EXPECT_TRUE(w.butCapture->isEnabled());
        EXPECT_FALSE(w.chkNChE[1]->isEnabled());
        EXPECT_TRUE(w.chkNChE[1]->isChecked());
    });
}

} // namespace
