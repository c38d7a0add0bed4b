// The hardware-options, call-operation and GPRS windows over an engine on fake
// lines: what each opening shows, the clock boxes and their writes, what OK
// queues and what is held once the unit acknowledged it, the destination
// checks, the presets and the refusals. Boxes a window posts are shown after
// the handler returns, so the tests let the event loop run before looking.

#include "core/ui/ModalWindows.h"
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

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kv;

namespace {

struct Rig : kvtest::SetupWindowRig {
    bool waiting(int code) const
    {
        const auto& q = link.engine.TaskQueue;
        return std::find(q.begin(), q.end(), code) != q.end();
    }
    void clearQueue() { link.engine.TaskQueue.fill(-1); }
    // Lets posted boxes show.
    static void settle() { QTest::qWait(20); }
};

void focusOn(QWidget* w)
{
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

// ---------------------------------------------------------------- SetupHrdw

struct Hardware : ::testing::Test {
    Rig r;
    std::unique_ptr<SetupHrdw> w = r.make<SetupHrdw>();
    QStringList captions;
    QList<std::pair<QStringList, int>> siteLists;
    void SetUp() override
    {
        LogonState& l = r.link.state.logon;
        l.SiteName = "MAIN ST";
        l.FramingMode = 1;
        l.FramingFormat = 2; // FAS+CRC
        l.LineCode = 0;
        w->setLineCodingCaption = [this](const QString& t) { captions << t; };
        w->fillSiteList = [this](const QStringList& n, int s) { siteLists.append({n, s}); };
    }
};

TEST_F(Hardware, OpeningShowsHeldOptionsAndStartsTheClock)
{
    r.open(*w);
    EXPECT_EQ(w->windowTitle(), "Setup Miscellaneous Options");
    EXPECT_TRUE(w->optFrmm[1]->isChecked());
    EXPECT_FALSE(w->frmLcod->isEnabled());
    EXPECT_EQ(w->cbxFrmg->currentText(), "FAS+CRC");
    EXPECT_EQ(w->mskHrdw->text(), "MAIN ST");
    EXPECT_TRUE(r.link.state.commands.clock.ClockPolling);
    EXPECT_TRUE(r.waiting(Task::ReadClock));

    // E1 FAS+CRC switched to T1: Auto, SF, ESF with ESF; OK sends only "frmm t1".
    w->optFrmm[0]->click();
    EXPECT_EQ(w->cbxFrmg->count(), 3);
    EXPECT_EQ(w->cbxFrmg->currentText(), "ESF");
    EXPECT_TRUE(w->optLcod[0]->isEnabled());
    w->sscOK->click();
    EXPECT_EQ(r.queued(), QStringList{"frmm t1\r"});
    EXPECT_EQ(r.link.state.cmd.CommandListType, 27);
    EXPECT_FALSE(r.link.state.commands.clock.ClockPolling);
    EXPECT_EQ(r.link.state.logon.FramingMode, 1) << "held only once the unit acknowledged it";
    w->onMailbox("2");
    EXPECT_EQ(r.link.state.logon.FramingMode, 0);
    EXPECT_EQ(captions, QStringList{"AMI"});
    EXPECT_FALSE(w->isVisible());
}

TEST_F(Hardware, FailedListHoldsOnlyTheAcknowledgedLines)
{
    LogonState& l = r.link.state.logon;
    l.SiteCount = 3;
    l.SelectedSite = 1;
    l.SiteNames = {"ONE", "MAIN ST", "THREE"};
    r.open(*w);
    w->mskHrdw->setText("ELM ST");
    w->optFrmm[0]->click();
    w->optRLYM[1]->click();
    EXPECT_FALSE(w->optRLYL[0]->isEnabled());
    w->sscOK->click();
    EXPECT_EQ(r.queued(), (QStringList{"site ELM ST\r", "frmm t1\r", "rlym control\r"}));
    // "frmm" (line 1) failed: the site is held, the mode and relay are not.
    r.link.state.cmd.CommandListIndex = 1;
    w->onMailbox("F");
    EXPECT_EQ(l.SiteName, "ELM ST");
    EXPECT_EQ(l.FramingMode, 1);
    EXPECT_EQ(l.RelayMode, 0);
    EXPECT_TRUE(captions.isEmpty());
    ASSERT_EQ(siteLists.size(), 1);
    EXPECT_EQ(siteLists[0].first, (QStringList{"ONE", "ELM ST", "THREE"}));
    EXPECT_EQ(siteLists[0].second, 1);
    ASSERT_EQ(r.link.ui.boxes.size(), 1);
    EXPECT_EQ(r.link.ui.boxes[0].text, "Unable to write parameter \"frmm\".");
}

TEST_F(Hardware, ClockBoxesFollowTheUnitAndWriteOnLeaving)
{
    r.open(*w);
    r.link.state.setup.Clock = {"14:30:05", "03/15/11"};
    w->onMailbox("3");
    EXPECT_EQ(w->mskTime->text(), "14:30:05");
    EXPECT_EQ(w->mskDate->text(), "03/15/11");
    r.clearQueue();

    // Tabbing through without typing sends nothing.
    focusOn(w->mskTime);
    focusOn(w->mskHrdw);
    EXPECT_FALSE(r.waiting(Task::SetClock));

    // 12:30:00 and Enter: the write is queued at once, the focus on OK.
    focusOn(w->mskTime);
    w->mskTime->selectAll();
    QTest::keyClicks(w->mskTime, "123000");
    QTest::keyClick(w->mskTime, Qt::Key_Return);
    EXPECT_TRUE(w->sscOK->hasFocus());
    EXPECT_TRUE(r.waiting(Task::SetClock));
    EXPECT_TRUE(r.link.state.commands.clock.TimeEdited);
    EXPECT_EQ(r.link.state.commands.clock.TimeText, "12:30:00");
    EXPECT_TRUE(w->isVisible());
    // A read while the write waits keeps the typed time.
    w->onMailbox("3");
    EXPECT_EQ(w->mskTime->text(), "12:30:00");

    // The unit refused it: said, and the next read shows the unit's clock.
    r.link.state.commands.clock.ClockWriteAccepted = false;
    r.link.state.commands.clock.ClockWriteText = "12:30:00";
    w->onMailbox("5");
    Rig::settle();
    EXPECT_TRUE(r.link.ui.platformMessages.contains("|The unit did not accept the time."));
    w->onMailbox("3");
    EXPECT_EQ(w->mskTime->text(), "14:30:05");

    // 13/45/11: the help box, nothing sent.
    r.clearQueue();
    focusOn(w->mskDate);
    w->mskDate->selectAll();
    QTest::keyClicks(w->mskDate, "134511");
    focusOn(w->mskHrdw);
    Rig::settle();
    EXPECT_FALSE(r.waiting(Task::SetClock));
    ASSERT_FALSE(r.link.ui.boxes.isEmpty());
    EXPECT_EQ(r.link.ui.boxes.last().width, 7470);
    EXPECT_EQ(r.link.ui.boxes.last().text, HardwareText::DateHelp);
}

// Only what the user typed since entering a clock box is written when it is
// left: text the program put into it meanwhile is not the user's.
TEST_F(Hardware, LeavingAClockBoxWritesOnlyWhatWasTypedSinceEnteringIt)
{
    r.open(*w);
    r.link.state.setup.Clock = {"14:30:05", "03/15/11"};
    w->onMailbox("3");
    r.clearQueue();
    for (EntryBox* box : {w->mskTime, w->mskDate}) {
        focusOn(box);
        box->setText(box == w->mskTime ? "09:09:09" : "01/01/11");
        focusOn(w->mskHrdw);
    }
    EXPECT_FALSE(r.waiting(Task::SetClock));
    EXPECT_FALSE(r.link.state.commands.clock.TimeEdited || r.link.state.commands.clock.DateEdited);

    // Typed (or pasted) after such a change, it goes.
    focusOn(w->mskTime);
    w->mskTime->setText("09:09:09");
    QApplication::clipboard()->setText("101010");
    QTest::keyClick(w->mskTime, Qt::Key_Home);
    QTest::keyClick(w->mskTime, Qt::Key_V, Qt::ControlModifier);
    focusOn(w->mskHrdw);
    EXPECT_TRUE(r.waiting(Task::SetClock));
    EXPECT_EQ(r.link.state.commands.clock.TimeText, "10:10:10");
}

TEST_F(Hardware, DefaultWritesThePcDateThenTime)
{
    w->now = [] { return QDateTime(QDate(2024, 2, 29), QTime(8, 5, 9)); };
    r.open(*w);
    r.clearQueue();
    w->sscDefault->click();
    const ClockTaskState& c = r.link.state.commands.clock;
    EXPECT_EQ(c.DateText, "02/29/24");
    EXPECT_EQ(c.TimeText, "08:05:09");
    EXPECT_TRUE(c.DateEdited && c.TimeEdited);
    EXPECT_TRUE(r.waiting(Task::SetClock));
    r.clearQueue();
    r.link.state.commands.clock.ClockWriteAccepted = true;
    r.link.state.commands.clock.ClockWriteText = "02/29/24";
    w->onMailbox("4"); // the date went: the time goes in a second run
    EXPECT_FALSE(c.DateEdited);
    EXPECT_TRUE(r.waiting(Task::SetClock));
}

TEST_F(Hardware, ReadOnlyWritesNothingAndHidingStopsTheClock)
{
    r.link.state.access.ReadOnlyAccess = true;
    r.open(*w);
    EXPECT_FALSE(w->sscOK->isEnabled());
    EXPECT_FALSE(w->sscDefault->isEnabled());
    r.clearQueue();
    focusOn(w->mskDate);
    QTest::keyClicks(w->mskDate, "010111");
    focusOn(w->mskHrdw);
    EXPECT_FALSE(r.waiting(Task::SetClock));
    EXPECT_FALSE(r.link.state.commands.clock.DateEdited);
    w->sscCancel->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(r.link.state.commands.clock.ClockPolling);
}

TEST_F(Hardware, HeldOptionsOutsideTheirListsShowNoChoice)
{
    r.link.state.logon.FramingMode = 3;
    r.link.state.logon.RelayMode = 4;
    r.link.state.logon.FramingFormat = 7;
    r.open(*w);
    for (QRadioButton* b : w->optFrmm)
        EXPECT_FALSE(b->isChecked());
    EXPECT_FALSE(w->optRLYM[0]->isChecked() || w->optRLYM[1]->isChecked());
    EXPECT_EQ(w->cbxFrmg->currentText(), "Auto");
    w->sscOK->click();
    EXPECT_TRUE(r.queued().isEmpty());
    EXPECT_FALSE(w->isVisible());
}

// ---------------------------------------------------------------- SetupCall

// A held site name the box's check or limit would refuse is shown whole and,
// untouched, neither checked nor written.
TEST_F(Hardware, UntouchedSiteNameIsNeitherCheckedNorWritten)
{
    r.link.state.logon.SiteName = " NORTH {ANNEX} OFFICE BUILDING 7";
    r.open(*w);
    EXPECT_EQ(w->mskHrdw->text(), " NORTH {ANNEX} OFFICE BUILDING 7");
    focusOn(w->mskHrdw);
    focusOn(w->optRLYM[1]);
    w->optRLYM[1]->click();
    w->sscOK->click();
    Rig::settle();
    EXPECT_TRUE(r.link.ui.platformMessages.isEmpty());
    EXPECT_EQ(r.queued(), QStringList{"rlym control\r"});
}

// Tab into an option group lands on its selected option.
TEST_F(Hardware, TabIntoAnOptionGroupLandsOnTheSelectedOption)
{
    r.link.state.logon.RelayMode = 1;
    r.open(*w);
    focusOn(w->mskHrdw);
    QTest::keyClick(w->mskHrdw, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->optFrmm[1]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->cbxFrmg) << "the next Tab leaves the group (E1: no line code)";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->optRLYM[1]);
    focusOn(w->cbxFrmg);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w->optFrmm[1]);
}

