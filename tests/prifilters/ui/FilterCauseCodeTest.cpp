// The cause filter's window offscreen: the entry box's keystroke table on the
// real widget, the "Not" toggle, pasted text, and Find/Next/Previous as the
// user sees them.

#include "../CallScenario.h"
#include "state/ProgramState.h"
#include "prifilters/ui/FilterCauseCode.h"
#include "prifilters/ui/FilterControls.h"
#include "support/Fakes.h"
#include "support/OutsideProgram.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::pri::testgen;

namespace {

// Fixture for the dialog. The dialog reads and writes state.shell.general, and open() rebuilds it
// for each scenario.
struct CauseFilterRig : ::testing::Test {
    ProgramState state;
    kvtest::RecordingUi ui;
    QWidget mainWindow;
    std::unique_ptr<FilterCauseCode> dialog;

    // Any earlier dialog is destroyed first, so each window is built afresh from the settings and
    // the hand-over as they stand. It is shown, exposed and activated before keys are sent to it.
    void open(const CallScenario& s)
    {
        dialog.reset();
        auto set = s.frameSet();
        state.viewer.handOver.frames = set;
        state.viewer.handOver.frameCount = set->size();
        state.viewer.handOver.heading = {"Scenario Site", "03/09/24 At 12:00:00"};
        dialog = std::make_unique<FilterCauseCode>(state, ui, &mainWindow);
        dialog->show();
        ASSERT_TRUE(kvtest::WaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
    }
    FilterCauseCode& d() { return *dialog; }
    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // The box emptied, the focus in it.
    void emptyBox()
    {
        // The focus is set first so the keys reach the box; Select All followed by Backspace
        // empties it whatever its length.
        d().mskCauseCode->setFocus();
        d().mskCauseCode->selectAll();
        QTest::keyClick(d().mskCauseCode, Qt::Key_Backspace);
    }
    // The view expected after any change to the condition: the Find caption, one blank row in a
    // disabled list, the "- -" result, and Previous and Save as Text hidden.
    bool viewIsReset()
    {
        return d().butFind->text() == "Find" && d().listedRows() == QStringList{QString()} &&
               !d().listCondensed->isEnabled() && d().lblCauseCodeRslt->text() == "- -" &&
               d().butPrevious->isHidden() && d().butSaveAsText->isHidden();
    }
    // Each wholeCall writes seven frames. The middle call's cause 31 keeps it out of a search for
    // 16.
    static CallScenario threeCalls()
    {
        CallScenario s;
        s.wholeCall(1, "5551234", "2015550123", 5, 16);
        s.supervisory();
        s.wholeCall(2, "5551234", "2015550123", 5, 31);
        s.wholeCall(3, "5551234", "2015550123", 5, 16);
        return s;
    }
};

// Stored values of 7 and 1 come up as "007" with the toggle ticked, and opening leaves the stored
// code unchanged.
TEST_F(CauseFilterRig, OpensFromTheSettings)
{
    state.shell.general.CauseCode = 7;
    state.shell.general.CauseCodeNot = 1;
    open(threeCalls());
    EXPECT_EQ(d().windowTitle(), "Filter on Cause Code");
    EXPECT_EQ(d().mskCauseCode->text(), "007");
    EXPECT_TRUE(d().optCauseCode->isChecked());
    EXPECT_EQ(d().lblCauseCode->text(), "Cause Code:");
    EXPECT_EQ(d().ssfCauseCode->title(), "Cause Code");
    EXPECT_TRUE(viewIsReset());
    EXPECT_EQ(state.shell.general.CauseCode, 7);
    // The buttons 120 twips either side of the centre line.
    EXPECT_EQ(d().butFind->x(), 169);       // 2535 twips
    EXPECT_EQ(d().butPrevious->x(), 24);    // 360 twips
    EXPECT_EQ(d().butSaveAsText->x(), 24);
    // Every caption is seen whole.
    for (QLabel* l : {d().lblCauseCode})
        EXPECT_LE(l->sizeHint().width(), l->width()) << l->text().toStdString();
    for (QPushButton* b : {d().butFind, d().butPrevious, d().butSaveAsText, d().butClose})
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width());
    EXPECT_LE(d().optCauseCode->sizeHint().width(), d().optCauseCode->width());
    EXPECT_LE(d().mskCauseCode->fontMetrics().horizontalAdvance("000"), d().mskCauseCode->width());
}

// Each case opens a fresh window with 16 stored and the box emptied. As the results show, values
// above 127 become 127. A third digit stores the value and moves the focus to Find unless the
// value is unchanged. Enter pads to three digits: in front from the end ("5" gives "005"), but
// behind after Home ("5" gives "500", hence 127).
TEST_F(CauseFilterRig, KeystrokeTable)
{
    struct Case {
        const char* name;
        std::function<void(FilterEntryBox*)> keys;
        QString text;
        int stored;
        bool focusOnFind;
    };
    // Key actions are kept as functions of the box so that then() can chain them into one case.
    auto type = [](const char* s) { return [s](FilterEntryBox* b) { QTest::keyClicks(b, s); }; };
    auto then = [](std::function<void(FilterEntryBox*)> a, std::function<void(FilterEntryBox*)> b) {
        return [a, b](FilterEntryBox* box) {
            a(box);
            b(box);
        };
    };
    auto key = [](Qt::Key k) { return [k](FilterEntryBox* b) { QTest::keyClick(b, k); }; };
    const Case cases[] = {
        {"200 is refused", type("200"), "127", 127, true},
        {"new value", type("042"), "042", 42, true},
        {"same value keeps the focus", type("016"), "016", 16, false},
        {"5 Enter", then(type("5"), key(Qt::Key_Return)), "005", 5, true},
        {"5 Home Enter", then(type("5"), then(key(Qt::Key_Home), key(Qt::Key_Return))), "127", 127, true},
        {"12 Home Enter", then(type("12"), then(key(Qt::Key_Home), key(Qt::Key_Return))), "120", 120, true},
        {"Enter in an empty box", key(Qt::Key_Return), "000", 0, true},
        {"letters are dropped", type("a1-b"), "1", 16, false},
        {"12 and a fourth", then(type("012"), type("9")), "012", 12, true},
    };
    for (const Case& c : cases) {
        state.shell.general.CauseCode = 16;
        open(threeCalls());
        emptyBox();
        c.keys(d().mskCauseCode);
        EXPECT_EQ(d().mskCauseCode->text(), c.text) << c.name;
        EXPECT_EQ(state.shell.general.CauseCode, c.stored) << c.name;
        EXPECT_EQ(d().butFind->hasFocus(), c.focusOnFind) << c.name;
        EXPECT_TRUE(viewIsReset()) << c.name;
    }

    // Three characters and nothing selected: all but Backspace dropped,
    // Enter included; a selected character is replaced.
    state.shell.general.CauseCode = 16;
    open(threeCalls());
    d().mskCauseCode->setFocus();
    d().mskCauseCode->setCursorPosition(3);
    // The cursor is at the end of the full "016", so "9", "x" and Enter change nothing.
    QTest::keyClicks(d().mskCauseCode, "9x");
    QTest::keyClick(d().mskCauseCode, Qt::Key_Return);
    EXPECT_EQ(d().mskCauseCode->text(), "016");
    // Selecting the third character, the 6, lets "7" replace it and store 17.
    d().mskCauseCode->setSelection(2, 1);
    QTest::keyClicks(d().mskCauseCode, "7");
    EXPECT_EQ(d().mskCauseCode->text(), "017");
    EXPECT_EQ(state.shell.general.CauseCode, 17);
    d().mskCauseCode->setFocus();
    d().mskCauseCode->setCursorPosition(3);
    QTest::keyClick(d().mskCauseCode, Qt::Key_Backspace);
    EXPECT_EQ(d().mskCauseCode->text(), "01");
}

TEST_F(CauseFilterRig, LeavingTheBox)
{
    open(threeCalls());
    // "12" and the focus elsewhere: stored and written in three digits.
    emptyBox();
    // Leaving with two digits pads them to "012" and stores 12. Leaving an empty box restores the
    // text of the stored value.
    QTest::keyClicks(d().mskCauseCode, "12");
    d().butClose->setFocus();
    EXPECT_EQ(state.shell.general.CauseCode, 12);
    EXPECT_EQ(d().mskCauseCode->text(), "012");
    EXPECT_TRUE(viewIsReset());
    // Empty: the previous value stays.
    emptyBox();
    d().butClose->setFocus();
    EXPECT_EQ(d().mskCauseCode->text(), "012");
    EXPECT_EQ(state.shell.general.CauseCode, 12);

    // Leaving with three characters while a call is shown keeps it, but
    // the next press is a Find.
    emptyBox();
    // The first click is a Find and the second a Next. The focus then entering and leaving the box
    // returns the caption to Find, while the listed rows stay.
    QTest::keyClicks(d().mskCauseCode, "016");
    click(d().butFind);
    click(d().butFind);
    EXPECT_EQ(d().butFind->text(), "Next");
    const QStringList shown = d().listedRows();
    d().mskCauseCode->setFocus();
    d().butClose->setFocus();
    EXPECT_EQ(d().butFind->text(), "Find");
    EXPECT_EQ(d().listedRows(), shown);
    click(d().butFind);
    EXPECT_EQ(d().listedFrames().front(), 0); // from the first frame again
}

TEST_F(CauseFilterRig, PastedTextKeepsItsDigits)
{
    open(threeCalls());
    struct Case {
        QString pasted, text;
        int stored;
    };
    // "4x2" keeps only "42", two digits, so the stored 16 stays. "12345" keeps its first three
    // digits, and "999" is stored as 127.
    const Case cases[] = {{"4x2", "42", 16}, {"031", "031", 31}, {"12345", "123", 123}, {"999", "127", 127}};
    for (const Case& c : cases) {
        state.shell.general.CauseCode = 16;
        emptyBox();
        QApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(d().mskCauseCode, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(d().mskCauseCode->text(), c.text) << c.pasted.toStdString();
        EXPECT_EQ(state.shell.general.CauseCode, c.stored) << c.pasted.toStdString();
    }
}

TEST_F(CauseFilterRig, NotToggle)
{
    open(threeCalls());
    click(d().butFind);
    ASSERT_EQ(d().butFind->text(), "Next");
    // Any mouse button flips the toggle, stores 1 or 0, resets the view and puts the focus on
    // Find; each pass starts from the state left by the one before.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        const bool before = d().optCauseCode->isChecked();
        QTest::mousePress(d().optCauseCode, button);
        QTest::mouseRelease(d().optCauseCode, button);
        EXPECT_EQ(d().optCauseCode->isChecked(), !before);
        EXPECT_EQ(state.shell.general.CauseCodeNot, before ? 0 : 1);
        EXPECT_TRUE(viewIsReset());
        EXPECT_TRUE(d().butFind->hasFocus());
    }
    d().optCauseCode->setFocus();
    const bool before = d().optCauseCode->isChecked();
    // Return flips the toggle like a click does.
    QTest::keyClick(d().optCauseCode, Qt::Key_Return);
    EXPECT_EQ(d().optCauseCode->isChecked(), !before);
    EXPECT_EQ(state.shell.general.CauseCodeNot, before ? 0 : 1);
    // Other keys leave it alone.
    d().optCauseCode->setFocus();
    QTest::keyClick(d().optCauseCode, Qt::Key_Space);
    QTest::keyClick(d().optCauseCode, Qt::Key_A);
    EXPECT_EQ(d().optCauseCode->isChecked(), !before);
}

TEST_F(CauseFilterRig, FindNextPreviousAsShown)
{
    open(threeCalls());
    // Calls 1 (0..6), 2 (8..14, cause 31), 3 (15..21); S frame 7.
    click(d().butFind);
    // Find matches call 1's DISCONNECT (frame 4) and lists the whole call with its first row
    // current. The expanded text starts at "FRAME: 1 " because frame numbers in the records count
    // from 1.
    EXPECT_EQ(d().lblCauseCodeRslt->text(), "16  -  NORMAL CALL CLEARING");
    EXPECT_EQ(d().listedFrames(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(d().listCondensed->currentIndex().row(), 0);
    EXPECT_TRUE(d().txtExpanded->toPlainText().startsWith("FRAME: 1 "));
    EXPECT_TRUE(d().butSaveAsText->isVisible());
    EXPECT_TRUE(d().butPrevious->isHidden());
    // A click on a line shows its frame.
    d().listCondensed->setCurrentIndex(d().listCondensed->model()->index(3, 0));
    EXPECT_NE(d().txtExpanded->toPlainText().indexOf("M07: CONNECT"), -1);

    // Matches fall on the clearing frames 4, 5, 6 and 18, 19, 20, so five clicks after the Find
    // reach frame 20 in call 3.
    for (int k = 0; k < 5; ++k)
        click(d().butFind);
    EXPECT_EQ(d().listedFrames().front(), 15);
    EXPECT_TRUE(d().butPrevious->isVisible());
    click(d().butFind); // the last frame matched before: nothing left
    EXPECT_EQ(d().listedRows(), (QStringList{"", "", "         No Matching Frames"}));
    EXPECT_EQ(d().butFind->text(), "Find");
    EXPECT_EQ(d().lblCauseCodeRslt->text(), "- -");
    EXPECT_FALSE(d().listCondensed->isEnabled());
    EXPECT_TRUE(d().butSaveAsText->isHidden());
    EXPECT_TRUE(d().butPrevious->isVisible());
    // Previous after the empty result shows call 3 again, with its cause line and the Next
    // caption.
    click(d().butPrevious);
    EXPECT_EQ(d().listedFrames().front(), 15);
    EXPECT_EQ(d().lblCauseCodeRslt->text(), "16  -  NORMAL CALL CLEARING");
    EXPECT_EQ(d().butFind->text(), "Next");

    // Cause 31 with "Not" unticked, via the box.
    emptyBox();
    // Typing a new code resets the search, so the next click is a Find for 31 and lists call 2.
    QTest::keyClicks(d().mskCauseCode, "031");
    click(d().butFind);
    EXPECT_EQ(d().listedFrames(), (std::vector<std::int32_t>{8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(d().lblCauseCodeRslt->text(), "31  -  NORMAL, UNSPECIFIED");

    // No frames at all.
    open(CallScenario());
    // With an empty capture, the first Find already reports no matching frames.
    click(d().butFind);
    EXPECT_EQ(d().listedRows(), (QStringList{"", "", "         No Matching Frames"}));
}

} // namespace
