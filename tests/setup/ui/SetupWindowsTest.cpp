// The setup windows over an engine on fake lines: what each opening shows, what
// OK queues (and when the held values change), the threshold box's keys, and
// the "2" and "F" codes. The windows are shown without waiting here; the
// end-to-end tests run them modally against the simulated unit.

#include "link/CommandListTask.h"
#include "setup/SetupCommands.h"
#include "setup/ui/EntryBox.h"
#include "setup/ui/SetupCall.h"
#include "setup/ui/SetupEvents.h"
#include "setup/ui/SetupGPRS.h"
#include "setup/ui/SetupHrdw.h"
#include "setup/ui/SetupInterface.h"
#include "setup/ui/SetupMisc.h"
#include "support/OutsideProgram.h"
#include "support/SetupWindowRig.h"
#include "support/TextFits.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

struct Rig : kvtest::SetupWindowRig {
    SetupMisc misc{context()};
    SetupEvents site{EventSide::Site, context()};
    SetupEvents network{EventSide::Network, context()};

    Rig()
    {
        for (SetupWindow* w : {static_cast<SetupWindow*>(&misc), static_cast<SetupWindow*>(&site),
                               static_cast<SetupWindow*>(&network)})
            prepare(*w);
    }
    UnitParameterSet& held() { return link.state.setup; }
};

// Types into a box and leaves it, as a user would.
void typeAndLeave(ThresholdBox* box, const QString& text, QWidget* next)
{
    box->setFocus();
    QTest::keyClicks(box, text);
    next->setFocus();
}

TEST(SetupMiscWindow, OpeningShowsHeldValuesAndNotAvailableRows)
{
    Rig r;
    r.held().MiscEvents.ExternalAlarmEnabled = 0;
    r.held().MiscEvents.ExternalAlarmTarget = 5;
    r.held().MiscEvents.ClockSlipThreshold = {0, 3600};
    r.held().MiscEvents.PowerFailureTarget = 2;
    r.link.display.caption = "Loading...";
    r.open(r.misc);
    EXPECT_TRUE(r.misc.isVisible());
    EXPECT_EQ(r.misc.windowTitle(), "Setup Miscellaneous Events");
    EXPECT_EQ(r.link.display.caption, "");
    EXPECT_TRUE(r.link.state.shell.readFlags.MiscEventsRead);
    EXPECT_EQ(r.misc.cbxMiscThres[0]->currentText(), "Call Two");
    EXPECT_TRUE(r.misc.lblAlrmNtfy->isVisible());
    EXPECT_FALSE(r.misc.cbxMiscThres[2]->isVisible());
    EXPECT_EQ(r.misc.mskClkThres[0]->text(), "    0");
    EXPECT_TRUE(r.misc.lblClkThresNtfy[0]->isVisible());
    EXPECT_EQ(r.misc.mskClkThres[1]->text(), "3,600");
    EXPECT_TRUE(r.misc.cbxClkThres[1]->isVisible());
    // Ticking the external alarm shows its list with the held value.
    r.misc.chkAlarm->click();
    EXPECT_TRUE(r.misc.cbxMiscThres[2]->isVisible());
    EXPECT_FALSE(r.misc.lblAlrmNtfy->isVisible());
    EXPECT_EQ(r.misc.cbxMiscThres[2]->currentIndex(), 5);
}

TEST(SetupMiscWindow, OkQueuesOnlyTheChangesAndHoldsThemOnceAccepted)
{
    Rig r;
    r.open(r.misc);
    r.misc.cbxMiscThres[0]->setCurrentIndex(NotificationTarget::RelayOut);
    r.misc.sscOK->click();
    EXPECT_EQ(r.queued(), QStringList{"npfe relay out\r"});
    EXPECT_EQ(r.link.state.cmd.CommandListType, 25);
    EXPECT_EQ(r.held().MiscEvents.PowerFailureTarget, NotificationTarget::RelayOut);
    EXPECT_EQ(r.link.display.caption, "Writing...");
    EXPECT_FALSE(r.misc.sscOK->isEnabled()) << "OK is disabled while the list is waiting";
    EXPECT_TRUE(r.misc.isVisible());
    // "2": done.
    r.misc.onMailbox("2");
    EXPECT_FALSE(r.misc.isVisible());
    EXPECT_EQ(r.link.display.caption, "");
    EXPECT_EQ(r.link.state.cmd.CommandListType, 0);

    // Reopened: nothing changed, OK hides without a list.
    r.open(r.misc);
    EXPECT_TRUE(r.misc.sscOK->isEnabled());
    EXPECT_EQ(r.misc.cbxMiscThres[0]->currentIndex(), NotificationTarget::RelayOut);
    r.misc.sscOK->click();
    EXPECT_FALSE(r.misc.isVisible());
    EXPECT_TRUE(r.queued().isEmpty());
}

