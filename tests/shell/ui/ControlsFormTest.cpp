// Controls panel: the clear buttons ask first and act only on Yes; the site list
// switches units only on a real choice of another unit.

#include "core/Twips.h"
#include "shell/ui/ControlsForm.h"
#include "support/Fakes.h"
#include "support/OutsideProgram.h"

#include <QAbstractItemView>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;
using kvtest::EngineRig;

namespace {

// Each test gets a fresh fixture: an EngineRig whose state, engine and ui the form is given, with
// the form's callbacks routed into the fields below so a test can see which callbacks the form
// called and in what order.
struct ControlsFixture : ::testing::Test {
    EngineRig rig;
    // The form is declared after rig because members are built in declaration order; placed above
    // rig, it would be handed a state, engine and ui not yet constructed.
    ControlsForm form{rig.state, rig.engine, rig.ui};
    // Stands in for the chosen site index: selectedSite reads it and setSelectedSite writes it, so
    // a test sets it to fake the current unit and reads it to see a switch.
    int selected = 0;
    int eventsCleared = 0;
    // Collects the names of the link-down callbacks as they run, so a test can check both that
    // they ran and their order.
    QStringList linkDown;

    ControlsFixture()
    {
        form.selectedSite = [this] { return selected; };
        form.setSelectedSite = [this](int s) { selected = s; };
        form.clearEventsDisplay = [this] { ++eventsCleared; };
        form.clearLinkDisplays = [this] { linkDown << "ClearLinkDisplays"; };
        form.showLinkDownState = [this] { linkDown << "ShowLinkDownState"; };
    }
};

TEST_F(ControlsFixture, DesignLayout)
{
    EXPECT_EQ(form.frmSite->title(), "Site");
    EXPECT_EQ(form.frmLineCode->title(), "Line Code");
    EXPECT_EQ(form.frmFraming->title(), "Framing Format");
    EXPECT_EQ(form.ClrEvntMem->text(), "Clear Events");
    EXPECT_EQ(form.ClrResults->text(), "Clear Results");
    EXPECT_FALSE(form.cbxSite->isVisibleTo(&form));
    EXPECT_FALSE(form.picDropDown->isVisibleTo(&form));
    EXPECT_EQ(form.width(), twipsToPixels(3810));
    // The expected rectangle has its top at 180, the first size's height, and a height of 128,
    // which is 308 − 180, the rest of the second size's height.
    const QRect g = form.loadGeometry(QSize(320, 180), QSize(403, 308));
    EXPECT_EQ(g, QRect(0, 180, twipsToPixels(3810), 128));
}

// Answer 2 is the second button, No, so the count stays at 12, the display callback does not run
// and queue slot 0 keeps the -1 the rig starts with; only answer 1, Yes, zeroes the count, clears
// the display once and queues ClearEventMemory.
TEST_F(ControlsFixture, ClearEventsAsksAndClearsBeforeQueueing)
{
    rig.state.events.EventCount = 12;
    rig.ui.nextAnswer = 2;
    form.clearEventsClicked();
    ASSERT_EQ(rig.ui.boxes.size(), 1);
    const auto& box = rig.ui.boxes[0];
    EXPECT_EQ(box.text, "Do you really want to clear the Kelvara event memory?");
    EXPECT_EQ(box.width, 7780);
    EXPECT_EQ(box.height, 1800);
    EXPECT_EQ(box.c1, "Yes");
    EXPECT_EQ(box.c2, "No");
    EXPECT_EQ(box.c3, "");
    EXPECT_EQ(rig.state.events.EventCount, 12);
    EXPECT_EQ(eventsCleared, 0);
    EXPECT_EQ(rig.engine.TaskQueue[0], -1);

    // Closed by the program (0) counts as No.
    rig.ui.nextAnswer = 0;
    form.clearEventsClicked();
    EXPECT_EQ(rig.engine.TaskQueue[0], -1);

    rig.ui.nextAnswer = 1;
    form.clearEventsClicked();
    EXPECT_EQ(rig.state.events.EventCount, 0);
    EXPECT_EQ(eventsCleared, 1);
    EXPECT_EQ(rig.engine.TaskQueue[0], Task::ClearEventMemory);
}

TEST_F(ControlsFixture, ClearResultsQueuesOnlyOnYes)
{
    rig.ui.nextAnswer = 2;
    form.clearResultsClicked();
    EXPECT_EQ(rig.engine.TaskQueue[0], -1);
    rig.ui.nextAnswer = 1;
    form.clearResultsClicked();
    EXPECT_EQ(rig.ui.boxes.last().text, "Do you really want to clear the Kelvara Results?");
    EXPECT_EQ(rig.engine.TaskQueue[0], Task::ClearResults);
    // A full queue refuses the task; the display is cleared anyway.
    for (int i = 0; i < 4; ++i)
        rig.engine.QueueTask(Task::Wait);
    rig.state.events.EventCount = 5;
    form.clearEventsClicked();
    EXPECT_EQ(rig.state.events.EventCount, 0);
}

TEST_F(ControlsFixture, ReadOnlyClearIsRefusedWithAMessageAndKeepsTheEvents)
{
    // Answer 1 is Yes, so the refusal can only come from read-only access; each of the two clicks
    // gives its own platform message.
    rig.state.access.ReadOnlyAccess = true;
    rig.state.events.EventCount = 7;
    rig.ui.nextAnswer = 1;
    form.clearEventsClicked();
    form.clearResultsClicked();
    EXPECT_EQ(rig.engine.TaskQueue[0], -1);
    EXPECT_EQ(rig.state.events.EventCount, 7);
    EXPECT_EQ(eventsCleared, 0);
    ASSERT_EQ(rig.ui.platformMessages.size(), 2);
    EXPECT_TRUE(rig.ui.platformMessages[0].contains("read-only"));
}

// Filling with index 0 selects that unit from code, and CurrentTask staying -1 shows the fill
// starts no link; choosing the same index afterwards only hides the list and shows the arrow and
// site label again, leaving the read flags as they were.
TEST_F(ControlsFixture, ChoosingTheConnectedUnitOnlyClosesTheList)
{
    rig.state.shell.readFlags.SiteEventsRead = true;
    form.fillSiteList({"NORTH", "SOUTH", "EAST"}, 0);
    EXPECT_EQ(rig.engine.CurrentTask, -1); // selection from code while disabled
    form.openSiteList();
    EXPECT_TRUE(form.cbxSite->isVisibleTo(&form));
    EXPECT_FALSE(form.picSite->isVisibleTo(&form));
    form.siteChosen(0);
    EXPECT_FALSE(form.cbxSite->isVisibleTo(&form));
    EXPECT_TRUE(form.picDropDown->isVisibleTo(&form));
    EXPECT_TRUE(form.picSite->isVisibleTo(&form));
    EXPECT_TRUE(rig.state.shell.readFlags.SiteEventsRead);
    EXPECT_EQ(rig.engine.CurrentTask, -1);
    EXPECT_TRUE(linkDown.isEmpty());
}

TEST_F(ControlsFixture, ChoosingAnotherUnitRestartsTheLinkOnIt)
{
    ParameterReadFlags& f = rig.state.shell.readFlags;
    // All seven flags start true, so the test can tell that a switch clears only the four event
    // and call-operation flags and keeps the three settings flags.
    f = ParameterReadFlags{true, true, true, true, true, true, true};
    form.Site->setText("NORTH");
    for (int i = 0; i < 8; ++i)
        rig.display.lamps[i] = 0x00C000;
    form.fillSiteList({"NORTH", "SOUTH", "EAST"}, 0);
    form.openSiteList();
    form.siteChosen(2);
    EXPECT_EQ(selected, 2);
    EXPECT_FALSE(f.SiteEventsRead || f.NetworkEventsRead || f.MiscEventsRead || f.CallOperationRead);
    EXPECT_TRUE(f.GprsSettingsRead && f.EthernetSettingsRead && f.WifiSettingsRead);
    EXPECT_EQ(form.Site->text(), "");
    EXPECT_EQ(linkDown, (QStringList{"ClearLinkDisplays", "ShowLinkDownState"}));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rig.display.lamps[i], rig.state.colours.OffLedColour) << i;
    EXPECT_EQ(rig.engine.CurrentTask, Task::Link);
    EXPECT_EQ(rig.ui.pointers.last(), Pointer::Hourglass);
    // The list stays open until it loses the focus.
    EXPECT_TRUE(form.cbxSite->isVisibleTo(&form));
    form.closeSiteList();
    EXPECT_FALSE(form.cbxSite->isVisibleTo(&form));
}

