// The PRI capture window over a fake engine: the listing taken piece by piece
// (3 rows, 10 rows one at a time, the prompt alone), the expanded text in
// three pieces, the status line's odd field counts and large counts, and a
// write refused as busy putting the stored value back.

#include "livetests/ui/PRIMon.h"
#include "support/Fakes.h"
#include "support/OutsideProgram.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <gtest/gtest.h>

using namespace kv;
namespace T = PriMonitorText;

namespace {

// Each test gets a fake engine rig and one window whose first hook counts beeps; the constructor
// sets the link and monitor flags and delivers code "1" before any step, so every test starts from
// an opened window.
struct WindowRig : ::testing::Test {
    kvtest::EngineRig rig;
    MailboxRegistry mailboxes;
    int beeps = 0;
    // Declared after rig, mailboxes and beeps so those exist when the window's constructor takes
    // them.
    PRIMon window{rig.engine, rig.ui, mailboxes, nullptr, PRIMon::Hooks{[this] { ++beeps; }, {}, {}}};

    WindowRig()
    {
        rig.state.unit.LinkEstablished = true;
        rig.state.poll.PriMonitorOpen = true;
        window.onMailbox("1");
    }
    // Status lines reach the window through reply slot 13 followed by code "2".
    void status(const QByteArray& line)
    {
        rig.state.poll.ReplyLines[13] = line;
        window.onMailbox("2");
    }
    // Listing and expanded-text pieces are appended to the engine's reply buffer, then announced
    // with code "3" by default, or "4" where the tests pass it for expanded text.
    void piece(const QByteArray& bytes, const char* code = "3")
    {
        rig.engine.ReplyBuffer += bytes;
        window.onMailbox(code);
    }
    bool queued(int code) const
    {
        return std::find(rig.engine.TaskQueue.begin(), rig.engine.TaskQueue.end(), code) != rig.engine.TaskQueue.end();
    }
    // A status line with 10 frames enables View; clicking it must queue the View task, and filling
    // the queue with -1 afterwards lets later checks see only tasks queued from then on.
    void openView()
    {
        status("0;10;0;00:00:10");
        ASSERT_TRUE(window.butView->isEnabled());
        window.viewClicked();
        ASSERT_TRUE(queued(Task::View));
        rig.engine.TaskQueue.fill(-1);
    }
};

// Each row ends in CR LF, so a cut inside one, as with left(4), leaves an incomplete line.
QByteArray row(int i) { return "frame " + QByteArray::number(i) + "\r\n"; }

TEST_F(WindowRig, ListingOfThreeRowsSelectsRowZeroAtTheEnd)
{
    openView();
    // The third row is cut after four bytes: only the two complete rows are listed, nothing is
    // selected and the list stays disabled while the listing runs.
    piece(row(0) + row(1) + row(2).left(4));
    EXPECT_EQ(window.listCondensed->count(), 2);
    EXPECT_EQ(window.listCondensed->currentRow(), -1);
    EXPECT_FALSE(window.listCondensed->isEnabled());
    // The rest of row 2 and the prompt complete the listing: rows show with a leading space, row 0
    // is chosen, its expanded text is queued and its index stored.
    piece(row(2).mid(4) + ">");
    EXPECT_EQ(window.listCondensed->count(), 3);
    EXPECT_EQ(window.listCondensed->item(2)->text(), " frame 2");
    EXPECT_EQ(window.listCondensed->currentRow(), 0);
    EXPECT_TRUE(queued(Task::ViewExpanded));
    EXPECT_EQ(rig.state.commands.live.SelectedFrameIndex, 0);
}

TEST_F(WindowRig, ListingOfTenRowsKeepsTheNewestInViewWithoutFetching)
{
    openView();
    QList<int> selected;
    for (int i = 0; i < 10; ++i) {
        piece(row(i));
        selected << window.listCondensed->currentRow();
    }
    // The current row stays -1 through seven rows and then tracks the count less five (3 at eight
    // rows, 5 at ten); no expanded text is fetched before the prompt.
    EXPECT_EQ(selected, (QList<int>{-1, -1, -1, -1, -1, -1, -1, 3, 4, 5}));
    EXPECT_FALSE(queued(Task::ViewExpanded));
    piece(">");
    EXPECT_EQ(window.listCondensed->currentRow(), 0);
    EXPECT_EQ(window.lastListRow(), 0);
    EXPECT_TRUE(queued(Task::ViewExpanded));
}

TEST_F(WindowRig, PromptAloneReturnsWithNoMatchingFramesAndOneBeep)
{
    openView();
    // An empty line and the prompt mean no frames matched: the window returns to its capture
    // caption with one beep and fetches nothing.
    piece("\r\n>");
    EXPECT_EQ(window.windowTitle(), T::CaptureCaption);
    EXPECT_EQ(window.lblStatus->text(), T::NoFrames);
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(queued(Task::ViewExpanded));
}

TEST_F(WindowRig, ExpandedTextGrowsInThreePiecesAndAnotherRowEmptiesIt)
{
    openView();
    piece(row(0) + row(1) + ">");
    // The listing's end queued ViewExpanded for row 0; clearing it lets the check after
    // reselecting row 0 show that nothing new was queued.
    rig.engine.TaskQueue.fill(-1);
    // Only complete lines are shown, each with a leading space, and the partial "L2: SA" waits for
    // the next piece; the close button stays disabled until the prompt, and the last line shows
    // without a newline.
    piece("FRAME 1\r\nL2: SA", "4");
    EXPECT_EQ(window.txtExpanded->toPlainText(), " FRAME 1\n");
    EXPECT_FALSE(window.butClose2->isEnabled());
    piece("PI 0\r\nL3", "4");
    EXPECT_EQ(window.txtExpanded->toPlainText(), " FRAME 1\n L2: SAPI 0\n");
    piece("HEX: 08\r\n>", "4");
    EXPECT_EQ(window.txtExpanded->toPlainText(), " FRAME 1\n L2: SAPI 0\n L3HEX: 08");
    EXPECT_TRUE(window.butClose2->isEnabled());
    EXPECT_TRUE(window.listCondensed->isEnabled());

    window.listCondensed->setCurrentRow(0);
    EXPECT_FALSE(queued(Task::ViewExpanded)) << "the row already shown";
    // Choosing another row empties the text, stores its index and queues its fetch; the reply
    // "vexp?" then shows FrameNotAvailable.
    window.listCondensed->setCurrentRow(1);
    EXPECT_TRUE(window.txtExpanded->toPlainText().isEmpty());
    EXPECT_TRUE(queued(Task::ViewExpanded));
    EXPECT_EQ(rig.state.commands.live.SelectedFrameIndex, 1);
    piece("vexp?\r\n>", "4");
    EXPECT_EQ(window.txtExpanded->toPlainText(), T::FrameNotAvailable);
}

TEST_F(WindowRig, StatusLineFieldsAndLargeCounts)
{
    // Counts beyond 16 bits show as sent, and with four fields the written label stays "--".
    status("0;40000;70000;01:02:03");
    EXPECT_EQ(window.lblFrmCntVal->text(), "40000");
    EXPECT_EQ(window.lblFrmErrVal->text(), "70000");
    EXPECT_EQ(window.lblTimeVal->text(), "01:02:03");
    EXPECT_TRUE(window.butView->isEnabled());
    EXPECT_EQ(window.lblWrittenVal->text(), "--");
    // Three fields, five fields and a non-numeric state digit are all ignored, so the labels keep
    // 40000.
    status("0;5;6");
    status("0;5;6;7;8");
    status("x;5;6;7");
    EXPECT_EQ(window.lblFrmCntVal->text(), "40000") << "another field count leaves the labels alone";
    // With capture to flash on, the six-field line's written and lost counts appear only from the
    // second such line, after the first has enabled their labels.
    rig.state.live.pri.CaptureToFlash = 1;
    status("2;4294967295;0;00:00:01;12;3");
    EXPECT_EQ(window.lblFrmCntVal->text(), "4294967295");
    EXPECT_EQ(window.butCapture->text(), T::Stop);
    EXPECT_EQ(window.lblWrittenVal->text(), "--") << "shown only once the labels are enabled";
    status("2;4294967295;0;00:00:02;13;4");
    EXPECT_EQ(window.lblWrittenVal->text(), "13");
    EXPECT_EQ(window.lblLostVal->text(), "4");
}

TEST_F(WindowRig, WriteRefusedAsBusyPutsTheStoredValueBack)
{
    status("0;0;0;00:00:00");
    ASSERT_TRUE(window.cbxDchan->isEnabled());
    // CommandList as the current task makes the engine busy, so choosing index 4 is refused: the
    // box returns to the stored index 0, the store is unchanged and one message mentioning busy is
    // shown.
    rig.engine.CurrentTask = Task::CommandList;
    window.cbxDchan->setCurrentIndex(4);
    emit window.cbxDchan->activated(4);
    EXPECT_EQ(window.cbxDchan->currentIndex(), rig.state.live.pri.TimeSlotIndex);
    EXPECT_EQ(rig.state.live.pri.TimeSlotIndex, 0);
    ASSERT_EQ(rig.ui.platformMessages.size(), 1);
    EXPECT_TRUE(rig.ui.platformMessages[0].contains("busy"));
}

TEST_F(WindowRig, BoxesThatTheUnitsCodesBringArePostedNotShownInsideTheHandler)
{
    // With posts held, messages wait until showPosted, which tells a box opened inside a handler
    // from one posted by it.
    rig.ui.holdPosts = true;
    // The listing's end chooses the first row, and the full queue refuses it.
    openView();
    rig.engine.TaskQueue = {Task::Wait, Task::Wait, Task::Wait, Task::Wait, -1};
    piece(row(0) + ">");
    // The refusal's box must not appear while the listing handler runs; it appears once posts are
    // shown.
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty()) << "shown inside the handler";
    rig.ui.showPosted();
    EXPECT_EQ(rig.ui.platformMessages.size(), 1);
    rig.engine.TaskQueue.fill(-1);
    window.closeViewClicked();

