// The content filters reached as a user reaches them: File > Open of a
// scenario capture, the viewer's Content Filter entry, Find/Next/Previous
// and Save as Text, checked against a report built from the scenario's
// ground truth; the viewer comes back on the row it showed.

#include "../CallScenario.h"
#include "pricapture/PriReportFile.h"
#include "pricapture/PriTextReport.h"
#include "priviewer/PriViewerRules.h"
#include "priviewer/ui/ViewerTestRig.h"
#include "prifilters/ui/FilterCRValue.h"
#include "prifilters/ui/FilterCauseCode.h"
#include "prifilters/ui/FilterCnctTime.h"
#include "prifilters/ui/FilterNumber.h"
#include "prifilters/ui/FilterControls.h"
#include "support/OutsideProgram.h"

#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace kv;
using namespace kv::pri::testgen;

namespace {

// Fixture for the end-to-end runs: `scenario` is filled by each test, written out as the capture,
// and used again by `golden` to build the report a save must produce.
struct FilterEndToEnd : kvtest::ViewerRig {
    CallScenario scenario;

    void writeScenario()
    {
        // Every test opens this one file name, so writing it again replaces the previous capture;
        // the site text passed here is what the report header is checked against.
        ASSERT_TRUE(WriteFile(path("KVA_0001.DAT"), scenario.capture("  Main Street PBX  ")));
    }
    static QByteArray read(const QString& p)
    {
        QFile f(p);
        // A file that cannot be opened reads as a marker rather than as an empty array, so a
        // failed save shows up plainly in the comparison with the golden report.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The report a filter must write for these frames of the scenario.
    QByteArray golden(const QString& condition, const std::vector<std::int32_t>& frames) const
    {
        // The expected lines come from the same frame set the viewer shows, so the report is
        // checked against those texts rather than against strings copied into the test.
        const auto set = scenario.frameSet();
        QByteArray r = "\r\n             Dravenholt, Inc. Kelvara II - Captured PRI ISDN Data\r\n"
                       "                        Site:  Main Street PBX \r\n"
                       "                        First Frame: 03/09/24 At 12:00:00\r\n \r\n";
        r += "             Filter Condition: " + condition.toUtf8() + "\r\n \r\n";
        r += "------------------------------ PRI ISDN Condensed --------------------------\r\n\r\n";
        // Frames appear in the order given, first as one condensed line each, then as expanded
        // blocks in that same order.
        for (std::int32_t i : frames)
            r += set->texts.condensedLine(i).toByteArray() + "\r\n";
        r += "\r\n------------------------------- PRI ISDN Expanded  -------------------------\r\n\r\n";
        for (std::int32_t i : frames)
            r += pri::ReportFrameBlock(set->texts.expandedText(i));
        return r;
    }
};

TEST_F(FilterEndToEnd, CauseFilterFindsStepsAndSaves)
{
    scenario.wholeCall(5, "5551234", "2015550123", 30, 16); // 0..6
    scenario.supervisory();                                  // 7
    scenario.setup(7, "9085551234", "0404");                 // 8
    scenario.wholeCall(9, "5551234", "2015550123", 4, 17);   // 9..15
    scenario.message(7, msg::Disconnect, CauseElement(16));  // 16
    scenario.message(7, msg::ReleaseComplete, CauseElement(16)); // 17
    writeScenario();

    // Set inside the dialog callback and checked after the viewer closes, so a filter window that
    // never opened fails the test instead of passing with no checks.
    bool ran = false;
    whileChildOpen = [&](QDialog& dialog) {
        auto* f = dynamic_cast<FilterCauseCode*>(&dialog);
        ASSERT_NE(f, nullptr) << dialog.objectName().toStdString();
        ran = true;
        f->show();
        ASSERT_TRUE(kvtest::WaitForWindowExposed(f));
        f->activateWindow();
        EXPECT_EQ(f->parentWidget(), app->mainWindow());
        // One key per frame of the scenario: 18 frames here, 0 through 17.
        EXPECT_EQ(f->keys().size(), scenario.size());
        QTest::mouseClick(f->butFind, Qt::LeftButton);
        EXPECT_EQ(f->listedFrames(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6}));
        // Four presses of Find in all bring the view to call 7, whose frames are not next to each
        // other in the capture.
        for (int k = 0; k < 3; ++k)
            QTest::mouseClick(f->butFind, Qt::LeftButton);
        // Call 7: its SETUP, its DISCONNECT and RELEASE COMPLETE.
        EXPECT_EQ(f->listedFrames(), (std::vector<std::int32_t>{8, 16, 17}));
        EXPECT_TRUE(f->butPrevious->isVisible());
        // Previous goes back to call 5 and Find then returns to call 7, so stepping both ways over
        // the same matches gives the same frames.
        QTest::mouseClick(f->butPrevious, Qt::LeftButton);
        EXPECT_EQ(f->listedFrames(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6}));
        QTest::mouseClick(f->butFind, Qt::LeftButton);
        EXPECT_EQ(f->listedFrames(), (std::vector<std::int32_t>{8, 16, 17}));