TEST(SetupCallWindow, LayoutPerInterfaceOption)
{
    const struct {
        const char* option;
        const char* caption;
        bool presets;
        bool pager;
        int maxDigits;
    } cases[] = {
        {"RJ-11 MODEM (OPT 06)", "TAP Terminal Number:", true, true, 44},
        {"CELLULAR (GSM) (OPT 04)", "Cell Phone Number:", false, false, 10},
        {"CELLULAR (CDMA) (OPT 05)", "Cell Phone Number:", false, false, 10},
        {"RJ-45 ETHERNET (OPT 01)", "E-mail Address:", true, false, 44},
    };
    for (const auto& k : cases) {
        Rig r;
        r.link.state.logon.InterfaceOptionText = k.option;
        auto w = r.make<SetupCall>();
        r.open(*w);
        EXPECT_EQ(w->windowTitle(), "Setup Call Operation");
        EXPECT_EQ(w->lblDestination[1]->text(), k.caption) << k.option;
        EXPECT_EQ(w->sscDefault[0]->isVisible(), k.presets) << k.option;
        EXPECT_EQ(w->mskPagerID[0]->isVisible(), k.pager) << k.option;
        EXPECT_EQ(w->SSTab1->currentIndex(), 0);
        // Typing 50 digits keeps the layout's limit.
        focusOn(w->mskCallNumber[0]);
        QTest::keyClicks(w->mskCallNumber[0], QString(50, '7'));
        EXPECT_EQ(DigitCount(w->mskCallNumber[0]->text()), k.maxDigits) << k.option;
    }
}