TEST(SetupMiscWindow, ThresholdsAndTheExternalAlarm)
{
    Rig r;
    r.held().MiscEvents.ExternalAlarmEnabled = 1;
    r.held().MiscEvents.ExternalAlarmTarget = 3;
    r.open(r.misc);
    // 120 over "    0": the list shows as soon as the 1 is typed.
    ThresholdBox* quarter = r.misc.mskClkThres[0];
    quarter->setFocus();
    QTest::keyClicks(quarter, "1");
    EXPECT_TRUE(r.misc.cbxClkThres[0]->isVisible());
    QTest::keyClicks(quarter, "2x0"); // the letter is swallowed
    EXPECT_EQ(quarter->text(), "120");
    // 5000 in the one-hour box becomes 3,600 when it is left.
    typeAndLeave(r.misc.mskClkThres[1], "5000", r.misc.chkAlarm);
    EXPECT_EQ(r.misc.mskClkThres[1]->text(), "3,600");
    EXPECT_EQ(quarter->text(), "  120");
    // Unticking the external alarm writes only its enable; its target stays.
    r.misc.chkAlarm->click();
    r.misc.sscOK->click();
    EXPECT_EQ(r.queued(), (QStringList{"eaie disable\r", "cks1 120\r", "cksh 3,600\r"}));
    EXPECT_EQ(r.held().MiscEvents.ClockSlipThreshold, (std::array<int, 2>{120, 3600}));
    EXPECT_EQ(r.held().MiscEvents.ExternalAlarmEnabled, 0);
    EXPECT_EQ(r.held().MiscEvents.ExternalAlarmTarget, 3);
}

TEST(SetupMiscWindow, RefusedListChangesNothingAndKeepsTheWindowOpen)
{
    Rig r;
    r.open(r.misc);
    // Another window's list is waiting: the unit is busy.
    ASSERT_TRUE(RequestCommandList(r.link.engine, "SetupSite", 1, {CommandLine{"iste", {}}}).ok());
    r.misc.cbxMiscThres[1]->setCurrentIndex(4);
    r.misc.sscOK->click();
    EXPECT_TRUE(r.misc.isVisible());
    EXPECT_EQ(r.held().MiscEvents.MemoryFullTarget, 0);
    EXPECT_EQ(r.link.state.cmd.CommandListOwner, "SetupSite");
    ASSERT_EQ(r.link.ui.platformMessages.size(), 1);
    EXPECT_TRUE(r.link.ui.platformMessages[0].contains("busy"));
    EXPECT_TRUE(r.misc.sscOK->isEnabled());
    EXPECT_EQ(r.link.display.caption, "");

    // View-only access: OK is disabled at the opening, and a click does nothing.
    Rig v;
    v.link.state.access.ReadOnlyAccess = true;
    v.open(v.misc);
    EXPECT_FALSE(v.misc.sscOK->isEnabled());
    v.misc.cbxMiscThres[1]->setCurrentIndex(4);
    v.misc.okClicked();
    EXPECT_TRUE(v.queued().isEmpty());
    EXPECT_EQ(v.held().MiscEvents.MemoryFullTarget, 0);
    EXPECT_TRUE(v.misc.sscCancel->isEnabled());
}

