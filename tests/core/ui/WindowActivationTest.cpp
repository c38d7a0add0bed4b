// As a modal window, a message box or a file dialog closes, the window that
// opened it is active again with its keyboard focus, shown normal even when
// it was minimised meanwhile; a modal window up by then keeps the activation,
// and an opener that has closed too passes it to the main window. Offscreen
// for the choice of the window, under a real X server (with no window
// manager, under evilwm and under openbox) for keys typed next.

#include "core/ui/FileDialogs.h"
#include "core/ui/ModalWindows.h"
#include "core/ui/WindowActivation.h"
#include "core/ui/X11Activation.h"
#include "support/OutsideProgram.h"
#include "support/Steps.h"
#include "support/UnderX.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <string>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace kv;
using kvtest::Steps;

namespace {

// The main window and a setup window over it, each with a text box that has
// the keyboard focus while its window is active.
struct Windows {
    QMainWindow main;
    QLineEdit* mainEdit = new QLineEdit;
    QDialog setup{&main};
    QLineEdit* setupEdit = new QLineEdit;
    ModalWindows modal;

    Windows()
    {
        main.setWindowTitle("Main");
        main.setCentralWidget(mainEdit);
        main.setGeometry(20, 40, 320, 200);
        setup.setWindowTitle("Setup");
        (new QVBoxLayout(&setup))->addWidget(setupEdit);
        setup.resize(220, 80);
    }

    static bool active(QWidget& w, QLineEdit* focus)
    {
        return w.isVisible() && w.isActiveWindow() && (!focus || QApplication::focusWidget() == focus);
    }
    bool mainActive() const { return active(const_cast<QMainWindow&>(main), mainEdit); }
    bool setupActive() const { return active(const_cast<QDialog&>(setup), setupEdit); }

    // A message box over the window, shown modally until it closes.
    void box(QWidget* parent, QPointer<QMessageBox>& shown)
    {
        Steps::later([this, parent, &shown] {
            QMessageBox box(QMessageBox::Warning, "Setup", "The date is not valid.", QMessageBox::Ok, parent);
            shown = &box;
            modal.exec("Box", box);
        });
    }
    void openSetup()
    {
        Steps::later([this] { modal.exec("Setup", setup); });
    }
};

bool shownActive(const QPointer<QMessageBox>& box) { return box && box->isVisible() && box->isActiveWindow(); }
bool gone(const QPointer<QMessageBox>& box) { return !box || !box->isVisible(); }

} // namespace

// A setup window after its own message box (closed by Escape, by Return,
// by the program), then the main window after the setup window.
TEST(WindowActivation, TheOpenerIsActiveAgainWithItsFocusAfterABoxOrWindowCloses)
{
    Windows w;
    w.main.show();
    ASSERT_TRUE(kvtest::WaitForWindowActive(&w.main));
    QPointer<QMessageBox> box;
    Steps steps;
    steps.add("the main window active", [&] { return w.mainActive(); }, [&] { w.openSetup(); });
    steps.add("the setup window active", [&] { return w.setupActive(); }, [&] { w.box(&w.setup, box); });
    steps.add("the box active", [&] { return shownActive(box); }, [&] { QTest::keyClick(box, Qt::Key_Escape); });
    steps.add("the setup window active after the box's Escape", [&] { return gone(box) && w.setupActive(); },
              [&] { w.box(&w.setup, box); });
    steps.add("the second box active", [&] { return shownActive(box); },
              [&] { QTest::keyClick(box, Qt::Key_Return); });
    steps.add("the setup window active after the box's Return", [&] { return gone(box) && w.setupActive(); },
              [&] { w.box(&w.setup, box); });
    steps.add("the third box active", [&] { return shownActive(box); }, [&] { w.modal.close("Box"); });
    steps.add("the setup window active after the box was closed", [&] { return gone(box) && w.setupActive(); },
              [&] { QTest::keyClick(&w.setup, Qt::Key_Escape); });
    steps.add("the main window active after the setup window", [&] { return !w.setup.isVisible() && w.mainActive(); });
    EXPECT_TRUE(steps.run());
}

