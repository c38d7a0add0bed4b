// A window the program opens on its own (posted, as a task or mailbox
// handler posts it) while the user types in another program leaves the
// keyboard there, under a real X server with no window manager and under
// twm, where Qt would set the X focus itself: a question, the platform's
// box, a window with a text box, a question over that window. The window is
// shown all the same, modal on top, and the user who clicks into it types
// there. While the program has the focus, a window it opens is active as
// always.

#include "core/ui/ModalWindows.h"
#include "core/ui/QtUiServices.h"
#include "core/ui/WindowActivation.h"
#include "core/UiServices.h"
#include "support/OutsideProgram.h"
#include "support/Steps.h"
#include "support/UnderX.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace kv;
using kvtest::Steps;

namespace {

// The program's windows: the main window with a text box, its boxes.
struct Program {
    QMainWindow main;
    QLineEdit* mainEdit = new QLineEdit;
    ModalWindows modal;
    QtUiServices ui{&main};

    Program()
    {
        main.setWindowTitle("Main");
        main.setCentralWidget(mainEdit);
        main.setGeometry(20, 40, 320, 200);
        ui.setModalWindows(&modal);
    }
    bool active() const { return main.isActiveWindow() && QApplication::focusWidget() == mainEdit; }
};

// The modal window on top once it is shown.
QWidget* shownOnTop()
{
    QWidget* top = QApplication::activeModalWidget();
    return top && kvtest::ShownForX(*top) ? top : nullptr;
}

// One opening, posted as a task's handler posts it, shown modally.
struct Opening {
    const char* what;
    std::function<void(Program&)> open;
};

// In the child: the program active opens a question active; then, with the
// other program given the focus, each opening leaves the key typed next
// there; last, the user clicks into a window opened so and types in it.
void keysStayInTheOtherProgram()
{
    kvtest::ParkPointer();
    kvtest::OtherXProgram other;
    Program p;
    kvtest::KeysToTheProgram programKeys;
    p.main.show();
    ASSERT_TRUE(kvtest::WaitForWindowExposed(&p.main));
    ActivateWindow(p.main);

    QDialog login(&p.main);
    login.setWindowTitle("Remote Login");
    auto* password = new QLineEdit;
    (new QVBoxLayout(&login))->addWidget(password);
    login.resize(260, 90);
    const std::vector<Opening> openings{
        {"the question", [](Program& p) { p.ui.ShowMessageBox(7780, 1800, 1, "Yes", "No", "", "Go on?"); }},
        {"the platform's box",
         [](Program& p) {
             p.ui.ShowPlatformMessage(MessageIcon::Exclamation, "", "The modem did not confirm the hang-up.");
         }},
        {"the login window", [&login](Program& p) { p.modal.exec("RemoteLoginForm", login); }},
        {"a question over the login window",
         [](Program& p) { p.ui.ShowMessageBox(7780, 1800, 1, "Yes", "No", "", "Go on?"); }},
    };

    // The opening's window, and the modal window it opens over.
    QPointer<QWidget> shown;
    QPointer<QWidget> below;
    bool settled = false;
    int otherKeys = 0;
    const auto settle = [&] {
        settled = false;
        Steps::later([&] { Steps::later([&] { settled = true; }); });
    };
    Steps steps;
    steps.add("the other program's window shown and the main window active",
              [&] { return other.ready() && p.active(); },
              [&] { Steps::later([&] { openings[0].open(p); }); });
    steps.add("the question shown active while the program has the focus",
              [&] { return shownOnTop() && shownOnTop()->isActiveWindow(); },
              [&] { p.modal.closeEvery(); });
    steps.add("the main window active again", [&] { return !shownOnTop() && p.active(); }, [&] { other.focus(); });
    for (const Opening& o : openings) {
        const std::string what = o.what;
        steps.add("the program inactive, the other program focused, before " + what,
                  [&] { return !QApplication::activeWindow() && other.hasFocus(); },
                  [&] {
                      below = QApplication::activeModalWidget();
                      Steps::later([&] { o.open(p); });
                  });
        steps.add(what + " shown", [&] { return (shown = shownOnTop()) && shown != below; }, settle);
        steps.add(what + "'s opening settled", [&] { return settled; }, [] { kvtest::PressKey("x"); });
        steps.add("the key typed while " + what + " is up",
                  [&] { return other.keys() > otherKeys || programKeys.count > 0; }, [&, what] {
                      EXPECT_EQ(programKeys.count, 0) << what << " took the key";
                      EXPECT_EQ(other.keys(), otherKeys + 1);
                      EXPECT_TRUE(other.hasFocus()) << "the X focus is on " << other.focused();
                      EXPECT_EQ(QApplication::activeWindow(), nullptr);
                      EXPECT_TRUE(shown && shown->isVisible());
                      otherKeys = other.keys();
                      programKeys.count = 0;
                      password->clear();
                      // The user goes on in the other program (which keeps
                      // the focus, unless the window took it).
                      if (what == "the login window")
                          other.focus();
                  });
        if (what == "the login window")
            continue;
        // Closed by the program, which gives the activation back only where
        // it had the focus; the user then types in the other program.
        steps.add(what + " closed", [&] { return true; }, [&] {
            if (auto* d = qobject_cast<QDialog*>(shown.data()))
                d->done(0);
        });
        steps.add(what + " gone", [&] { return !shown || !shown->isVisible(); }, settle);
        steps.add(what + "'s closing settled", [&] { return settled; }, [&] { other.focus(); });
    }
    // The user goes to the login window and types there.
    steps.add("the login window on top again, the other program focused",
              [&] { return shownOnTop() == &login && !QApplication::activeWindow() && other.hasFocus(); },
              [&] { kvtest::ClickAt(password->mapToGlobal(password->rect().center())); });
    steps.add("the login window active after the click",
              [&] { return login.isActiveWindow() && QApplication::focusWidget() == password; },
              [] { kvtest::TypeText("ok"); });
    steps.add("the password typed", [&] { return password->text() == "ok"; }, [&] {
        EXPECT_EQ(other.keys(), otherKeys);
        login.done(0);
    });
    EXPECT_TRUE(steps.run());
}

} // namespace

TEST(WindowOpeningUnderX, KeysStayInAnotherProgramAsTheProgramOpensWindowsWithNoWindowManager)
{
    kvtest::RunUnderX(QString(), keysStayInTheOtherProgram);
}

TEST(WindowOpeningUnderX, KeysStayInAnotherProgramAsTheProgramOpensWindowsUnderTwm)
{
    kvtest::RunUnderX("twm", keysStayInTheOtherProgram);
}