        // Save: the call's frames by their indexes, the condition line.
        f->chooseSavePath = [this] { return path("call.txt"); };
        QTest::mouseClick(f->butSaveAsText, Qt::LeftButton);
        EXPECT_EQ(read(path("call.txt")), golden("[CAUSE CODE] IS [016]", {8, 16, 17}));
        EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join("\n").toStdString();
        // The progress window gives the activation back as the loop turns.
        EXPECT_TRUE(kvtest::WaitUntil([&] { return f->butSaveAsText->hasFocus(); }));
        EXPECT_EQ(f->butFind->text(), "Next"); // a save changes nothing
        EXPECT_TRUE(f->mskCauseCode->isEnabled());
        EXPECT_TRUE(f->listCondensed->isEnabled());

        // "Not" ticked: the condition reads so.
        QTest::mouseClick(f->optCauseCode, Qt::LeftButton);
        QTest::mouseClick(f->butFind, Qt::LeftButton);
        EXPECT_EQ(f->lblCauseCodeRslt->text(), "17  -  USER BUSY");
        QTest::mouseClick(f->butSaveAsText, Qt::LeftButton);
        EXPECT_EQ(read(path("call.txt")),
                  golden("[CAUSE CODE] [IS NOT] [016]", {9, 10, 11, 12, 13, 14, 15}));

        // Never over the capture file or its recording.
        const QByteArray capture = read(path("KVA_0001.DAT"));
        // Both the capture and its recording beside it must be refused with the protected-path
        // warning; the checks below show the capture unchanged and no recording file created.
        for (const QString& target : {path("KVA_0001.DAT"), path("KVA_0001.AU")}) {
            ui.platformMessages.clear();
            f->chooseSavePath = [target] { return target; };
            QTest::mouseClick(f->butSaveAsText, Qt::LeftButton);
            EXPECT_EQ(ui.platformMessages, QStringList{pri::SystemWarningTitle + "|" + pri::ProtectedPathText(target)});
        }
        EXPECT_EQ(read(path("KVA_0001.DAT")), capture);
        EXPECT_FALSE(QFile::exists(path("KVA_0001.AU")));
        EXPECT_TRUE(kvtest::WaitUntil([&] { return f->butSaveAsText->hasFocus(); }));
    };
    // Row 3 is selected before the filter opens, so the checks after the trigger show that the
    // viewer's row and its expanded text survive the filter window.
    openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
        v.listCondensed->setCurrentIndex(v.listCondensed->model()->index(3, 0));
        const QString shown = v.txtExpanded->toPlainText();
        ASSERT_TRUE(v.contentFilterEnabled());
        v.MCauseCode->trigger();
        // Only the cause-code window may open from this menu entry.
        EXPECT_EQ(children, QStringList{"FilterCauseCode"});
        EXPECT_TRUE(v.isVisible());
        EXPECT_EQ(v.listCondensed->currentIndex().row(), 3);
        EXPECT_EQ(v.txtExpanded->toPlainText(), shown);
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(app->state.shell.general.CauseCodeNot, 1); // kept for the next opening
}

// Opens the scenario, picks the viewer's menu entry and runs `inside` in the
// filter window; each save goes to "call.txt".
template <class Window>
void runFilter(FilterEndToEnd& rig, QAction* OpenFile::*entry, const QString& name,
               const std::function<void(Window&, const std::function<QByteArray()>&)>& inside)
{
    // Each run writes the capture again, so a test can call this more than once, as long as it
    // clears `children` in between.
    rig.writeScenario();
    bool ran = false;
    rig.whileChildOpen = [&](QDialog& dialog) {
        auto* f = dynamic_cast<Window*>(&dialog);
        ASSERT_NE(f, nullptr) << dialog.objectName().toStdString();
        ran = true;
        f->show();
        ASSERT_TRUE(kvtest::WaitForWindowExposed(f));
        f->activateWindow();
        // Every save in `inside` goes to "call.txt"; the function handed in clicks Save as Text
        // and returns the file's bytes, so each call reads the newest report.
        f->chooseSavePath = [&rig] { return rig.path("call.txt"); };
        inside(*f, [&rig, f] {
            QTest::mouseClick(f->butSaveAsText, Qt::LeftButton);
            return FilterEndToEnd::read(rig.path("call.txt"));
        });
    };
    rig.openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
        (v.*entry)->trigger();
        EXPECT_EQ(rig.children, QStringList{name});
    });
    EXPECT_TRUE(ran);
}