// A window manager may minimise a modal window's whole group: the window
// that opened it, left minimised as it closed, would block the main window
// unseen.
TEST(WindowActivation, AnOpenerMinimisedWhileItsChildWasOpenComesBackNormalAndActive)
{
    Windows w;
    w.main.show();
    ASSERT_TRUE(kvtest::WaitForWindowActive(&w.main));
    QPointer<QMessageBox> box;
    Steps steps;
    steps.add("the main window active", [&] { return w.mainActive(); }, [&] { w.openSetup(); });
    steps.add("the setup window active", [&] { return w.setupActive(); }, [&] { w.box(&w.setup, box); });
    steps.add("the box active", [&] { return shownActive(box); }, [&] {
        w.setup.setWindowState(w.setup.windowState() | Qt::WindowMinimized);
        w.main.setWindowState(w.main.windowState() | Qt::WindowMinimized);
    });
    steps.add("both minimised", [&] { return w.setup.isMinimized() && w.main.isMinimized(); },
              [&] { box->done(0); });
    steps.add("the setup window normal and active", [&] { return !w.setup.isMinimized() && w.setupActive(); },
              [&] { w.setup.done(0); });
    steps.add("the main window normal and active", [&] { return !w.main.isMinimized() && w.mainActive(); });
    EXPECT_TRUE(steps.run());
}

// The link-loss clean-up closes a box and the window under it at once: the
// main window gets the activation.
TEST(WindowActivation, ABoxAndItsOpenerClosedAtOnceLeaveTheMainWindowActive)
{
    Windows w;
    w.main.show();
    ASSERT_TRUE(kvtest::WaitForWindowActive(&w.main));
    QPointer<QMessageBox> box;
    Steps steps;
    steps.add("the main window active", [&] { return w.mainActive(); }, [&] { w.openSetup(); });
    steps.add("the setup window active", [&] { return w.setupActive(); }, [&] { w.box(&w.setup, box); });
    steps.add("the box active", [&] { return shownActive(box); }, [&] { w.modal.closeEvery(); });
    steps.add("the main window active after both closed",
              [&] { return gone(box) && !w.setup.isVisible() && w.mainActive(); });
    EXPECT_TRUE(steps.run());
}

// A window its caller opens as a box closes, before the box's activation
// goes back, keeps the activation: a modal window, or a plain one.
TEST(WindowActivation, AWindowOpenedAsABoxClosesKeepsTheActivation)
{
    for (const bool modal : {true, false}) {
        SCOPED_TRACE(modal ? "a modal window" : "a plain window");
        Windows w;
        w.main.show();
        ASSERT_TRUE(kvtest::WaitForWindowActive(&w.main));
        QPointer<QMessageBox> box;
        QDialog next(modal ? &w.main : nullptr);
        next.setWindowTitle("Next");
        bool settled = false;
        Steps steps;
        steps.add("the main window active", [&] { return w.mainActive(); }, [&] {
            Steps::later([&] {
                QMessageBox question(QMessageBox::Question, "Main", "Go on?", QMessageBox::Yes, &w.main);
                box = &question;
                w.modal.exec("Box", question);
                if (modal)
                    w.modal.exec("Next", next);
                else
                    next.show();
            });
        });
        steps.add("the question active", [&] { return shownActive(box); }, [&] { box->done(0); });
        steps.add("the next window shown", [&] { return next.isVisible(); },
                  [&] { Steps::later([&] { Steps::later([&] { settled = true; }); }); });
        steps.add("the box's activation gone back", [&] { return settled; }, [&] {
            EXPECT_TRUE(next.isActiveWindow());
            EXPECT_FALSE(w.main.isActiveWindow());
            next.done(0);
        });
        if (modal)
            steps.add("the main window active after the next window", [&] { return w.mainActive(); });
        EXPECT_TRUE(steps.run());
    }
}