// The form is shown for real because the list's popup and the focus only exist in a real window;
// the 200 ms wait lets the focus move into the popup before checking that the list stayed open.
TEST_F(ControlsFixture, FirstClickOnTheArrowKeepsTheListOpenUntilAUnitIsChosen)
{
    form.show();
    ASSERT_TRUE(kvtest::WaitForWindowExposed(&form));
    form.activateWindow();
    form.fillSiteList({"NORTH", "SOUTH", "EAST"}, 0);
    form.closeSiteList(); // the arrow, as the link-up shows it
    ASSERT_TRUE(form.picDropDown->isVisible());

    form.openSiteList(); // what a click on the arrow runs
    QWidget* popup = form.cbxSite->view()->window();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return popup->isVisible(); }));
    QTest::qWait(200); // the focus moves into the list's popup
    EXPECT_TRUE(form.cbxSite->isVisible()) << "the list closed on its first opening";
    EXPECT_TRUE(popup->isVisible());

    // The user picks the second unit in the open list.
    form.cbxSite->setCurrentIndex(1);
    form.cbxSite->hidePopup();
    // activated is emitted by hand to stand for the user's pick after the popup closes.
    emit form.cbxSite->activated(1);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return selected == 1; }));
    EXPECT_EQ(rig.engine.CurrentTask, Task::Link);
}