// Select-all and Backspace empty the box through its own key handling before the new text is
// typed, so the entry rules see each keystroke.
void retype(FilterEntryBox* box, const char* text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

// With a 60 s limit, the 30 s call matches only "less than" and the 90 s call only the other
// option; each saved condition line names the option that was ticked.
TEST_F(FilterEndToEnd, ConnectTimeFilterSavesItsCondition)
{
    scenario.wholeCall(5, "5551234", "2015550123", 30, 16); // 0..6
    scenario.wholeCall(6, "5551234", "2015550123", 90, 16); // 7..13
    app->state.shell.general.ConnectTime = 60;
    runFilter<FilterCnctTime>(*this, &OpenFile::MConnectTime, "FilterCnctTime", [&](FilterCnctTime& f, auto save) {
        QTest::mouseClick(f.optConnectTime[0], Qt::LeftButton);
        QTest::mouseClick(f.butFind, Qt::LeftButton);
        EXPECT_EQ(f.lblConnectTimeRslt->text(), "00:00:30");
        EXPECT_EQ(save(), golden("[CONNECT TIME] [LESS THAN] [060] Sec", {0, 1, 2, 3, 4, 5, 6}));
        QTest::mouseClick(f.optConnectTime[1], Qt::LeftButton);
        QTest::mouseClick(f.butFind, Qt::LeftButton);
        EXPECT_EQ(f.lblConnectTimeRslt->text(), "00:01:30");
        EXPECT_TRUE(f.optConnectTime[1]->isEnabled());
        EXPECT_EQ(save(), golden("[CONNECT TIME] [MORE THAN] [060] Sec", {7, 8, 9, 10, 11, 12, 13}));
    });
    // The option last ticked, index 1, is kept in the shell state after the window closes.
    EXPECT_EQ(app->state.shell.general.ConnectTimeOpt, 1);
}

TEST_F(FilterEndToEnd, NumberFiltersSaveTheirConditions)
{
    scenario.wholeCall(5, "5551234", "2015550123", 30, 16); // 0..6
    scenario.wholeCall(6, "9085550100", "0404", 90, 16);    // 7..13
    runFilter<FilterNumber>(*this, &OpenFile::MCallingNumber, "FilterCallingNumber", [&](FilterNumber& f, auto save) {
        // The dashes are typed but never reach the box, so the search and the condition line both
        // use 5551234.
        retype(f.mskNumber, "555-1234");
        QTest::mouseClick(f.butFind, Qt::LeftButton);
        EXPECT_EQ(f.lblNumberRslt->text(), "555-1234");
        EXPECT_EQ(save(), golden("[CALLING NUMBER] IS [5551234]", {0, 1, 2, 3, 4, 5, 6}));
        QTest::mouseClick(f.optNumber, Qt::LeftButton);
        QTest::mouseClick(f.butFind, Qt::LeftButton);
        EXPECT_EQ(save(), golden("[CALLING NUMBER] [IS NOT] [5551234]", {7, 8, 9, 10, 11, 12, 13}));
    });
    // Emptied because runFilter expects exactly one child window, and the first run has already
    // recorded one.
    children.clear();
    runFilter<FilterNumber>(*this, &OpenFile::MCalledNumber, "FilterCalledNumber", [&](FilterNumber& f, auto save) {
        // "404" matches call 6's called number "0404", so the leading zero plays no part in the
        // match.
        retype(f.mskNumber, "404");
        QTest::mouseClick(f.butFind, Qt::LeftButton);
        EXPECT_EQ(f.lblNumberRslt->text(), "404");
        EXPECT_EQ(save(), golden("[CALLED NUMBER] IS [404]", {7, 8, 9, 10, 11, 12, 13}));
    });
    // Both windows write back what was last searched, including the calling filter's "Not" option.
    EXPECT_EQ(app->state.shell.general.CallingNumber, "5551234");
    EXPECT_EQ(app->state.shell.general.CallingNumOpt, 1);
    EXPECT_EQ(app->state.shell.general.CalledNumber, "404");
}

TEST_F(FilterEndToEnd, CallReferenceFilterSavesItsCondition)
{
    scenario.wholeCall(5, "5551234", "2015550123", 30, 16); // 0..6
    scenario.supervisory();                                  // 7
    // The supervisory frame 7 belongs to no call, so it appears in neither the "is" report nor the
    // "is not" report.
    scenario.wholeCall(6, "9085550100", "0404", 90, 16);    // 8..14
    runFilter<FilterCRValue>(*this, &OpenFile::MCallReference, "FilterCRValue", [&](FilterCRValue& f, auto save) {
        retype(f.mskCallRef, "006");
        QTest::mouseClick(f.butFind, Qt::LeftButton);
        EXPECT_EQ(f.lblCallRefRslt->text(), "6");
        EXPECT_EQ(save(), golden("[CALL REFERENCE VALUE] IS [006]", {8, 9, 10, 11, 12, 13, 14}));
        QTest::mouseClick(f.optCallRef, Qt::LeftButton);
        QTest::mouseClick(f.butFind, Qt::LeftButton);
        // With "Not", the first call found is call 5, and the label shows its reference without
        // padding, while the condition line keeps three digits.
        EXPECT_EQ(f.lblCallRefRslt->text(), "5");
        EXPECT_EQ(save(), golden("[CALL REFERENCE VALUE] [IS NOT] [006]", {0, 1, 2, 3, 4, 5, 6}));
    });
}

} // namespace