namespace {

using kvtest::UnderWindowManager;

// In the child: a setup window after its message box (closed by Return, by
// Escape), the main window after the setup window, a save dialog after its
// question whether to replace a file (Escape), the main window after the
// dialog (closed after a folder was opened by its name). After each close,
// keys typed must reach the window under it. The pointer stays off the
// windows, so no window gets the keys by lying under it.
void typeAfterEachClose()
{
    QTemporaryDir dir;
    {
        QFile existing(dir.filePath("existing.pdf"));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    kvtest::ParkPointer();

    Windows w;
    w.main.show();
    ASSERT_TRUE(kvtest::WaitForWindowExposed(&w.main));
    ActivateWindow(w.main);
    QPointer<QMessageBox> box;
    QPointer<QFileDialog> fileDialog;
    QLineEdit* nameBox = nullptr;
    const auto fileDialogActive = [&] { return fileDialog && fileDialog->isVisible() && fileDialog->isActiveWindow(); };
    Steps steps;
    steps.add("the main window active", [&] { return w.mainActive(); }, [&] { w.openSetup(); });
    steps.add("the setup window active", [&] { return w.setupActive(); }, [&] { w.box(&w.setup, box); });
    steps.add("the box active", [&] { return shownActive(box); }, [] { kvtest::PressKey("Return"); });
    steps.add("the setup window active after the box's Return", [&] { return gone(box) && w.setupActive(); },
              [] { kvtest::PressKey("a"); });
    steps.add("the setup window's key", [&] { return w.setupEdit->text() == "a"; }, [&] { w.box(&w.setup, box); });
    steps.add("the second box active", [&] { return shownActive(box); }, [] { kvtest::PressKey("Escape"); });
    steps.add("the setup window active after the box's Escape", [&] { return gone(box) && w.setupActive(); },
              [] { kvtest::PressKey("b"); });
    steps.add("the setup window's second key", [&] { return w.setupEdit->text() == "ab"; },
              [] { kvtest::PressKey("Escape"); });
    steps.add("the main window active after the setup window", [&] { return !w.setup.isVisible() && w.mainActive(); },
              [] { kvtest::PressKey("c"); });
    steps.add("the main window's key", [&] { return w.mainEdit->text() == "c"; }, [&] {
        Steps::later([&] {
            FileDialogRequest request;
            request.objectName = "PdfFile";
            request.title = "PDF File";
            request.filter = "PDF Files (*.pdf)|*.pdf|";
            request.startPath = dir.filePath("existing.pdf");
            request.save = true;
            RunFileDialog(&w.main, &w.modal, request);
        });
    });
    steps.add("the file dialog active",
              [&] {
                  fileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                  nameBox = fileDialog ? fileDialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
                  return fileDialogActive() && nameBox && nameBox->text() == "existing.pdf";
              },
              [] { kvtest::PressKey("Return"); });
    steps.add("the question to replace the file",
              [&] {
                  box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                  return shownActive(box);
              },
              [] { kvtest::PressKey("Escape"); });
    steps.add("the file dialog active after its question", [&] { return gone(box) && fileDialogActive(); },
              [] { kvtest::PressKey("q"); });
    // A folder's name and Return open the folder; Escape then closes the
    // dialog. (The name is set, not typed: typed, it would show the name
    // box's completions, which take the keys first.)
    steps.add("the file dialog's key", [&] { return nameBox && nameBox->text().contains('q'); }, [&] {
        nameBox->setText("sub");
        kvtest::PressKey("Return");
    });
    steps.add("the file dialog in the folder",
              [&] { return fileDialog && fileDialog->directory().dirName() == "sub" && fileDialogActive(); },
              [] { kvtest::PressKey("Escape"); });
    steps.add("the main window active after the file dialog", [&] { return !fileDialog && w.mainActive(); },
              [] { kvtest::PressKey("d"); });
    steps.add("the main window's second key", [&] { return w.mainEdit->text() == "cd"; });
    EXPECT_TRUE(steps.run());
}

// The window the X input focus is on.
xcb_window_t xInputFocus()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return XCB_WINDOW_NONE;
    xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t on = f ? f->focus : xcb_window_t(XCB_WINDOW_NONE);
    free(f);
    return on;
}

// How the file dialog closes once it has opened the folder typed.
enum class DialogClose {
    // Escape keys through the X server: the first closes the name box's
    // list, the second the dialog.
    EscapeKeys,
    // The program closes it while the list is up again (the link-loss
    // clean-up's done()).
    TheProgram,
    // Escape given to the dialog by the program, not through the X server,
    // while the list is up again.
    AKeyOfTheProgram,
};

// In the child: a file dialog over a setup window (as Browse... over the
// printer choice); a folder's whole path typed into its name box and Return
// open the folder, and the name box offers its list again; then the dialog
// closes. The setup window is then Qt's active window and takes the keys
// typed next. (A window manager that focuses the setup window itself as the
// dialog goes, openbox, leaves the activation request nothing to change.)
//
// With `listActive`, the name box's list is Qt's active window as the dialog
// closes, as Qt now and then leaves it at load; the dialog closing hands the
// activation on all the same.
void typeAfterAFolder(DialogClose how, bool listActive = false)
{
    QTemporaryDir dir;
    // Folders in it, which the name box offers as its name is typed.
    for (const char* name : {"sub", "sub/one", "sub/two"})
        ASSERT_TRUE(QDir(dir.path()).mkdir(name));
    const QString folder = QDir(dir.filePath("sub")).canonicalPath();
    kvtest::ParkPointer();

    Windows w;
    w.main.show();
    ASSERT_TRUE(kvtest::WaitForWindowExposed(&w.main));
    ActivateWindow(w.main);
    QPointer<QFileDialog> fileDialog;
    QLineEdit* nameBox = nullptr;
    const auto fileDialogActive = [&] { return fileDialog && fileDialog->isVisible() && fileDialog->isActiveWindow(); };
    // The printer choice over the print setup, each modal.
    QDialog select(&w.setup);
    select.setWindowTitle("Select Printer");
    auto* selectEdit = new QLineEdit;
    (new QVBoxLayout(&select))->addWidget(selectEdit);
    select.resize(240, 90);
    Steps steps;
    steps.add("the main window active", [&] { return w.mainActive(); }, [&] { w.openSetup(); });
    steps.add("the setup window active", [&] { return w.setupActive(); },
              [&] { Steps::later([&] { w.modal.exec("Select", select); }); });
    steps.add("the printer choice active", [&] { return Windows::active(select, selectEdit); }, [&] {
        Steps::later([&] {
            FileDialogRequest request;
            request.objectName = "PdfFile";
            request.title = "PDF File";
            request.filter = "PDF Files (*.pdf)|*.pdf|";
            request.startPath = dir.filePath("out.pdf");
            request.save = true;
            RunFileDialog(&select, &w.modal, request);
        });
    });
    steps.add("the file dialog active",
              [&] {
                  fileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                  nameBox = fileDialog ? fileDialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
                  return fileDialogActive() && nameBox && nameBox->text() == "out.pdf";
              },
              [&] {
                  nameBox->selectAll();
                  kvtest::TypeText(folder + "/");
              });
    // Return as the user gives it, with the name box's list of the folder's
    // folders up: it opens the folder. A first Escape closes the list the
    // name box offers then, a second one the dialog.
    steps.add("the folder typed and its folders offered",
              [&] { return nameBox && nameBox->text() == folder + "/" && QApplication::activePopupWidget(); },
              [] { kvtest::PressKey("Return"); });
    const auto inTheFolder = [&] {
        return fileDialog && fileDialog->directory().canonicalPath() == folder && fileDialogActive();
    };
    if (how == DialogClose::EscapeKeys) {
        steps.add("the file dialog in the folder", inTheFolder, [] {
            if (QApplication::activePopupWidget())
                kvtest::PressKey("Escape");
        });
        steps.add("the file dialog's list closed",
                  [&] { return fileDialogActive() && !QApplication::activePopupWidget(); },
                  [] { kvtest::PressKey("Escape"); });
    } else {
        // Closed so, the dialog hides but its list stays up until the dialog
        // is gone, once its caller's code has run on. Here the window
        // manager's focus-in on the printer choice comes meanwhile, as it
        // can on a loaded machine: Qt takes no activation under a list.
        // (Qt's active window is the dialog, or now and then its list.)
        steps.add("the file dialog in the folder, its list offered again",
                  [&] {
                      QWidget* list = QApplication::activePopupWidget();
                      return list && fileDialog && fileDialog->isVisible() &&
                             fileDialog->directory().canonicalPath() == folder &&
                             (fileDialog->isActiveWindow() || QApplication::activeWindow() == list);
                  },
                  [&] {
                      if (listActive) {
                          QWidget* list = QApplication::activePopupWidget();
                          QApplication::setActiveWindow(list);
                          EXPECT_EQ(QApplication::activeWindow(), list);
                      }
                      if (how == DialogClose::TheProgram)
                          w.modal.close("PdfFile");
                      else
                          QTest::keyClick(fileDialog.data(), Qt::Key_Escape);
                      const auto id = xcb_window_t(select.winId());
                      EXPECT_TRUE(kvtest::WaitUntil([id] { return xInputFocus() == id; }))
                          << "for the X focus on the printer choice";
                  });
    }
    steps.add("the printer choice active after the file dialog",
              [&] { return !fileDialog && Windows::active(select, selectEdit); }, [] { kvtest::PressKey("e"); });
    steps.add("the printer choice's key", [&] { return selectEdit->text() == "e"; }, [&] {
        select.done(0);
        w.setup.done(0);
    });
    EXPECT_TRUE(steps.run());
}

void typeAfterAFolderAndEscape() { typeAfterAFolder(DialogClose::EscapeKeys); }

// The program closes the dialog with the name box's list up, six times, by
// turns as the clean-up does and by an Escape of its own; then once each way
// with the list Qt's active window.
void typeAfterAFolderAndTheProgramsClose()
{
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        typeAfterAFolder(round % 2 ? DialogClose::AKeyOfTheProgram : DialogClose::TheProgram, round >= 6);
        if (testing::Test::HasFailure())
            return;
    }
}