TEST(SetupMiscWindow, FailureNamesTheWordWithTheTimerStoppedAndClearsTheFlag)
{
    Rig r;
    r.open(r.misc);
    r.misc.cbxClkThres[0]->setCurrentIndex(1);
    r.misc.cbxMiscThres[0]->setCurrentIndex(1);
    r.misc.sscOK->click();
    ASSERT_EQ(r.queued(), (QStringList{"ncs1 call one\r", "npfe call one\r"}));
    r.link.state.cmd.CommandListIndex = 0;
    bool tickingUnderBox = true;
    r.link.ui.whileShown = [&] { tickingUnderBox = r.link.engine.TimerEnabled; };
    r.misc.onMailbox("F");
    ASSERT_EQ(r.link.ui.boxes.size(), 1);
    EXPECT_EQ(r.link.ui.boxes[0].text, "Unable to write parameter \"ncs1\".");
    EXPECT_EQ(r.link.ui.boxes[0].width, 7780);
    EXPECT_EQ(r.link.ui.boxes[0].height, 1800);
    EXPECT_FALSE(tickingUnderBox);
    EXPECT_TRUE(r.link.engine.TimerEnabled);
    EXPECT_FALSE(r.misc.isVisible());
    EXPECT_FALSE(r.link.state.shell.readFlags.MiscEventsRead);
    EXPECT_EQ(r.link.state.cmd.CommandListType, 0);
}

TEST(SetupMiscWindow, FailureBoxComesAfterTheListHandedTheLineOverAndRepliesUnderItArriveWhole)
{
    // The third refusal: the window hears "F" inside the list's handler, the
    // handler ends the run and hands the line to the status poll, and only
    // then the box shows. The poll's reply, half of it come under the box,
    // reaches the poll whole.
    Rig r;
    CommandListTask list(r.link.engine, r.mailboxes);
    list.Install();
    QList<QByteArray> pollReplies;
    r.link.record(Task::StatusPoll, [&](int flags) {
        if (flags & TaskEvent::ReplyComplete)
            pollReplies << r.link.engine.ReceiveBuffer;
    });
    r.link.state.port.ConnectionType = 1;
    r.link.serial.openState = true;
    r.open(r.misc);
    r.link.ui.holdPosts = true;
    r.misc.cbxClkThres[0]->setCurrentIndex(1);
    r.misc.sscOK->click();
    r.link.engine.NextTask(); // the poll hands the line to the queued list
    ASSERT_EQ(r.link.engine.CurrentTask, Task::CommandList);
    for (int i = 0; i < 3; ++i)
        r.link.reply("ncs1?");
    EXPECT_EQ(r.link.written(), (QStringList{"ncs1 call one\r", "ncs1 call one\r", "ncs1 call one\r"}));
    EXPECT_EQ(r.link.engine.CurrentTask, Task::StatusPoll);
    EXPECT_FALSE(r.link.engine.HandlerRunning());
    EXPECT_TRUE(r.link.ui.boxes.isEmpty()) << "shown inside the handler";
    EXPECT_FALSE(r.misc.isVisible());
    EXPECT_EQ(r.link.state.cmd.CommandListType, 0);

    bool tickingUnderBox = true;
    r.link.ui.whileShown = [&] {
        tickingUnderBox = r.link.engine.TimerEnabled;
        r.link.serial.receive("winr 00\r\nLINE1");
    };
    r.link.ui.showPosted();
    ASSERT_EQ(r.link.ui.boxes.size(), 1);
    EXPECT_EQ(r.link.ui.boxes[0].text, "Unable to write parameter \"ncs1\".");
    EXPECT_FALSE(tickingUnderBox);
    EXPECT_TRUE(r.link.engine.TimerEnabled);
    EXPECT_TRUE(pollReplies.isEmpty());
    r.link.serial.receive("\r\nLINE2\r\n>");
    EXPECT_EQ(pollReplies, QList<QByteArray>{"winr 00\r\nLINE1\r\nLINE2\r\n>"});
    EXPECT_EQ(r.link.written().size(), 3) << "nothing sent again";
}

TEST(SetupMiscWindow, OpeningIsPostedAndShowsOnceTheHandlerReturned)
{
    Rig r;
    r.link.ui.holdPosts = true;
    r.misc.onMailbox("1");
    EXPECT_FALSE(r.misc.isVisible()) << "shown inside the handler";
    r.misc.onMailbox("1"); // read again before it showed: still one window
    ASSERT_EQ(r.link.ui.posted.size(), 1);
    r.link.ui.showPosted();
    EXPECT_TRUE(r.misc.isVisible());
}