TEST_F(ControlsFixture, SiteNameIsShownAsPlainText)
{
    // Names carrying markup and a link must come back character for character, both in the label,
    // whose format is plain text, and in the list item.
    for (const QString& name : {QString("<b>NORTH</b>"), QString("<a href=\"http://x\">SOUTH</a>")}) {
        form.Site->setText(name);
        EXPECT_EQ(form.Site->textFormat(), Qt::PlainText);
        form.fillSiteList({name}, 0);
        EXPECT_EQ(form.cbxSite->itemText(0), name);
    }
}

TEST_F(ControlsFixture, SelectionFromCodeSwitchesOnlyWhileTheListIsEnabled)
{
    // The fill to index 1 starts no link, but selectSite(0) right after it does, so after the fill
    // the list is enabled for selection from code.
    form.fillSiteList({"NORTH", "SOUTH"}, 1);
    selected = 1;
    EXPECT_EQ(form.cbxSite->currentIndex(), 1);
    EXPECT_EQ(rig.engine.CurrentTask, -1);
    form.selectSite(0);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(rig.engine.CurrentTask, Task::Link);
}

TEST_F(ControlsFixture, ReadOnlyAccessQueuesNoClear)
{
    rig.state.access.ReadOnlyAccess = true;
    rig.ui.nextAnswer = 1;
    form.clearResultsClicked();
    form.clearEventsClicked();
    EXPECT_EQ(rig.engine.TaskQueue[0], -1);
}

TEST_F(ControlsFixture, SiteWidths)
{
    // ChainSiteWidth sets both the label and picSite to 3060 twips; FullSiteWidth widens the label
    // to 3375.
    form.setSiteWidth(ControlsForm::ChainSiteWidth);
    EXPECT_EQ(form.Site->width(), twipsToPixels(3060));
    EXPECT_EQ(form.picSite->width(), twipsToPixels(3060));
    form.setSiteWidth(ControlsForm::FullSiteWidth);
    EXPECT_EQ(form.Site->width(), twipsToPixels(3375));
}

} // namespace
