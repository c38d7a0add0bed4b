// The multi-channel signaling capture window over a fake engine: the boxes
// filled from the held mask, the mask a Capture or Close sends, the controls
// coming back only when a poll confirms (or after five polls with a message),
// the drive going away, read-only, refusals and the status texts.

#include "state/ProgramState.h"
#include "link/LinkEngine.h"
#include "link/TaskRequests.h"
#include "livetests/ui/CaptSig.h"
#include "support/Fakes.h"
#include "support/TextFits.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

constexpr std::uint16_t Drive = 0x80, Running = 0x20;

struct CaptSigRig : ::testing::Test {
    kvtest::EngineRig rig;
    MailboxRegistry mailboxes;
    std::unique_ptr<CaptSig> window;

    void open(const QByteArray& mask, bool e1 = false, std::uint16_t flags = Drive, bool readOnly = false)
    {
        rig.state.unit.LinkEstablished = true;
        rig.state.logon.FramingMode = e1 ? 1 : 0;
        rig.state.access.ReadOnlyAccess = readOnly;
        rig.state.poll.UnitStatusFlags = flags;
        window = std::make_unique<CaptSig>(rig.engine, rig.ui, mailboxes, nullptr, LiveWindow::Hooks{});
        window->show();
        window->opened();
        ASSERT_TRUE(rig.state.poll.SignalingCaptureOpen);
        ASSERT_EQ(rig.state.cmd.CommandListType, 16);
        EXPECT_EQ(rig.state.cmd.CommandList[0], "sigm\r");
        EXPECT_FALSE(window->butClose->isEnabled());
        EXPECT_EQ(window->butCapture->text(), "--");
        EXPECT_EQ(rig.display.caption, "Loading...");
        rig.engine.TaskQueue.fill(-1);
        rig.state.live.ChannelMask = mask;
        window->onMailbox("1");
    }
    void poll(std::uint16_t flags, const QByteArray& elapsed = "00:00:05", const QByteArray& count = "0003")
    {
        rig.state.poll.UnitStatusFlags = flags;
        rig.state.poll.ReplyLines[13] = elapsed;
        rig.state.poll.ReplyLines[14] = count;
        window->onMailbox("2");
    }
    // The lines of the queued list, without their CRs.
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i <= rig.state.cmd.CommandListLast; ++i)
            out << QString::fromLatin1(rig.state.cmd.CommandList[i]).chopped(1);
        return out;
    }
    // The list ran: the queue is free again.
    void listDone(const QString& code = "3")
    {
        rig.engine.TaskQueue.fill(-1);
        window->onMailbox(code);
    }
    QList<int> ticked(bool site) const
    {
        QList<int> out;
        for (int c = 1; c <= 30; ++c)
            if ((site ? window->chkSChE : window->chkNChE)[c]->isChecked())
                out << c;
        return out;
    }
    bool selectionUsable() const
    {
        return window->chkNChE[1]->isEnabled() && window->chkSChE[24]->isEnabled() && window->butNSlctAll->isEnabled()
            && window->butSClrAll->isEnabled();
    }
};