TEST(SetupMiscWindow, ALinkThatGoesBeforeThePostedShowLeavesTheWindowUnshown)
{
    Rig r;
    r.link.state.unit.LinkEstablished = true;
    r.link.ui.holdPosts = true;
    r.misc.onMailbox("1");
    r.link.state.unit.LinkEstablished = false; // lost before the show ran
    r.link.ui.showPosted();
    EXPECT_FALSE(r.misc.isVisible());
    // The next reading over a new link shows it as usual.
    r.link.state.unit.LinkEstablished = true;
    r.misc.onMailbox("1");
    r.link.ui.showPosted();
    EXPECT_TRUE(r.misc.isVisible());
}

TEST(SetupMiscWindow, CancelAndTheCloseBoxOnlyHide)
{
    Rig r;
    r.open(r.misc);
    r.misc.cbxMiscThres[1]->setCurrentIndex(6);
    r.misc.sscCancel->click();
    EXPECT_FALSE(r.misc.isVisible());
    EXPECT_TRUE(r.queued().isEmpty());
    r.open(r.misc);
    EXPECT_EQ(r.misc.cbxMiscThres[1]->currentIndex(), 0) << "the edit is gone, the held value shows";
    r.misc.close();
    EXPECT_FALSE(r.misc.isVisible());
    EXPECT_EQ(r.mailboxes.window("SetupMisc"), &r.misc);
}

TEST(SetupEventsWindow, HeldValuesShowInFullAndAreNeverRewrittenUnedited)
{
    Rig r;
    EventSettings& e = r.held().SiteEvents;
    e.AlarmEnabled = {1, 0, 1, 1, 1};
    e.LineThreshold = {0, 900, 10000, 12, 3600, -1, 1, 2};
    e.AlarmTarget[1] = 4;
    r.open(r.site);
    EXPECT_EQ(r.site.windowTitle(), "Setup Site Events");
    EXPECT_EQ(r.site.SSTab1->count(), 3);
    EXPECT_EQ(r.site.SSTab1->tabText(1), "Thresholds - Line");
    EXPECT_EQ(r.site.mskLThres[0]->text(), "    0");
    EXPECT_EQ(r.site.mskLThres[1]->text(), "  900");
    EXPECT_EQ(r.site.mskLThres[2]->text(), "10,000");
    EXPECT_EQ(r.site.mskLThres[5]->text(), "   -1");
    EXPECT_EQ(r.site.mskLThres[4]->text(), "3,600");
    r.site.SSTab1->setCurrentIndex(1);
    EXPECT_TRUE(r.site.lblLthresNtfy[0]->isVisible());
    EXPECT_EQ(r.site.lblLthresNtfy[0]->text(), "Not Available");
    EXPECT_FALSE(r.site.cbxLThres[0]->isVisible());
    EXPECT_TRUE(r.site.cbxLThres[1]->isVisible());
    r.site.SSTab1->setCurrentIndex(0);
    EXPECT_TRUE(r.site.lblAlrmNtfy[1]->isVisible());
    EXPECT_EQ(r.site.cbxalarm[1]->currentIndex(), 4);
    // OK with nothing typed: 10,000 and -1 are not written back cut or clamped.
    r.site.sscOK->click();
    EXPECT_FALSE(r.site.isVisible());
    EXPECT_TRUE(r.queued().isEmpty());
}

TEST(SetupEventsWindow, TabbingThroughUneditedBoxesKeepsWhatTheyShow)
{
    Rig r;
    r.held().SiteEvents.LineThreshold = {1000, -1, 10000, 0, 3600, 3600, 3600, 3600};
    r.open(r.site);
    r.site.SSTab1->setCurrentIndex(1);
    for (int i : {0, 1, 2}) {
        r.site.mskLThres[i]->setFocus();
        r.site.mskLThres[i + 1]->setFocus();
    }
    EXPECT_EQ(r.site.mskLThres[0]->text(), "1,000");
    EXPECT_EQ(r.site.mskLThres[1]->text(), "   -1");
    EXPECT_EQ(r.site.mskLThres[2]->text(), "10,000");
    r.site.sscOK->click();
    EXPECT_TRUE(r.queued().isEmpty());
}