// In the child, with no window manager: Qt has let the main window's
// activation go (a focus-out, as when a focus-in came while a modal window
// blocked it) though the X input focus stayed on the window. Handing the
// focus over makes it Qt's active window again, and a key typed reaches it;
// the X focus is not moved.
void takeTheXFocusIntoQt()
{
    kvtest::ParkPointer();
    Windows w;
    w.main.show();
    ASSERT_TRUE(kvtest::WaitForWindowExposed(&w.main));
    ActivateWindow(w.main);
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11);
    xcb_connection_t* c = x11->connection();
    const auto id = xcb_window_t(w.main.windowHandle()->winId());
    const auto xFocus = xInputFocus;
    Steps steps;
    steps.add("the main window active", [&] { return w.mainActive() && xFocus() == id; }, [&] {
        xcb_focus_out_event_t out;
        std::memset(&out, 0, sizeof out);
        out.response_type = XCB_FOCUS_OUT;
        out.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
        out.event = id;
        out.mode = XCB_NOTIFY_MODE_NORMAL;
        xcb_send_event(c, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&out));
        xcb_flush(c);
    });
    steps.add("Qt's activation gone, the X focus still on the window",
              [&] { return !QApplication::activeWindow() && xFocus() == id; },
              [&] { TakeX11FocusIntoQt(w.main); });
    steps.add("the main window active again", [&] { return w.mainActive(); }, [] { kvtest::PressKey("f"); });
    steps.add("the main window's key", [&] { return w.mainEdit->text() == "f"; });
    EXPECT_TRUE(steps.run());
    EXPECT_EQ(xFocus(), id);
}