TEST_F(CaptSigRig, BoxesFromTheHeldMaskAndTheMaskOfTheBoxes)
{
    struct Case {
        QByteArray mask;
        bool e1;
        QList<int> network, site;
    };
    const QList<Case> cases{
        {"0F00000000010000", false, {1, 2, 3, 4}, {9}},
        {"0F00000001000000", false, {1, 2, 3, 4}, {1}},
        {"0000002000000000", true, {30}, {}},
        {"0000002000000000", false, {}, {}},           // the fourth byte means nothing on T1
        {"00000000000000", false, {}, {}},             // a reply of another length
        {"0F0000000100000", false, {}, {}},            // 15 digits
        {"0F00000001ZZ0000", false, {}, {}},           // not hexadecimal
        {"FFFFFF3FFFFFFF3F", true, {}, {}},            // filled below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask.toStdString() + (c.e1 ? " E1" : " T1"));
        open(c.mask, c.e1);
        if (c.mask == "FFFFFF3FFFFFFF3F") {
            EXPECT_EQ(ticked(false).size(), 30);
            EXPECT_EQ(ticked(true).size(), 30);
        } else {
            EXPECT_EQ(ticked(false), c.network);
            EXPECT_EQ(ticked(true), c.site);
        }
        EXPECT_EQ(window->butCapture->text(), "Capture");
        EXPECT_TRUE(window->butCapture->isEnabled());
        EXPECT_TRUE(window->butClose->isEnabled());
        EXPECT_TRUE(selectionUsable());
        EXPECT_EQ(window->chkNChE[25]->isEnabled(), c.e1);
        EXPECT_EQ(window->chkSChE[30]->isEnabled(), c.e1);
        EXPECT_EQ(rig.state.unit.PollCommand.at(5), '4');
        EXPECT_EQ(rig.state.cmd.CommandListType, 0);
        EXPECT_EQ(rig.display.caption, "");
        if (c.mask.size() == 16 && c.mask != "0F00000001ZZ0000" && (c.e1 || c.mask.mid(6, 2) == "00")) {
            EXPECT_EQ(window->channelMask(), c.mask);
        }
        window->done(0);
    }
    // Select All and Clear All work on their own side only, over the line's channels.
    open("0000000000000000", false);
    window->selectAll(false, true);
    EXPECT_EQ(window->channelMask(), "FFFFFF0000000000");
    window->selectAll(true, true);
    window->selectAll(false, false);
    EXPECT_EQ(window->channelMask(), "00000000FFFFFF00");
    QTest::mouseClick(window->butNSlctAll, Qt::LeftButton);
    EXPECT_EQ(window->channelMask(), "FFFFFF00FFFFFF00");
    window->done(0);
    open("0000000000000000", true);
    QTest::mouseClick(window->butSSlctAll, Qt::LeftButton);
    EXPECT_EQ(window->channelMask(), "00000000FFFFFF3F");
    EXPECT_TRUE(kvtest::cutTexts(window.get()).isEmpty()) << kvtest::cutTexts(window.get()).join("; ").toStdString();
}

TEST_F(CaptSigRig, CaptureAndStopWaitForThePollThatConfirms)
{
    open("0F00000001000000");
    // Unchanged: "sigc" alone.
    QTest::mouseClick(window->butCapture, Qt::LeftButton);
    EXPECT_EQ(rig.state.cmd.CommandListType, 32);
    EXPECT_EQ(listed(), QStringList{"sigc"});
    EXPECT_EQ(window->butCapture->text(), "Stop");
    EXPECT_FALSE(window->butCapture->isEnabled());
    EXPECT_FALSE(window->butClose->isEnabled());
    EXPECT_FALSE(window->chkNChE[1]->isEnabled());
    EXPECT_EQ(rig.ui.pointers.last(), Pointer::Hourglass);
    // A poll from before the unit started changes nothing.
    poll(Drive);
    EXPECT_FALSE(window->butClose->isEnabled());
    listDone();
    poll(Drive | Running, "00:00:01", "1A2B");
    EXPECT_EQ(window->butCapture->text(), "Stop");
    EXPECT_TRUE(window->butCapture->isEnabled());
    EXPECT_TRUE(window->butClose->isEnabled());
    EXPECT_FALSE(selectionUsable());
    EXPECT_EQ(rig.ui.pointers.last(), Pointer::Default);
    EXPECT_EQ(window->lblTimeVal->text(), "00:00:01");
    EXPECT_EQ(window->lblEvents->text(), "6,699");

    // Stop: "sigs"; the controls come back when the capture has ended.
    QTest::mouseClick(window->butCapture, Qt::LeftButton);
    EXPECT_EQ(listed(), QStringList{"sigs"});
    EXPECT_EQ(window->butCapture->text(), "Capture");
    poll(Drive | Running);
    EXPECT_FALSE(window->butCapture->isEnabled());
    listDone();
    poll(Drive, "00:00:09", "ZZ");
    EXPECT_TRUE(window->butCapture->isEnabled());
    EXPECT_TRUE(selectionUsable());
    EXPECT_EQ(window->lblEvents->text(), "N/A");

    // Changed: the mask first, then "sigc"; the mask is held from now on.
    window->chkNChE[1]->setChecked(false);
    window->chkSChE[24]->setChecked(true);
    QTest::mouseClick(window->butCapture, Qt::LeftButton);
    EXPECT_EQ(listed(), (QStringList{"sigm 0E00000001008000", "sigc"}));
    EXPECT_EQ(rig.state.live.ChannelMask, "0E00000001008000");
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty());
}