// Every control of both tabs lies inside its page, the preset list included,
// with its six rows whole, in each layout that offers presets.
TEST(SetupCallWindow, EveryControlStaysInsideItsPage)
{
    for (const char* option : {"RJ-11 MODEM (OPT 06)", "RJ-45 ETHERNET (OPT 01)"}) {
        SCOPED_TRACE(option);
        Rig r;
        r.link.state.logon.InterfaceOptionText = option;
        auto w = r.make<SetupCall>();
        r.open(*w);
        for (int tab = 0; tab < 2; ++tab) {
            w->SSTab1->setCurrentIndex(tab);
            w->sscDefault[tab]->click();
            QListWidget* list = w->ListDefault[tab];
            ASSERT_TRUE(list->isVisible());
            const QWidget* page = w->SSTab1->widget(tab);
            for (const QWidget* c : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (c->isVisibleTo(page)) {
                    EXPECT_TRUE(page->rect().contains(c->geometry()))
                        << c->objectName().toStdString() << " reaches " << c->geometry().bottom() - page->height() + 1
                        << " px below its page";
                }
            }
            EXPECT_TRUE(list->geometry().intersects(w->mskCallNumber[tab]->geometry())) << "over its box";
            EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << "six whole rows";
            QTest::keyClick(list, Qt::Key_Escape);
        }
    }
}