// In the child: the user works in another program while a box is up over
// the setup window; the link-loss clean-up closes both. Keys typed next stay
// in the other program, and the program's windows stay inactive.
void keysStayInTheOtherProgram()
{
    kvtest::ParkPointer();
    kvtest::OtherXProgram other;
    Windows w;
    w.main.show();
    ASSERT_TRUE(kvtest::WaitForWindowExposed(&w.main));
    ActivateWindow(w.main);
    QPointer<QMessageBox> box;
    bool settled = false;
    Steps steps;
    // The user picks the other window (through the window manager, as a
    // task bar asks it, which openbox honours where it may not honour the
    // other program's own focus request; with none, the other program takes
    // the focus). A box that has just opened can take the focus back once
    // as it loses it (Qt may ask once more for a modal window's activation
    // then, and on a loaded machine the window manager can take that request
    // after the user's pick): the user then picks the other window again. A
    // box that takes it back every time is a fault, said at once.
    int picks = 0;
    int focusInsBefore = 0; // the other window's, as it was last picked
    const auto pickTheOtherWindow = [&] {
        ++picks;
        focusInsBefore = other.focusIns();
        if (qEnvironmentVariableIsSet(UnderWindowManager))
            kvtest::Xdotool({"windowactivate", QString::number(other.id())});
        else
            other.focus();
    };
    steps.add("the other program's window shown and the main window active",
              [&] { return other.viewable() && w.mainActive(); }, [&] { w.openSetup(); });
    steps.add("the setup window active", [&] { return w.setupActive(); }, [&] { w.box(&w.setup, box); });
    steps.add("the box active", [&] { return shownActive(box); }, pickTheOtherWindow);
    steps.add("the program inactive, the other program focused",
              [&] {
                  // Its focus-ins first: a focus it had and lost is seen gone.
                  const bool hadFocus = other.focusIns() > focusInsBefore;
                  const bool focused = other.hasFocus();
                  if (hadFocus && !focused) {
                      if (picks < 3)
                          pickTheOtherWindow();
                      else
                          steps.stop("the program took the focus back from the other program after each of " +
                                     std::to_string(picks) + " picks");
                  }
                  return focused && !QApplication::activeWindow();
              },
              [&] { w.modal.closeEvery(); });
    steps.add("the box and the setup window closed", [&] { return gone(box) && !w.setup.isVisible(); },
              [&] { Steps::later([&] { Steps::later([&] { settled = true; }); }); });
    steps.add("the clean-up's activation settled", [&] { return settled; }, [] { kvtest::PressKey("x"); });
    steps.add("the key typed", [&] { return other.keys() > 0 || !w.mainEdit->text().isEmpty(); }, [&] {
        EXPECT_EQ(other.keys(), 1);
        EXPECT_EQ(w.mainEdit->text(), "");
        EXPECT_TRUE(other.hasFocus()) << "the X focus is on " << other.focused();
        EXPECT_EQ(QApplication::activeWindow(), nullptr);
    });
    EXPECT_TRUE(steps.run());
}

} // namespace