TEST_F(CaptSigRig, FivePollsWithoutConfirmationGiveTheControlsBackWithAMessage)
{
    for (bool start : {true, false}) {
        SCOPED_TRACE(start ? "Capture" : "Stop");
        rig.ui.platformMessages.clear();
        open("0F00000001000000", false, start ? Drive : Drive | Running);
        rig.ui.holdPosts = true;
        QTest::mouseClick(window->butCapture, Qt::LeftButton);
        listDone();
        const std::uint16_t unchanged = start ? Drive : Drive | Running;
        for (int i = 1; i < CaptSig::ConfirmPolls; ++i)
            poll(unchanged);
        EXPECT_FALSE(window->butClose->isEnabled());
        poll(unchanged);
        // Shown after the handler returned, never inside it.
        EXPECT_TRUE(rig.ui.platformMessages.isEmpty());
        rig.ui.showPosted();
        rig.ui.holdPosts = false;
        EXPECT_EQ(rig.ui.platformMessages,
                  QStringList{"|" + (start ? CaptSig::NotStartedText : CaptSig::NotStoppedText)});
        EXPECT_EQ(window->butCapture->text(), start ? "Capture" : "Stop");
        EXPECT_TRUE(window->butCapture->isEnabled());
        EXPECT_TRUE(window->butClose->isEnabled());
        EXPECT_EQ(selectionUsable(), start);
        EXPECT_EQ(rig.ui.pointers.last(), Pointer::Default);
        // Later polls say nothing more.
        poll(unchanged);
        EXPECT_EQ(rig.ui.platformMessages.size(), 1);
        window->done(0);
    }
}

TEST_F(CaptSigRig, TheDriveGoingAwayClosesTheWindowWithItsMessage)
{
    open("0F00000001000000", false, Drive | Running);
    rig.ui.holdPosts = true;
    poll(Running);
    EXPECT_TRUE(window->closing());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(rig.state.poll.SignalingCaptureOpen);
    EXPECT_EQ(rig.state.unit.PollCommand.at(5), '0');
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty());
    rig.ui.showPosted();
    EXPECT_EQ(rig.ui.platformMessages, QStringList{"|" + CaptSig::NoDriveText});
    // A failed list closes it without a word.
    rig.ui.platformMessages.clear();
    open("0F00000001000000");
    QTest::mouseClick(window->butCapture, Qt::LeftButton);
    listDone("F");
    EXPECT_TRUE(window->closing());
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty());
    EXPECT_EQ(rig.state.cmd.CommandListType, 0);
}

