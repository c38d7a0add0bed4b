// The connect-time, number and call reference windows offscreen: their
// entry rules on the real widgets, the warnings, and what Find, Next and
// Previous show.

#include "../CallScenario.h"
#include "state/ProgramState.h"
#include "prifilters/ui/FilterCRValue.h"
#include "prifilters/ui/FilterCauseCode.h"
#include "prifilters/ui/FilterCnctTime.h"
#include "prifilters/ui/FilterControls.h"
#include "prifilters/ui/FilterNumber.h"
#include "pricapture/PriReportFile.h"
#include "core/DialogLayout.h"
#include "core/Twips.h"
#include "support/Fakes.h"
#include "support/FileDialogAnswer.h"
#include "support/OutsideProgram.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::pri::testgen;

namespace {

struct DialogRig : ::testing::Test {
    ProgramState state;
    kvtest::RecordingUi ui;
    QWidget mainWindow;
    std::unique_ptr<FilterDialog> dialog;

    template <class Window, class... Args>
    Window& open(const CallScenario& s, Args... args)
    {
        dialog.reset();
        auto set = s.frameSet();
        state.viewer.handOver.frames = set;
        state.viewer.handOver.frameCount = set->size();
        auto w = std::make_unique<Window>(state, ui, &mainWindow, args...);
        Window& ref = *w;
        dialog = std::move(w);
        dialog->show();
        EXPECT_TRUE(kvtest::WaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
        return ref;
    }
    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    static void retype(FilterEntryBox* box, const char* text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }
    bool viewIsReset() const
    {
        return dialog->butFind->text() == "Find" && dialog->listedRows() == QStringList{QString()}
               && dialog->resultLabel()->text() == "- -";
    }
    // A control on its place in twips, or, when its text needs more room at
    // the font drawn, grown leftwards just that far (its right edge kept).
    static testing::AssertionResult onPlaceOrGrownLeft(QWidget* w, const TwipsRect& at)
    {
        const QRect place(twipsToPixels(at.left), twipsToPixels(at.top), twipsToPixels(at.width),
                          twipsToPixels(at.height));
        const int need = w->sizeHint().width();
        const QRect r = w->geometry();
        const int left = std::min(place.left(), place.right() + 1 - need);
        if (r.right() == place.right() && r.left() == left && r.width() >= need)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "at " << r.left() << ".." << r.right() << ", place " << place.left()
                                           << ".." << place.right() << ", text needs " << need;
    }
    static CallScenario numberCalls()
    {
        CallScenario s;
        s.wholeCall(1, "5551234", "2015550123", 10, 16);  // 0..6
        s.supervisory();                                  // 7
        s.wholeCall(2, "0404", "12015550123", 20, 16);    // 8..14
        s.setup(3, "*67", "02015550123");                 // 15
        s.setup(4, "", "9085550123");                     // 16
        return s;
    }
};

TEST_F(DialogRig, NumberFilterEntryAndWarnings)
{
    state.shell.general.CallingNumber = "5551234";
    FilterNumber& f = open<FilterNumber>(numberCalls(), NumberSide::Calling);
    EXPECT_EQ(f.windowTitle(), "Filter on Calling Number");
    EXPECT_EQ(f.mskNumber->objectName(), "mskCallingNum");
    EXPECT_EQ(f.mskNumber->text(), "5551234");
    EXPECT_EQ(f.lblNumber->text(), "Calling Number:");
    EXPECT_LE(f.lblNumber->sizeHint().width(), f.lblNumber->width());

    // Refused entries: the warning, the focus back, nothing searched.
    for (const char* entry : {"", "   ", "55a1"}) {
        ui.platformMessages.clear();
        retype(f.mskNumber, "");
        f.mskNumber->setText(entry);
        click(f.butFind);
        EXPECT_EQ(ui.platformMessages, QStringList{pri::SystemWarningTitle
                                                   + "|Calling Party Number is not valid.      \r\n"
                                                     "Please enter the numbers only.  \r\n"})
            << entry;
        EXPECT_TRUE(f.mskNumber->hasFocus()) << entry;
        EXPECT_EQ(state.shell.general.CallingNumber, "5551234") << entry;
        EXPECT_FALSE(f.listCondensed->isEnabled()) << entry;
        EXPECT_EQ(f.butFind->text(), "Find") << entry;
    }
    // Typed punctuation never lands; the box holds 13 characters.
    retype(f.mskNumber, "(0404)-x 12345678901234");
    EXPECT_EQ(f.mskNumber->text(), "0404123456789");

    // "0404" finds "404"... and the result shows the frame's number.
    retype(f.mskNumber, "404");
    click(f.butFind);
    EXPECT_EQ(state.shell.general.CallingNumber, "404");
    EXPECT_EQ(f.listedFrames().front(), 8);
    EXPECT_EQ(f.lblNumberRslt->text(), "404");
    // Enter keeps the call shown and makes the next press a Find.
    f.mskNumber->setFocus();
    QTest::keyClick(f.mskNumber, Qt::Key_Return);
    EXPECT_EQ(f.butFind->text(), "Find");
    EXPECT_TRUE(f.butFind->hasFocus());
    EXPECT_EQ(f.listedFrames().front(), 8);
    // "Not": the first frame with another number; "*67" has none.
    QTest::mouseClick(f.optNumber, Qt::RightButton);
    EXPECT_EQ(state.shell.general.CallingNumOpt, 1);
    EXPECT_TRUE(viewIsReset());
    click(f.butFind);
    EXPECT_EQ(f.lblNumberRslt->text(), "555-1234");
    click(f.butFind);
    EXPECT_EQ(f.butFind->text(), "Find"); // no further frame with a calling number
    // Other keys on "Not" do nothing in the calling filter.
    f.optNumber->setFocus();
    QTest::keyClick(f.optNumber, Qt::Key_A);
    EXPECT_TRUE(f.optNumber->hasFocus());
    EXPECT_TRUE(f.optNumber->isChecked());
}

TEST_F(DialogRig, CalledNumberPastedAndResultLines)
{
    FilterNumber& f = open<FilterNumber>(numberCalls(), NumberSide::Called);
    EXPECT_EQ(f.windowTitle(), "Filter on Called Number");
    EXPECT_EQ(f.lblNumber->text(), "Called Number:");
    f.mskNumber->setFocus();
    f.mskNumber->selectAll();
    QApplication::clipboard()->setText("(908) 555-0123");
    QTest::keyClick(f.mskNumber, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.mskNumber->text(), "(908) 555-0123");
    click(f.butFind);
    EXPECT_EQ(f.mskNumber->text(), "9085550123");
    EXPECT_EQ(state.shell.general.CalledNumber, "9085550123");
    EXPECT_EQ(f.listedFrames(), (std::vector<std::int32_t>{16}));
    EXPECT_EQ(f.lblNumberRslt->text(), "908-555-0123");
    // Longer than 15 digits: refused.
    retype(f.mskNumber, "1234567890123456");
    click(f.butFind);
    EXPECT_EQ(ui.platformMessages.size(), 1);
    EXPECT_TRUE(ui.platformMessages.value(0).contains("Called Party Number is not valid.      \r\n"));
    // Result lines with "Not": 10, 11, 11 with a leading zero.
    retype(f.mskNumber, "1");
    QTest::mouseClick(f.optNumber, Qt::LeftButton);
    QStringList results;
    for (click(f.butFind); f.butFind->text() == "Next"; click(f.butFind))
        if (results.isEmpty() || results.back() != f.lblNumberRslt->text())
            results << f.lblNumberRslt->text();
    EXPECT_EQ(results, (QStringList{"201-555-0123", "1-201-555-0123", "-201-555-0123", "908-555-0123"}));
    // Another key on "Not" moves the focus to Find in the called filter.
    f.optNumber->setFocus();
    const bool ticked = f.optNumber->isChecked();
    QTest::keyClick(f.optNumber, Qt::Key_A);
    EXPECT_TRUE(f.butFind->hasFocus());
    EXPECT_EQ(f.optNumber->isChecked(), ticked);
}

TEST_F(DialogRig, ConnectTimeWindow)
{
    CallScenario s;
    s.wholeCall(1, "1", "2", 30, 16); // 0..6, release at 5: 30 s
    s.setup(2, "1", "2");             // 7
    s.message(2, msg::Connect);       // 8
    s.setup(3, "1", "2");             // 9
    s.message(3, msg::Connect);       // 10
    s.wait(100);
    s.message(3, msg::Release);       // 11: 100 s, B connected inside A's watch...
    s.wait(50);
    s.message(2, msg::Release);       // 12: 150 s
    state.shell.general.ConnectTime = 60;
    state.shell.general.ConnectTimeOpt = 1;
    FilterCnctTime& f = open<FilterCnctTime>(s);
    EXPECT_EQ(f.windowTitle(), "Filter on Connect Time");
    EXPECT_EQ(f.mskCnctTime->text(), "060");
    EXPECT_TRUE(f.optConnectTime[1]->isChecked());
    EXPECT_EQ(f.lblConnectTimeRslt->text(), "- -");
    EXPECT_EQ(f.lblSeconds->text(), "Seconds");
    EXPECT_TRUE(onPlaceOrGrownLeft(f.optConnectTime[0], {1752, 204, 432, 288}));
    // ">= 60": both overlapping calls are measured.
    click(f.butFind);
    EXPECT_EQ(f.lblConnectTimeRslt->text(), "00:01:40");
    EXPECT_EQ(f.listedFrames(), (std::vector<std::int32_t>{9, 10, 11}));
    click(f.butFind);
    EXPECT_EQ(f.lblConnectTimeRslt->text(), "00:02:30");
    EXPECT_EQ(f.listedFrames(), (std::vector<std::int32_t>{7, 8, 12}));
    click(f.butFind);
    EXPECT_EQ(f.lblConnectTimeRslt->text(), "    - -");
    click(f.butPrevious);
    EXPECT_EQ(f.lblConnectTimeRslt->text(), "00:02:30");
    // "<" resets the view; the focus stays on the option.
    QTest::mouseClick(f.optConnectTime[0], Qt::LeftButton);
    EXPECT_EQ(state.shell.general.ConnectTimeOpt, 0);
    EXPECT_TRUE(viewIsReset());
    click(f.butFind);
    EXPECT_EQ(f.lblConnectTimeRslt->text(), "00:00:30");
    EXPECT_EQ(f.listedFrames(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6}));
    // The box: 950 becomes 900; 0 is a valid limit.
    retype(f.mskCnctTime, "950");
    EXPECT_EQ(f.mskCnctTime->text(), "900");
    EXPECT_EQ(state.shell.general.ConnectTime, 900);
    EXPECT_TRUE(viewIsReset());
    retype(f.mskCnctTime, "");
    QTest::keyClick(f.mskCnctTime, Qt::Key_Return);
    EXPECT_EQ(f.mskCnctTime->text(), "000");
    EXPECT_EQ(state.shell.general.ConnectTime, 0);
    click(f.butFind);
    EXPECT_EQ(f.lblConnectTimeRslt->text(), "    - -"); // nothing shorter than 0 s
}

TEST_F(DialogRig, CallReferenceWindow)
{
    state.shell.general.CallRefValue = 5;
    FilterCRValue& f = open<FilterCRValue>(SixFrameScript());
    EXPECT_EQ(f.windowTitle(), "Filter on Call Reference Value");
    EXPECT_EQ(f.mskCallRef->text(), "005");
    EXPECT_EQ(f.lblCallingNumber->text(), "Call Reference Number:");
    EXPECT_TRUE(onPlaceOrGrownLeft(f.lblCallingNumber, {480, 239, 2130, 285}));
    EXPECT_EQ(f.butFind->x(), 168);   // 2520 twips
    EXPECT_EQ(f.butPrevious->x(), 23); // 345 twips

    // The entry rules with "000" as the replacement.
    retype(f.mskCallRef, "200");
    EXPECT_EQ(f.mskCallRef->text(), "000");
    EXPECT_EQ(state.shell.general.CallRefValue, 0);
    retype(f.mskCallRef, "5");
    QTest::keyClick(f.mskCallRef, Qt::Key_Home);
    QTest::keyClick(f.mskCallRef, Qt::Key_Return);
    EXPECT_EQ(f.mskCallRef->text(), "000");
    retype(f.mskCallRef, "127");
    EXPECT_EQ(state.shell.general.CallRefValue, 127);
    // An empty box read by Find (the focus still in it, so the leaving rule
    // has not written it back): the warning, which takes the activation
    // from the window as a message box does, and nothing searched: the box
    // and the emptied view stay as they are.
    retype(f.mskCallRef, "");
    QWidget box;
    ui.whileShown = [&] {
        box.show();
        box.activateWindow();
        EXPECT_TRUE(kvtest::WaitForWindowActive(&box));
        box.hide();
        f.activateWindow();
        EXPECT_TRUE(kvtest::WaitForWindowActive(&f));
    };
    f.findClicked();
    ui.whileShown = nullptr;
    EXPECT_EQ(ui.platformMessages, QStringList{pri::SystemWarningTitle
                                               + "|Call Reference Number is not valid.      \r\n"
                                                 "Valid numbers are between 0 and 127.  \r\n"});
    EXPECT_TRUE(f.mskCallRef->hasFocus());
    EXPECT_EQ(f.mskCallRef->text(), "");
    EXPECT_EQ(f.listedRows(), QStringList{});
    EXPECT_EQ(state.shell.general.CallRefValue, 127);

    // Value 3 with "Not": the six-frame script as the user sees it.
    retype(f.mskCallRef, "003");
    QTest::mouseClick(f.optCallRef, Qt::LeftButton);
    EXPECT_EQ(state.shell.general.CallRefOpt, 1);
    click(f.butFind);
    EXPECT_EQ(f.lblCallRefRslt->text(), "5");
    EXPECT_EQ(f.listedFrames(), (std::vector<std::int32_t>{0, 2}));
    click(f.butFind);
    EXPECT_EQ(f.lblCallRefRslt->text(), "7");
    click(f.butFind);
    EXPECT_EQ(f.listedFrames(), (std::vector<std::int32_t>{3, 4}));
    click(f.butFind);
    EXPECT_EQ(f.listedRows(), (QStringList{"", "", "         No Matching Frames"}));
    EXPECT_TRUE(f.butSaveAsText->isHidden());
    EXPECT_TRUE(f.butPrevious->isVisible());
    click(f.butPrevious);
    EXPECT_EQ(f.listedFrames(), (std::vector<std::int32_t>{3, 4}));
    click(f.butPrevious);
    click(f.butPrevious);
    EXPECT_EQ(f.listedFrames(), (std::vector<std::int32_t>{0, 2}));
    EXPECT_TRUE(f.butPrevious->isHidden());
}

// Enter presses the focused button in every filter: the third digit (or
// Enter in a number box) moves the focus to Find, and the next Enter finds.
TEST_F(DialogRig, EnterPressesTheFocusedButton)
{
    struct Case {
        const char* name;
        std::function<FilterEntryBox*()> open;
        const char* typed;
    };
    const Case cases[] = {
        {"cause", [&] { return open<FilterCauseCode>(numberCalls()).mskCauseCode; }, "016"},
        {"connect time", [&] { return open<FilterCnctTime>(numberCalls()).mskCnctTime; }, "050"},
        {"calling", [&] { return open<FilterNumber>(numberCalls(), NumberSide::Calling).mskNumber; }, "5551234\r"},
        {"called", [&] { return open<FilterNumber>(numberCalls(), NumberSide::Called).mskNumber; }, "2015550123\r"},
        {"call reference", [&] { return open<FilterCRValue>(numberCalls()).mskCallRef; }, "002"},
    };
    for (const Case& c : cases) {
        state.shell.general.CauseCode = 31;
        FilterEntryBox* box = c.open();
        retype(box, c.typed);
        if (qobject_cast<FilterNumber*>(dialog.get()))
            QTest::keyClick(box, Qt::Key_Return); // the number box's own Enter rule
        ASSERT_TRUE(dialog->butFind->hasFocus()) << c.name;
        EXPECT_TRUE(dialog->listedFrames().empty()) << c.name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(dialog->listedFrames().empty()) << c.name;
        EXPECT_EQ(dialog->butFind->text(), "Next") << c.name;
        // The keypad's Enter on Close closes the window.
        dialog->butClose->setFocus();
        QTest::keyClick(dialog->butClose, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_FALSE(dialog->isVisible()) << c.name;
    }
}

// A filter's save dialog is the viewer's: it starts in the download folder,
// then in the folder Save as Text wrote to last, whichever window saved.
TEST_F(DialogRig, SaveDialogStartsInTheDownloadsThenWhereTheLastSaveWent)
{
    const kvtest::DialogFolders folders;
    const QString& downloads = folders.downloads;
    const QString& reports = folders.other;
    state.shell.general.DownloadDirectory = downloads;
    state.shell.general.CauseCode = 16;
    FilterCauseCode& f = open<FilterCauseCode>(numberCalls());
    click(f.butFind);
    ASSERT_TRUE(f.butSaveAsText->isVisible());
    {
        kvtest::FileDialogAnswer answer(reports + "/call.txt");
        click(f.butSaveAsText);
        EXPECT_EQ(answer.startFolder, downloads);
        EXPECT_EQ(answer.types.join("|"), "Text Documents (*.txt)|All Files");
    }
    EXPECT_TRUE(QFileInfo(reports + "/call.txt").size() > 0);
    kvtest::FileDialogAnswer again{QString()};
    click(f.butSaveAsText);
    EXPECT_EQ(again.startFolder, reports);
    EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join("\n").toStdString();
}

} // namespace