TEST(SetupCallWindow, CellAndEmailChecksKeysAndEscape)
{
    Rig r;
    r.link.state.logon.InterfaceOptionText = "CELLULAR (GSM) (OPT 04)";
    r.link.state.setup.CallOperation.CallNumber = {"2025550100", "2025550111"};
    auto w = r.make<SetupCall>();
    r.open(*w);
    // Nine digits on "Call Two": the warning, its tab in front, the focus back.
    w->SSTab1->setCurrentIndex(1);
    focusOn(w->mskCallNumber[1]);
    w->mskCallNumber[1]->selectAll();
    QTest::keyClicks(w->mskCallNumber[1], "123456789");
    focusOn(w->sscCancel);
    w->SSTab1->setCurrentIndex(0);
    Rig::settle();
    EXPECT_TRUE(r.link.ui.platformMessages.contains("|" + CellNumberText));
    EXPECT_EQ(w->SSTab1->currentIndex(), 1);
    EXPECT_TRUE(w->mskCallNumber[1]->hasFocus());
    // OK refuses it too, and sends nothing.
    w->sscOK->click();
    Rig::settle();
    EXPECT_TRUE(r.queued().isEmpty());
    EXPECT_TRUE(w->isVisible());
    // Esc puts back call two's own destination.
    focusOn(w->mskCallNumber[1]);
    QTest::keyClick(w->mskCallNumber[1], Qt::Key_Escape);
    EXPECT_EQ(DigitCount(w->mskCallNumber[1]->text()), 10);
    EXPECT_TRUE(w->mskCallNumber[1]->text().startsWith("2025550111"));
    EXPECT_TRUE(w->sscCancel->hasFocus());
}