    // A setting the unit refused: "F" closes the window, then the box says so.
    status("0;0;0;00:00:00");
    ASSERT_TRUE(window.cbxDchan->isEnabled());
    window.cbxDchan->setCurrentIndex(4);
    emit window.cbxDchan->activated(4);
    ASSERT_TRUE(queued(Task::CommandList));
    window.onMailbox("F");
    EXPECT_EQ(rig.ui.platformMessages.size(), 1) << "shown inside the handler";
    EXPECT_FALSE(window.isVisible());
    rig.ui.showPosted();
    ASSERT_EQ(rig.ui.platformMessages.size(), 2);
    EXPECT_TRUE(rig.ui.platformMessages[1].contains("The unit refused the \""));
}

TEST_F(WindowRig, CallReferenceAndNumberBoxKeys)
{
    // Layer filter 1 with layer-3 filter 1 enables the call reference box and leaves the
    // called-number box disabled.
    rig.state.live.pri.LayerFilter = 1;
    rig.state.live.pri.Layer3Filter = 1;
    status("0;0;0;00:00:00");
    ASSERT_TRUE(window.mskCRV->isEnabled());
    ASSERT_FALSE(window.tbxCalledParty->isEnabled());
    // written reads the first command-list entry; ack clears the queue and delivers code "5"
    // before the next write.
    auto written = [&] { return rig.state.cmd.CommandList[0]; };
    auto ack = [&] {
        rig.engine.TaskQueue.fill(-1);
        window.onMailbox("5");
    };

    // 5 and Enter with the caret after it: 005.
    window.mskCRV->clear();
    QTest::keyClick(window.mskCRV, Qt::Key_5);
    // The letter is refused, so only "5" remains; Return then pads it to 005, writes four digits
    // and stores 5.
    QTest::keyClick(window.mskCRV, Qt::Key_X);
    EXPECT_EQ(window.mskCRV->text(), "5");
    QTest::keyClick(window.mskCRV, Qt::Key_Return);
    EXPECT_EQ(window.mskCRV->text(), "005");
    EXPECT_EQ(written(), "crvv 0005\r");
    EXPECT_EQ(rig.state.live.pri.CrvFilter, 5);
    ack();
    // A fourth digit is dropped.
    QTest::keyClick(window.mskCRV, Qt::Key_9);
    EXPECT_EQ(window.mskCRV->text(), "005");

    // Number boxes: 24 digits at most, ESC restores without a write.
    rig.state.live.pri.Layer3Filter = 0;
    QTest::mouseClick(window.optFilter[2], Qt::LeftButton);
    EXPECT_EQ(written(), "l3fi called number\r");
    ack();
    ASSERT_TRUE(window.tbxCalledParty->isEnabled());
    // Twenty-five sevens and a letter leave 24 sevens; Escape restores the stored empty number and
    // writes nothing.
    QTest::keyClicks(window.tbxCalledParty, QString(25, u'7') + "A");
    EXPECT_EQ(window.tbxCalledParty->text(), QString(24, u'7'));
    QTest::keyClick(window.tbxCalledParty, Qt::Key_Escape);
    EXPECT_EQ(window.tbxCalledParty->text(), "");
    EXPECT_EQ(written(), "l3fi called number\r") << "no write";
    // '#' and '*' are kept, and Return writes and stores the number.
    QTest::keyClicks(window.tbxCalledParty, "555#*");
    QTest::keyClick(window.tbxCalledParty, Qt::Key_Return);
    EXPECT_EQ(written(), "cpnu 555#*\r");
    EXPECT_EQ(rig.state.live.pri.CalledNumberFilter, "555#*");
}

