// Save as Text's progress window closes by itself as the file is written.
// When the user has gone on to type in another program meanwhile, the keys
// typed next stay there, under a real X server with no window manager and
// under twm; when the user stayed, the window saved from is active again.

#include "core/ui/ModalWindows.h"
#include "core/ui/WindowActivation.h"
#include "pricapture/CaptureLoadingRun.h"
#include "pricapture/PriTextReport.h"
#include "pricapture/ui/SaveAsText.h"
#include "support/Fakes.h"
#include "support/KeepingGate.h"
#include "support/OutsideProgram.h"
#include "support/Steps.h"
#include "support/UnderX.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace kv;
using kvtest::Steps;

namespace {

// In the child: a save while the program has the focus (the window saved from
// is active again after it), then a save during which the user goes to the
// other program (the keys typed after it stay there).
void keysStayAfterTheProgressWindowCloses()
{
    kvtest::ParkPointer();
    kvtest::OtherXProgram other;
    kvtest::KeysToTheProgram programKeys;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    pri::CaptureLoadingRun run(KELVARA_TEST_DATA "/pri/KVA_0001.DAT");
    run.finish();
    const std::shared_ptr<const pri::PriFrameSet> captured = run.frames();
    ASSERT_GT(captured->size(), 0);

    QMainWindow main;
    main.setWindowTitle("PRI Capture");
    auto* edit = new QLineEdit;
    main.setCentralWidget(edit);
    main.setGeometry(20, 40, 320, 200);
    ModalWindows modal;
    kvtest::RecordingUi ui;
    main.show();
    ASSERT_TRUE(kvtest::WaitForWindowExposed(&main));
    ActivateWindow(main);

    std::unique_ptr<kvtest::KeepingGate> gate;
    bool saved = false;
    bool ended = false;
    const auto save = [&] {
        gate = std::make_unique<kvtest::KeepingGate>();
        ended = false;
        Steps::later([&] {
            SaveAsTextJob job;
            job.choosePath = [&dir] { return dir.filePath("report.txt"); };
            job.report = [&] {
                return std::make_unique<pri::PriTextReportPieces>(pri::ReportHeading{}, QString(), captured,
                                                                  captured->size());
            };
            job.runModal = [&modal](const QString& name, QDialog& window) { return modal.exec(name, window); };
            job.keepingPause = gate->pause();
            saved = SaveAsText(ui, &main, job);
            ended = true;
        });
    };
    const auto mainActive = [&] { return main.isActiveWindow() && QApplication::focusWidget() == edit; };
    const auto progressShown = [&] {
        auto* progress = qobject_cast<SaveAsTextProgress*>(QApplication::activeModalWidget());
        return progress && kvtest::ShownForX(*progress) && progress->isActiveWindow();
    };
    bool settled = false;
    const auto settle = [&] {
        settled = false;
        Steps::later([&] { Steps::later([&] { settled = true; }); });
    };

    Steps steps;
    steps.add("the other program's window shown and the main window active",
              [&] { return other.ready() && mainActive(); }, save);
    steps.add("the progress window active, the writing held", [&] { return progressShown() && gate->held(); },
              [&] { gate->open(); });
    steps.add("the save ended with the program active", [&] { return ended; }, [&] { EXPECT_TRUE(saved); });
    steps.add("the main window active again", mainActive, save);
    steps.add("the second progress window active, the writing held",
              [&] { return progressShown() && gate->held(); }, [&] { other.focus(); });
    // The program changes its window's title meanwhile: what the server tells
    // it of that carries the time of now, so the program's requests are as
    // fresh as the other program's focus.
    steps.add("the program inactive, the other program focused",
              [&] { return !QApplication::activeWindow() && other.hasFocus(); },
              [&] {
                  main.setWindowTitle("PRI Capture - saving");
                  settle();
              });
    steps.add("the new title seen", [&] { return settled; }, [&] { gate->open(); });
    steps.add("the second save ended", [&] { return ended; }, settle);
    steps.add("the save's end settled", [&] { return settled; }, [] { kvtest::PressKey("x"); });
    steps.add("the key typed after the save", [&] { return other.keys() > 0 || programKeys.count > 0; }, [&] {
        EXPECT_TRUE(saved);
        EXPECT_EQ(programKeys.count, 0) << "the window saved from took the key";
        EXPECT_EQ(other.keys(), 1);
        EXPECT_TRUE(other.hasFocus()) << "the X focus is on " << other.focused();
        EXPECT_EQ(QApplication::activeWindow(), nullptr);
    });
    EXPECT_TRUE(steps.run());
}

} // namespace

TEST(SaveAsTextUnderX, KeysStayInAnotherProgramAfterTheProgressWindowClosesWithNoWindowManager)
{
    kvtest::RunUnderX(QString(), keysStayAfterTheProgressWindowCloses);
}

TEST(SaveAsTextUnderX, KeysStayInAnotherProgramAfterTheProgressWindowClosesUnderTwm)
{
    kvtest::RunUnderX("twm", keysStayAfterTheProgressWindowCloses);
}