TEST(SetupCallWindow, EmailPresetsFiltersAndOk)
{
    Rig r;
    r.link.state.setup.CallOperation.CallNumber = {"a@b.cde", "x@y.zzz"};
    r.link.state.setup.CallOperation.PagerId = {"P1", "P2"};
    auto w = r.make<SetupCall>();
    r.open(*w);
    EXPECT_EQ(w->layout(), CallLayout::Email);
    // "a@b.c" is refused on leaving.
    focusOn(w->mskCallNumber[0]);
    w->mskCallNumber[0]->selectAll();
    QTest::keyClicks(w->mskCallNumber[0], "a@b.c");
    focusOn(w->sscCancel);
    Rig::settle();
    EXPECT_TRUE(r.link.ui.platformMessages.contains("|" + EmailAddressText));
    // Keys above "z" never go in; a pasted text is filtered the same way.
    w->mskCallNumber[0]->selectAll();
    QTest::keyClicks(w->mskCallNumber[0], "me~|{@host.org");
    EXPECT_EQ(w->mskCallNumber[0]->text(), "me@host.org");
    QApplication::clipboard()->setText(QString("x") + QChar(0xE9) + "~y");
    w->mskCallNumber[0]->selectAll();
    QTest::keyClick(w->mskCallNumber[0], Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w->mskCallNumber[0]->text(), "xy");
    w->mskCallNumber[0]->clear();
    // A preset replaces the whole destination of its own call.
    w->SSTab1->setCurrentIndex(1);
    w->sscDefault[1]->click();
    ASSERT_TRUE(w->ListDefault[1]->isVisible());
    EXPECT_EQ(w->mskCallNumber[1]->text(), "x@y.zzz") << "opening the list chooses nothing";
    w->ListDefault[1]->setCurrentRow(1);
    EXPECT_FALSE(w->ListDefault[1]->isVisible());
    EXPECT_EQ(w->mskCallNumber[1]->text(), QString::fromLatin1(CallPreset(CallLayout::Email, 1)));
    w->sscOK->click();
    EXPECT_EQ(r.queued(), (QStringList{"ca1n \r", "ca2n " + QString::fromLatin1(CallPreset(CallLayout::Email, 1)) + "\r"}));
    EXPECT_EQ(r.link.state.cmd.CommandListType, 26);
    EXPECT_TRUE(r.link.state.setup.CallOperation.CallNumber[0].isEmpty());
}

// Held destinations and pager IDs that the boxes' checks would refuse or that
// carry blanks at their ends are shown whole and, untouched, neither checked
// nor written: OK with no change sends nothing, and a change elsewhere sends
// only itself.
TEST(SetupCallWindow, UntouchedHeldValuesAreNeitherCheckedNorWritten)
{
    const struct {
        const char* option;
        QByteArray held;   // call two's destination
        QString newNumber; // typed for call one
    } layouts[] = {
        {"CELLULAR (GSM) (OPT 04)", "+1 (202) 555-0111", "2025550199"},
        {"RJ-45 ETHERNET (OPT 01)", "alerts@localhost", "me@host.org"},
        {"RJ-11 MODEM (OPT 06)", " 12025550104 ", "12025550103"},
    };
    for (const auto& k : layouts) {
        SCOPED_TRACE(k.option);
        Rig r;
        r.link.state.logon.InterfaceOptionText = k.option;
        CallOperationSettings& held = r.link.state.setup.CallOperation;
        held.CallNumber = {"", k.held};
        held.PagerId = {" P1 ", "P2"};
        auto w = r.make<SetupCall>();
        r.open(*w);
        EXPECT_EQ(w->mskCallNumber[1]->text(), QString::fromLatin1(k.held));
        w->SSTab1->setCurrentIndex(1);
        focusOn(w->mskCallNumber[1]);
        focusOn(w->sscCancel);
        QTest::keyClick(w->mskCallNumber[1], Qt::Key_Escape);
        focusOn(w->mskPagerID[0]);
        focusOn(w->sscCancel);
        Rig::settle();
        EXPECT_EQ(w->mskCallNumber[1]->text(), QString::fromLatin1(k.held));
        w->sscOK->click();
        Rig::settle();
        EXPECT_TRUE(r.link.ui.platformMessages.isEmpty());
        EXPECT_TRUE(r.queued().isEmpty());
        EXPECT_FALSE(w->isVisible());
        // Call one typed: its line alone.
        r.open(*w);
        focusOn(w->mskCallNumber[0]);
        QTest::keyClicks(w->mskCallNumber[0], k.newNumber);
        focusOn(w->sscCancel);
        w->sscOK->click();
        EXPECT_EQ(r.queued(), QStringList{"ca1n " + k.newNumber + "\r"});
        EXPECT_EQ(held.CallNumber[1], k.held);
        EXPECT_EQ(held.PagerId[0], " P1 ");
    }
}