TEST_F(WindowRig, TabLeavesTheFilterBoxesAndARefusedEnterSaysSoOnce)
{
    status("0;0;0;00:00:00");
    // The window is shown and made active so focus changes are real; each box is enabled directly
    // so Tab and Shift+Tab can be tried on all three.
    window.show();
    window.activateWindow();
    ASSERT_TRUE(kvtest::WaitForWindowActive(&window));
    for (QLineEdit* box : {window.mskCRV, window.tbxCalledParty, window.txtCallingParty}) {
        box->setEnabled(true);
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            box->setFocus();
            ASSERT_TRUE(box->hasFocus());
            QTest::keyClick(box, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            EXPECT_FALSE(box->hasFocus()) << box->objectName().toStdString() << " " << key;
        }
    }
    EXPECT_TRUE(rig.ui.platformMessages.isEmpty()) << "leaving an unchanged box writes nothing";

    // Enter while the unit is busy: the refusal's box takes the focus, and
    // that focus change does not write (and refuse) a second time.
    rig.engine.CurrentTask = Task::CommandList;
    // While the busy message is shown the focus moves to the close button, a focus-out that could
    // write again; each Enter must give one message and leave the box empty.
    rig.ui.whileShown = [&] { window.butClose->setFocus(); };
    for (QLineEdit* box : {window.tbxCalledParty, window.txtCallingParty}) {
        rig.ui.platformMessages.clear();
        box->setFocus();
        QTest::keyClicks(box, "555");
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(rig.ui.platformMessages.size(), 1) << box->objectName().toStdString();
        EXPECT_EQ(box->text(), "");
    }
    window.hide();
}