TEST(WindowActivationUnderX, KeysReachTheOpenerAfterEachCloseWithNoWindowManager)
{
    kvtest::RunUnderX(QString(), typeAfterEachClose);
}

TEST(WindowActivationUnderX, KeysReachTheOpenerAfterEachCloseUnderEvilwm)
{
    kvtest::RunUnderX("evilwm", typeAfterEachClose);
}

TEST(WindowActivationUnderX, KeysStayInAnotherProgramAfterTheCleanUpClosesABoxWithNoWindowManager)
{
    kvtest::RunUnderX(QString(), keysStayInTheOtherProgram);
}

TEST(WindowActivationUnderX, KeysStayInAnotherProgramAfterTheCleanUpClosesABoxUnderEvilwm)
{
    kvtest::RunUnderX("evilwm", keysStayInTheOtherProgram);
}

TEST(WindowActivationUnderX, AWindowTheXFocusStayedOnIsActiveForQtAgainAndTakesTheKeys)
{
    kvtest::RunUnderX(QString(), takeTheXFocusIntoQt);
}

TEST(WindowActivationUnderX, KeysReachTheOpenerAfterEachCloseUnderOpenbox)
{
    kvtest::RunUnderX("openbox", typeAfterEachClose);
}

TEST(WindowActivationUnderX, KeysStayInAnotherProgramAfterTheCleanUpClosesABoxUnderOpenbox)
{
    kvtest::RunUnderX("openbox", keysStayInTheOtherProgram);
}

TEST(WindowActivationUnderX, KeysReachTheOpenerAfterAFolderTypedInItsFileDialogAndEscapeUnderOpenbox)
{
    kvtest::RunUnderX("openbox", typeAfterAFolderAndEscape);
}

TEST(WindowActivationUnderX, KeysReachTheOpenerAfterTheProgramClosesItsFileDialogWithTheListUpUnderOpenbox)
{
    kvtest::RunUnderX("openbox", typeAfterAFolderAndTheProgramsClose);
}

TEST(WindowActivationUnderX, KeysReachTheOpenerAfterAFolderTypedInItsFileDialogAndEscapeUnderEvilwm)
{
    kvtest::RunUnderX("evilwm", typeAfterAFolderAndEscape);
}

TEST(WindowActivationUnderX, KeysReachTheOpenerAfterAFolderTypedInItsFileDialogAndEscapeWithNoWindowManager)
{
    kvtest::RunUnderX(QString(), typeAfterAFolderAndEscape);
}