TEST(SetupEventsWindow, TextArrivingOtherThanByKeysPassesTheKeyRules)
{
    Rig r;
    r.open(r.site);
    r.site.SSTab1->setCurrentIndex(1);
    ThresholdBox* box = r.site.mskLThres[0];
    box->setFocus();
    // An input method committing text, as a middle-click paste inserts it.
    QInputMethodEvent commit;
    commit.setCommitString("4x5,6");
    QApplication::sendEvent(box, &commit);
    EXPECT_EQ(box->text(), "45,6");
    QInputMethodEvent junk;
    junk.setCommitString("-ab");
    QApplication::sendEvent(box, &junk);
    EXPECT_EQ(box->text(), "45,6");
}

TEST(SetupEventsWindow, ThresholdBoxKeysClampEscapeAndEnter)
{
    Rig r;
    r.held().SiteEvents.LineThreshold = {900, 900, 900, 0, 1000, 3600, 3600, 3600};
    r.open(r.site);
    r.site.SSTab1->setCurrentIndex(1);
    ThresholdBox* quarter = r.site.mskLThres[0];
    ThresholdBox* hour = r.site.mskLThres[4];

    // Left with 5000 in a 15-minute box: 900 after two blanks; 99999 in an
    // hour box: 3,600; left empty: "    0" with "Not Available".
    typeAndLeave(quarter, "5000", hour);
    EXPECT_EQ(quarter->text(), "  900");
    typeAndLeave(hour, "99999", quarter);
    EXPECT_EQ(hour->text(), "3,600");
    quarter->setFocus();
    QTest::keyClick(quarter, Qt::Key_Backspace);
    hour->setFocus();
    EXPECT_EQ(quarter->text(), "    0");
    EXPECT_TRUE(r.site.lblLthresNtfy[0]->isVisible());
    EXPECT_FALSE(r.site.cbxLThres[0]->isVisible());

    // Esc after typing 0 over 900 puts 900 back, keeps the list and goes to Cancel.
    ThresholdBox* second = r.site.mskLThres[1];
    second->setFocus();
    QTest::keyClicks(second, "0");
    EXPECT_EQ(second->text(), "0");
    QTest::keyClick(second, Qt::Key_Escape);
    EXPECT_EQ(second->text(), "  900");
    EXPECT_TRUE(r.site.cbxLThres[1]->isVisible());
    EXPECT_TRUE(r.site.sscCancel->hasFocus());
    EXPECT_TRUE(r.site.isVisible());
    EXPECT_FALSE(second->edited());

    // Typing "0" over "    0" keeps "Not Available"; "5" shows the list at once.
    ThresholdBox* exz = r.site.mskLThres[3];
    exz->setFocus();
    QTest::keyClicks(exz, "0");
    EXPECT_FALSE(r.site.cbxLThres[3]->isVisible());
    QTest::keyClick(exz, Qt::Key_Backspace);
    QTest::keyClicks(exz, "5");
    EXPECT_TRUE(r.site.cbxLThres[3]->isVisible());

    // Enter: to the row's list when the value is not 0, to OK when it is 0.
    QTest::keyClick(exz, Qt::Key_Return);
    EXPECT_TRUE(r.site.cbxLThres[3]->hasFocus());
    EXPECT_TRUE(r.site.isVisible()) << "Enter never presses OK";
    exz->setFocus();
    QTest::keyClick(exz, Qt::Key_Backspace);
    QTest::keyClick(exz, Qt::Key_Return);
    EXPECT_TRUE(r.site.sscOK->hasFocus());

    // OK writes the edited rows, by the box's text.
    r.site.sscOK->click();
    EXPECT_EQ(r.queued(), (QStringList{"l1es 0\r", "lhes 3,600\r"}));
    EXPECT_EQ(r.link.state.cmd.CommandListType, 23);
    EXPECT_EQ(r.held().SiteEvents.LineThreshold[0], 0);
}