// "Call One" comes to the front each time the window becomes the active
// window; coming back from the window's own message box is not such a time.
TEST(SetupCallWindow, CallOneComesToTheFrontAtEachActivation)
{
    Rig r;
    auto w = r.make<SetupCall>();
    r.open(*w);
    w->SSTab1->setCurrentIndex(1);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(kvtest::WaitForWindowActive(&other));
    w->activateWindow();
    ASSERT_TRUE(kvtest::WaitForWindowActive(w.get()));
    EXPECT_EQ(w->SSTab1->currentIndex(), 0);

    w->SSTab1->setCurrentIndex(1);
    QMessageBox box(w.get());
    box.show();
    box.activateWindow();
    ASSERT_TRUE(kvtest::WaitForWindowActive(&box));
    box.done(0);
    w->activateWindow();
    ASSERT_TRUE(kvtest::WaitForWindowActive(w.get()));
    EXPECT_EQ(w->SSTab1->currentIndex(), 1);
}

// The link goes after the read ended but before the posted show ran: the
// window never shows and is destroyed.
TEST(SetupCallWindow, GoneWithTheLinkBeforeItsPostedShowNeverShows)
{
    Rig r;
    QPointer<SetupCall> w = r.make<SetupCall>().release(); // the window destroys itself
    r.link.ui.holdPosts = true;
    bool shown = false;
    w->runModal = [&](SetupWindow&) { shown = true; };
    w->onMailbox("1");
    w->unload();
    r.link.ui.showPosted();
    EXPECT_FALSE(shown);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// The link goes while the window is shown: it is destroyed, but only once its
// show has returned, since the handler that showed it still runs beneath.
TEST(SetupCallWindow, GoneWithTheLinkOnlyAfterItsShowReturns)
{
    Rig r;
    QPointer<SetupCall> w = r.make<SetupCall>().release(); // the window destroys itself
    bool thereWhileShown = false;
    w->runModal = [&](SetupWindow&) {
        w->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        thereWhileShown = !w.isNull();
    };
    w->onMailbox("1");
    EXPECT_TRUE(thereWhileShown);
    EXPECT_EQ(r.mailboxes.window("SetupCall"), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// ---------------------------------------------------------------- SetupGPRS

TEST(SetupGprsWindow, PresetsDefaultAndRefusedCharacters)
{
    Rig r;
    r.link.state.setup.Gprs = {"old.apn", "me", "pw"};
    auto w = r.make<SetupGPRS>();
    r.open(*w);
    EXPECT_EQ(w->windowTitle(), "GPRS Settings");
    EXPECT_EQ(w->mskPswd->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->ListDefault->count(), 7);
    // Default opens the list without a choice: the boxes stay.
    w->sscDefault->click();
    EXPECT_TRUE(w->ListDefault->isVisible());
    EXPECT_FALSE(w->sscOK->isEnabled());
    EXPECT_EQ(w->mskApnn->text(), "old.apn");
    // "AT&T" after "Cingular" empties the user name and the password.
    w->ListDefault->setCurrentRow(2);
    EXPECT_EQ(w->mskPswd->text(), "MARVIDEN4");
    w->sscDefault->click();
    w->ListDefault->setCurrentRow(1);
    EXPECT_EQ(w->mskApnn->text(), "proxy");
    EXPECT_TRUE(w->mskUsrn->text().isEmpty());
    EXPECT_TRUE(w->mskPswd->text().isEmpty());
    // Cancel with the list shown only closes the list.
    w->sscDefault->click();
    w->sscCancel->click();
    EXPECT_FALSE(w->ListDefault->isVisible());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->sscOK->isEnabled());
    // A character outside printable ASCII is refused at OK, naming the box.
    w->mskUsrn->setText(QString("caf") + QChar(0xE9));
    w->sscOK->click();
    EXPECT_TRUE(r.queued().isEmpty());
    ASSERT_FALSE(r.link.ui.platformMessages.isEmpty());
    EXPECT_TRUE(r.link.ui.platformMessages.last().contains("User Name"));
    w->mskUsrn->setText("  ");
    w->sscOK->click();
    EXPECT_EQ(r.queued(), (QStringList{"apnn proxy\r", "usrn \r", "pswd \r"}));
    EXPECT_EQ(r.link.state.cmd.CommandListType, 29);
}

// Held GPRS texts that the box's check would refuse, or with blanks at their
// ends, are neither checked nor written while untouched.
TEST(SetupGprsWindow, UntouchedHeldValuesAreNeitherCheckedNorWritten)
{
    Rig r;
    r.link.state.setup.Gprs = {" internet ", QByteArray("us\xE9r"), "pw"};
    auto w = r.make<SetupGPRS>();
    r.open(*w);
    EXPECT_EQ(w->mskUsrn->text(), QString::fromLatin1("us\xE9r"));
    w->sscOK->click();
    EXPECT_TRUE(r.queued().isEmpty());
    r.open(*w);
    w->mskPswd->setText("secret");
    w->sscOK->click();
    EXPECT_TRUE(r.link.ui.platformMessages.isEmpty());
    EXPECT_EQ(r.queued(), QStringList{"pswd secret\r"});
}

TEST(SetupGprsWindow, WriteEndingWithoutDoneMakesTheNextOpeningRead)
{
    Rig r;
    auto w = r.make<SetupGPRS>();
    r.open(*w);
    EXPECT_TRUE(r.link.state.shell.readFlags.GprsSettingsRead);
    w->mskApnn->setText("new");
    w->sscOK->click();
    ASSERT_EQ(r.queued(), QStringList{"apnn new\r"});
    w->hideWindow(); // the link went before the list ended
    EXPECT_FALSE(r.link.state.shell.readFlags.GprsSettingsRead);
    w->onMailbox("2"); // or it did end: the unit holds what was written
    EXPECT_TRUE(r.link.state.shell.readFlags.GprsSettingsRead);
}

// ---------------------------------------------------------------- texts

// Every caption, option and list item is seen whole on every page, in every
// framing mode and for every interface option.
TEST(SetupOptionsText, EveryTextShowsWhole)
{
    auto check = [](auto makeWindow, const std::string& what) {
        Rig r;
        auto w = makeWindow(r);
        r.open(*w);
        EXPECT_EQ(kvtest::cutTextsOnEveryPage(w.get()).join("; ").toStdString(), "") << what;
    };
    for (int mode : {0, 1, 2})
        check([mode](Rig& r) {
            r.link.state.logon.FramingMode = mode;
            return r.make<SetupHrdw>();
        }, "framing mode " + std::to_string(mode));
    for (const char* option : {"RJ-11 MODEM (OPT 06)", "CELLULAR (GSM) (OPT 04)", "CELLULAR (CDMA) (OPT 05)",
                               "RJ-45 ETHERNET (OPT 01)"})
        check([option](Rig& r) {
            r.link.state.logon.InterfaceOptionText = option;
            return r.make<SetupCall>();
        }, option);
    check([](Rig& r) { return r.make<SetupGPRS>(); }, "GPRS");
}

} // namespace

// Minimized and restored by the window system, a window was open all along:
// the box the user is half-way through is not left (no check, no help box,
// no write), keeps its text, and the clock is still followed.
TEST(SetupWindowsMinimized, RestoringLeavesTheBoxTheUserIsInAsItWas)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<SetupWindow>(Rig&)> make;
        std::function<EntryBox*(SetupWindow&)> box;
        const char* typed;
    };
    const QList<Case> cases{
        {"the time box", [](Rig& r) -> std::unique_ptr<SetupWindow> { return r.make<SetupHrdw>(); },
         [](SetupWindow& w) { return static_cast<SetupHrdw&>(w).mskTime; }, "12"},
        {"call two's e-mail address", [](Rig& r) -> std::unique_ptr<SetupWindow> { return r.make<SetupCall>(); },
         [](SetupWindow& w) {
             auto& call = static_cast<SetupCall&>(w);
             call.SSTab1->setCurrentIndex(1);
             return call.mskCallNumber[1];
         },
         "ab@c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        const std::unique_ptr<SetupWindow> w = c.make(r);
        r.open(*w);
        r.link.state.setup.Clock = {"14:30:05", "03/15/11"};
        w->onMailbox("3");
        EntryBox* box = c.box(*w);
        focusOn(box);
        box->selectAll();
        QTest::keyClicks(box, c.typed);
        const QString typed = box->text();
        r.clearQueue();

        w->showMinimized();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return w->isMinimized(); }));
        w->showNormal();
        w->activateWindow();
        ASSERT_TRUE(kvtest::WaitForWindowActive(w.get()));
        Rig::settle();
        EXPECT_TRUE(r.link.ui.boxes.isEmpty());
        EXPECT_TRUE(r.link.ui.platformMessages.isEmpty());
        EXPECT_EQ(box->text(), typed);
        EXPECT_FALSE(r.waiting(Task::SetClock));
        if (dynamic_cast<SetupHrdw*>(w.get())) {
            EXPECT_TRUE(box->hasFocus());
            EXPECT_TRUE(r.link.state.commands.clock.ClockPolling) << "the clock is still followed";
        }
    }
}