// Each setting the unit holds out of range shows no value of its own, is
// marked, and takes a write of any valid value, even the one held before.
TEST(PriMonitorOutOfRange, EachControlIsMarkedAndTakesAWrite)
{
    // Each case names the setting held out of range, how its control shows no value, which widget
    // is marked, the user action that picks a valid value and the line expected to be written.
    struct Case {
        QByteArray word;
        std::function<bool(PRIMon&)> showsNothing;
        QWidget* (*marked)(PRIMon&);
        std::function<void(PRIMon&)> choose;
        QByteArray written;
    };
    const Case cases[] = {
        {"dchn", [](PRIMon& w) { return w.cbxDchan->currentIndex() == -1 && w.cbxDchan->placeholderText() == "99"; },
         [](PRIMon& w) -> QWidget* { return w.cbxDchan; },
         [](PRIMon& w) { emit w.cbxDchan->activated(0); }, "dchn 01\r"},
        {"layf", [](PRIMon& w) { return !w.optLayer[0]->isChecked() && !w.optLayer[1]->isChecked(); },
         [](PRIMon& w) -> QWidget* { return w.lblLayer; },
         [](PRIMon& w) { QTest::mouseClick(w.optLayer[0], Qt::LeftButton); }, "layf all\r"},
        {"l3fi", [](PRIMon& w) {
             for (QRadioButton* o : w.optFilter)
                 if (o->isChecked())
                     return false;
             return !w.mskCRV->isEnabled();
         },
         [](PRIMon& w) -> QWidget* { return w.lblCRV; },
         [](PRIMon& w) { QTest::mouseClick(w.optFilter[0], Qt::LeftButton); }, "l3fi all\r"},
        {"crvv", [](PRIMon& w) { return w.mskCRV->text().isEmpty() && w.mskCRV->placeholderText() == "99"; },
         [](PRIMon& w) -> QWidget* { return w.mskCRV; },
         [](PRIMon& w) { QTest::keyClicks(w.mskCRV, "000"); }, "crvv 0000\r"},
        {"ctfl", [](PRIMon& w) { return w.chkCTFL->checkState() == Qt::PartiallyChecked; },
         [](PRIMon& w) -> QWidget* { return w.chkCTFL; },
         [](PRIMon& w) { QTest::mouseClick(w.chkCTFL, Qt::LeftButton); }, "ctfl enable\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        kvtest::EngineRig rig;
        MailboxRegistry mailboxes;
        PRIMon window{rig.engine, rig.ui, mailboxes, nullptr, PRIMon::Hooks{}};
        rig.state.unit.LinkEstablished = true;
        rig.state.poll.PriMonitorOpen = true;
        PriMonitorSettings& p = rig.state.live.pri;
        // Layer filter 1 enables the layer-3 options, and the call reference box also needs
        // layer-3 filter 1, so each tested control can take input.
        p.LayerFilter = c.word == "l3fi" || c.word == "crvv" ? 1 : 0;
        p.Layer3Filter = c.word == "crvv" ? 1 : 0;
        // Only this case's setting is held out of range, with the text "99".
        p.OutOfRange = {{c.word, "99"}};
        window.onMailbox("1");
        rig.state.poll.ReplyLines[13] = "0;0;0;00:00:00";
        window.onMailbox("2");
        window.show();
        EXPECT_TRUE(c.showsNothing(window));
        QWidget* marked = c.marked(window);
        // Marking sets the outOfRange property, a red foreground and a tooltip quoting the held
        // value; a write clears all three and empties the held map.
        EXPECT_TRUE(marked->property("outOfRange").toBool());
        EXPECT_EQ(marked->palette().color(marked->foregroundRole()), QColor(Qt::red));
        EXPECT_EQ(marked->toolTip(), T::OutOfRange("99"));
        c.choose(window);
        EXPECT_EQ(rig.state.cmd.CommandList[0], c.written);
        EXPECT_TRUE(p.OutOfRange.isEmpty());
        EXPECT_FALSE(marked->property("outOfRange").toBool());
        EXPECT_NE(marked->palette().color(marked->foregroundRole()), QColor(Qt::red));
        window.hide();
    }
}

} // namespace