// Another window taking the activation, or a list's popup opening, neither
// leaves a threshold box nor enters it again: back in it, typing goes on
// where the user was (4, away, 5 is 45) and what was typed is written.
TEST(SetupThresholdBoxes, AnotherWindowOrAPopupNeitherLeavesNorEntersTheBox)
{
    enum class Away { AnotherWindow, APopup };
    struct Box {
        const char* name;
        std::function<ThresholdBox*(Rig&)> open;
        const char* written;
    };
    const QList<Box> boxes{
        {"site line threshold",
         [](Rig& r) {
             r.open(r.site);
             r.site.SSTab1->setCurrentIndex(1);
             return r.site.mskLThres[0];
         },
         "l1es 45\r"},
        {"network path threshold",
         [](Rig& r) {
             r.open(r.network);
             r.network.SSTab1->setCurrentIndex(2);
             return r.network.mskPThres[0];
         },
         "p1en 45\r"},
        {"clock-slip threshold",
         [](Rig& r) {
             r.open(r.misc);
             return r.misc.mskClkThres[0];
         },
         "cks1 45\r"},
    };
    for (const Box& b : boxes) {
        for (Away away : {Away::AnotherWindow, Away::APopup}) {
            SCOPED_TRACE(std::string(b.name) + (away == Away::AnotherWindow ? ", another window" : ", a popup"));
            Rig r;
            ThresholdBox* box = b.open(r);
            QWidget* window = box->window();
            box->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(box->hasFocus());
            QTest::keyClicks(box, "4");
            if (away == Away::AnotherWindow) {
                QWidget other;
                other.show();
                other.activateWindow();
                ASSERT_TRUE(kvtest::WaitForWindowActive(&other));
                window->activateWindow();
                ASSERT_TRUE(kvtest::WaitForWindowActive(window));
            } else {
                QComboBox list(window);
                list.addItems({"one", "two"});
                list.show();
                list.showPopup();
                ASSERT_TRUE(kvtest::WaitUntil([&] { return QApplication::activePopupWidget() != nullptr; }));
                list.hidePopup();
                ASSERT_TRUE(kvtest::WaitUntil([&] { return QApplication::activePopupWidget() == nullptr; }));
                box->setFocus(Qt::PopupFocusReason);
            }
            ASSERT_TRUE(box->hasFocus());
            EXPECT_EQ(box->text().toStdString(), "4") << "left while away";
            QTest::keyClicks(box, "5");
            EXPECT_EQ(box->text().toStdString(), "45");
            static_cast<SetupWindow*>(window)->sscOK->click();
            EXPECT_EQ(r.queued().join("|").toStdString(), b.written);
        }
    }

    // The window hidden while another one has the activation (the link went):
    // at the next opening the box is entered afresh, its text selected.
    Rig r;
    boxes[0].open(r);
    ThresholdBox* box = r.site.mskLThres[1];
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(box, "4");
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(kvtest::WaitForWindowActive(&other));
    r.site.hideWindow();
    r.open(r.site);
    box->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(box, "7");
    EXPECT_EQ(box->text().toStdString(), "7");
}

TEST(SetupEventsWindow, EnterStaysWithOkDisabled)
{
    Rig r;
    r.link.state.access.ReadOnlyAccess = true;
    r.open(r.network);
    r.network.SSTab1->setCurrentIndex(2);
    ThresholdBox* box = r.network.mskPThres[0];
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(box->hasFocus());
}

TEST(SetupEventsWindow, HiddenListsAreComparedAndEveryRowChangedGivesThirtyEight)
{
    Rig r;
    r.held().NetworkEvents.AlarmEnabled = {1, 1, 1, 1, 1};
    r.open(r.network);
    EXPECT_EQ(r.network.windowTitle(), "Setup Network Events");
    // A list changed, then its alarm unticked: both rows are written.
    r.network.cbxalarm[2]->setCurrentIndex(4);
    r.network.chkAlarm[2]->click();
    EXPECT_FALSE(r.network.cbxalarm[2]->isVisible());
    r.network.sscOK->click();
    EXPECT_EQ(r.queued(), (QStringList{"yane disable\r", "nyan relay out\r"}));
    EXPECT_EQ(r.link.state.cmd.CommandListType, 24);
    r.network.onMailbox("2");

    // Every row changed.
    r.open(r.network);
    for (auto* c : r.network.chkAlarm)
        c->click();
    for (auto* l : r.network.cbxalarm)
        l->setCurrentIndex(1);
    r.network.SSTab1->setCurrentIndex(1);
    for (int i = 0; i < 8; ++i) {
        typeAndLeave(r.network.mskLThres[i], "7", r.network.sscCancel);
        r.network.cbxLThres[i]->setCurrentIndex(2);
    }
    r.network.SSTab1->setCurrentIndex(2);
    for (int i = 0; i < 6; ++i) {
        typeAndLeave(r.network.mskPThres[i], "8", r.network.sscCancel);
        r.network.cbxPThres[i]->setCurrentIndex(3);
    }
    r.network.sscOK->click();
    const QStringList lines = r.queued();
    ASSERT_EQ(lines.size(), 38);
    EXPECT_EQ(r.link.state.cmd.CommandListLast, 37);
    EXPECT_EQ(lines.first(), "slne disable\r");
    EXPECT_EQ(lines[5], "l1en 7\r");
    EXPECT_EQ(lines.last(), "mhun both calls\r");
}