TEST_F(CaptSigRig, ARunningCaptureAndReadOnlyKeepTheSelectionShut)
{
    open("0F00000001000000", false, Drive | Running);
    EXPECT_EQ(ticked(false), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(window->butCapture->text(), "Stop");
    EXPECT_TRUE(window->butCapture->isEnabled());
    EXPECT_FALSE(selectionUsable());
    window->done(0);

    open("0F00000001000000", false, Drive, true);
    EXPECT_EQ(window->butCapture->text(), "Stop");
    EXPECT_FALSE(window->butCapture->isEnabled());
    EXPECT_TRUE(window->butClose->isEnabled());
    EXPECT_FALSE(selectionUsable());
    poll(Drive);
    poll(Drive | Running);
    EXPECT_FALSE(window->butCapture->isEnabled());
    EXPECT_FALSE(selectionUsable());
    QTest::mouseClick(window->butClose, Qt::LeftButton);
    EXPECT_EQ(rig.state.cmd.CommandListType, 0);
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty());
}

TEST_F(CaptSigRig, CloseSendsAChangedSelectionOnly)
{
    open("0F00000001000000");
    QTest::mouseClick(window->butClose, Qt::LeftButton);
    EXPECT_TRUE(window->closing());
    EXPECT_EQ(rig.state.cmd.CommandListType, 0);

    open("0F00000001000000");
    window->chkSChE[1]->setChecked(false);
    QTest::mouseClick(window->butClose, Qt::LeftButton);
    EXPECT_EQ(rig.state.cmd.CommandListType, 32);
    EXPECT_EQ(listed(), QStringList{"sigm 0F00000000000000"});
    EXPECT_EQ(rig.state.live.ChannelMask, "0F00000000000000");
    EXPECT_FALSE(rig.state.poll.SignalingCaptureOpen);
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty());

    // A held selection that is no mask: unchanged boxes send nothing.
    rig.engine.TaskQueue.fill(-1);
    rig.state.cmd.CommandListType = 0;
    open("0F0000000100000");
    QTest::mouseClick(window->butClose, Qt::LeftButton);
    EXPECT_EQ(rig.state.cmd.CommandListType, 0);
    EXPECT_EQ(rig.ui.platformMessages, QStringList{"|" + CaptSig::MaskUnreadText});
    rig.ui.platformMessages.clear();

    // Busy: the user hears that the selection was not sent; nothing is held.
    open("0F00000001000000");
    rig.state.cmd.CommandListType = 9;
    rig.state.cmd.CommandListOwner = "PRIMon";
    rig.engine.QueueTask(Task::CommandList);
    window->chkNChE[5]->setChecked(true);
    QTest::mouseClick(window->butClose, Qt::LeftButton);
    EXPECT_TRUE(window->closing());
    ASSERT_EQ(rig.ui.platformMessages.size(), 1);
    EXPECT_TRUE(rig.ui.platformMessages[0].contains(CaptSig::SelectionNotSentText));
    EXPECT_EQ(rig.state.live.ChannelMask, "0F00000001000000");
    EXPECT_EQ(rig.state.cmd.CommandListOwner, "PRIMon");
}

TEST_F(CaptSigRig, ARefusedCaptureGivesTheControlsBackAndSaysWhy)
{
    open("0F00000001000000");
    rig.state.cmd.CommandListType = 9;
    rig.state.cmd.CommandListOwner = "PRIMon";
    rig.engine.QueueTask(Task::CommandList);
    window->chkNChE[5]->setChecked(true);
    QTest::mouseClick(window->butCapture, Qt::LeftButton);
    EXPECT_EQ(window->butCapture->text(), "Capture");
    EXPECT_TRUE(window->butCapture->isEnabled());
    EXPECT_TRUE(window->butClose->isEnabled());
    EXPECT_TRUE(selectionUsable());
    EXPECT_EQ(rig.state.live.ChannelMask, "0F00000001000000");
    EXPECT_EQ(rig.ui.platformMessages.size(), 1);

    // Unit text is shown as text: a control character never splits the label.
    poll(Drive, "00:0\n1:02", "0000");
    EXPECT_EQ(window->lblTimeVal->text(), "00:0?1:02");
    EXPECT_EQ(window->lblTimeVal->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->lblEvents->text(), "0");
}

} // namespace