// A setup window closed while minimized (the close box on the taskbar, or the
// link-loss clean-up) opens normal and active the next time: it is modal, and
// the main window must never be blocked by a window the user cannot see.
TEST(SetupWindowsMinimized, ClosedWhileMinimizedOpensNormalAndActive)
{
    using Make = std::function<std::unique_ptr<SetupWindow>(const SetupContext&)>;
    const QList<std::pair<const char*, Make>> windows{
        {"SetupSite", [](const SetupContext& c) { return std::make_unique<SetupEvents>(EventSide::Site, c); }},
        {"SetupNetwork", [](const SetupContext& c) { return std::make_unique<SetupEvents>(EventSide::Network, c); }},
        {"SetupMisc", [](const SetupContext& c) { return std::make_unique<SetupMisc>(c); }},
        {"SetupCall", [](const SetupContext& c) { return std::make_unique<SetupCall>(c); }},
        {"SetupHrdw", [](const SetupContext& c) { return std::make_unique<SetupHrdw>(c); }},
        {"SetupGPRS", [](const SetupContext& c) { return std::make_unique<SetupGPRS>(c); }},
        {"SetupIP", [](const SetupContext& c) { return std::make_unique<SetupIP>(c); }},
        {"SetupWIFI", [](const SetupContext& c) { return std::make_unique<SetupWIFI>(c); }},
    };
    enum class Closed { ByTheCloseBox, ByTheLinkLoss };
    for (const auto& [name, make] : windows) {
        for (Closed how : {Closed::ByTheCloseBox, Closed::ByTheLinkLoss}) {
            SCOPED_TRACE(std::string(name) + (how == Closed::ByTheCloseBox ? ", close box" : ", link loss"));
            Rig r;
            ModalWindows modal;
            QWidget main;
            main.show();
            SetupContext context = r.context();
            context.modalWindows = &modal;
            context.mainWindow = &main;
            const std::unique_ptr<SetupWindow> w = make(context);
            ASSERT_EQ(w->name(), name);
            // Opens the window as its "1" does (modally) and runs `body` once it is shown.
            auto whileShown = [&](const std::function<void()>& body) {
                bool ran = false;
                QTimer poll;
                poll.setInterval(10);
                QObject::connect(&poll, &QTimer::timeout, [&] {
                    if (ran || !w->isVisible())
                        return;
                    ran = true;
                    body();
                });
                poll.start();
                w->onMailbox("1");
                EXPECT_TRUE(ran);
                EXPECT_FALSE(modal.isOpen(name)) << "the modal show returned";
            };

            whileShown([&] {
                w->showMinimized();
                ASSERT_TRUE(kvtest::WaitUntil([&] { return w->isMinimized(); }));
                if (how == Closed::ByTheCloseBox)
                    w->close();
                else
                    modal.close(name);
            });
            // The user is back in the main window.
            main.activateWindow();
            ASSERT_TRUE(kvtest::WaitUntil([&] { return main.isActiveWindow(); }));
            whileShown([&] {
                EXPECT_FALSE(w->windowState() & Qt::WindowMinimized);
                EXPECT_TRUE(kvtest::WaitUntil([&] { return w->isActiveWindow(); }));
                EXPECT_EQ(QApplication::activeModalWidget(), w.get());
                w->hideWindow();
            });
        }
    }
}