// Every caption and every notification item is seen whole on every page, with
// every list shown (each alarm ticked, each threshold set) and the widest item
// chosen.
TEST(SetupWindowsText, EveryCaptionAndNotificationShowsWhole)
{
    Rig r;
    MiscEventSettings& m = r.held().MiscEvents;
    m.ExternalAlarmEnabled = 1;
    m.ClockSlipThreshold = {1, 1};
    m.PowerFailureTarget = m.MemoryFullTarget = m.ExternalAlarmTarget = 7;
    m.ClockSlipTarget = {7, 7};
    for (EventSettings* e : {&r.held().SiteEvents, &r.held().NetworkEvents}) {
        e->AlarmEnabled.fill(1);
        e->LineThreshold.fill(1);
        e->PathThreshold.fill(1);
        e->AlarmTarget.fill(7);
        e->LineTarget.fill(7);
        e->PathTarget.fill(7);
    }
    for (SetupWindow* w : {static_cast<SetupWindow*>(&r.misc), static_cast<SetupWindow*>(&r.site),
                           static_cast<SetupWindow*>(&r.network)}) {
        r.open(*w);
        EXPECT_EQ(kvtest::cutTextsOnEveryPage(w).join("; ").toStdString(), "") << w->windowTitle().toStdString();
        w->hide();
    }
    // The lists measured were the ones shown.
    EXPECT_TRUE(r.network.cbxPThres[5]->isVisibleTo(r.network.SSTab1->widget(2)));
    EXPECT_EQ(r.network.cbxPThres[5]->currentText(), "Both Calls and Relay Out");
    EXPECT_TRUE(r.misc.cbxMiscThres[2]->isVisibleTo(&r.misc));
}

// Every setup window opens with the focus on the first control of its tab
// order, at every opening, so a stray Enter closes none of them: Enter in a
// box never presses a button.
TEST(SetupWindowsFocus, EveryWindowOpensOnItsFirstControlAndAStrayEnterKeepsItOpen)
{
    kvtest::SetupWindowRig r;
    r.link.state.logon.InterfaceOptionText = "RJ-11 MODEM (OPT 06)";
    std::vector<std::unique_ptr<SetupWindow>> windows;
    windows.push_back(r.make<SetupMisc>());
    windows.push_back(std::make_unique<SetupEvents>(EventSide::Site, r.context()));
    windows.push_back(std::make_unique<SetupEvents>(EventSide::Network, r.context()));
    windows.push_back(r.make<SetupHrdw>());
    windows.push_back(r.make<SetupCall>());
    windows.push_back(r.make<SetupGPRS>());
    windows.push_back(r.make<SetupIP>());
    windows.push_back(r.make<SetupWIFI>());
    r.prepare(*windows[1]);
    r.prepare(*windows[2]);
    const char* first[] = {"cbxMiscThres(0)", "chkAlarm(0)", "chkAlarm(0)", "mskHrdw(0)",
                           "mskCallNumber(0)", "mskApnn", "chkUseServer", "chkUseServer"};
    for (size_t i = 0; i < windows.size(); ++i) {
        SetupWindow& w = *windows[i];
        SCOPED_TRACE(w.name().toStdString());
        for (int opening = 0; opening < 2; ++opening) {
            r.open(w);
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(focused->objectName().toStdString(), first[i]);
            QTest::keyClick(focused, Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_TRUE(w.isVisible()) << "a stray Enter closed the window";
            EXPECT_TRUE(r.queued().isEmpty());
            // The user ends on OK; the next opening starts at the first control again.
            w.sscOK->setFocus();
            w.sscCancel->click();
            ASSERT_FALSE(w.isVisible());
        }
    }
}

} // namespace
