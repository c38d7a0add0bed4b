// The message box, the wait box and the warning, about and support windows,
// exercised offscreen.
#include "state/ProgramState.h"
#include "core/Twips.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/DisInput.h"
#include "shell/ui/HelpAbout.h"
#include "core/ui/MboxFrm.h"
#include "core/ui/OldFirmForm.h"
#include "core/ui/QtUiServices.h"
#include "core/ui/Support.h"
#include "core/ui/SysWarningForm.h"
#include "core/ui/TextFit.h"
#include "core/Mailbox.h"
#include "support/Fakes.h"
#include "support/TextFits.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Runs the action once the next modal loop is running.
void whenShown(std::function<void()> action)
{
    // A zero-delay timer fires only when an event loop next runs, so queued before a blocking
    // modal call the action runs inside that window's loop.
    QTimer::singleShot(0, qApp, std::move(action));
}

template <typename T>
T* shownWindow()
{
    // Returns the first visible top-level widget of type T, or nullptr when none is shown.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    }
    return nullptr;
}

QRect twipsRect(double l, double t, double w, double h)
{
    // Each value is converted on its own, matching how the forms place their controls.
    return {twipsToPixels(l), twipsToPixels(t), twipsToPixels(w), twipsToPixels(h)};
}

class DialogWindows : public testing::Test {
protected:
    // Every test starts with a shown main window and the UI services wired to the fixture's state
    // and mailboxes.
    void SetUp() override
    {
        main.setObjectName("MDIMenu");
        main.setGeometry(40, 40, 600, 450);
        main.show();
        ui.setMainWindow(&main);
        ui.setState(&state);
        ui.setMailboxes(&mailboxes);
    }
    // Windows deleted with deleteLater are only freed when deferred deletes are sent, so this
    // flushes them before the next test.
    void TearDown() override
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QWidget main;
    ProgramState state;
    MailboxRegistry mailboxes;
    // Declared last so it is destroyed first, before the window, state and mailboxes it points at.
    QtUiServices ui;
};

TEST_F(DialogWindows, MessageBoxLayoutAndLook)
{
    MboxFrm box(&state.dialogs, &main);
    // The "\r\n" in the text reaches the label as a single "\n".
    box.prepare(7780, 1800, 1, "Yes", "No", "", "Save changes?\r\nNow");
    EXPECT_EQ(box.windowTitle(), "Kelvara");
    EXPECT_FALSE(box.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(box.size(), QSize(twipsToPixels(7780), twipsToPixels(1800)));
    EXPECT_EQ(box.lblMbox->geometry(), twipsRect(1200, 270, 6355, 240));
    EXPECT_EQ(box.lblMbox->text(), "Save changes?\nNow");
    EXPECT_EQ(box.lblMbox->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box.lblMbox->font().bold());
    EXPECT_EQ(box.lblMbox->palette().color(QPalette::WindowText), QColor(0, 0, 64));
    EXPECT_EQ(box.imgWarn->geometry(), twipsRect(300, 150, 870, 870));
    EXPECT_FALSE(box.imgWarn->pixmap().isNull());
    EXPECT_EQ(box.but1->geometry(), twipsRect(2645, 870, 1095, 425));
    EXPECT_EQ(box.but2->geometry(), twipsRect(4040, 870, 1095, 425));
    EXPECT_EQ(box.but1->text(), "Yes");
    EXPECT_EQ(box.but2->text(), "No");
    EXPECT_FALSE(box.but1->isHidden());
    EXPECT_FALSE(box.but2->isHidden());
    // An empty third caption hides the third button.
    EXPECT_TRUE(box.but3->isHidden());
}

TEST_F(DialogWindows, AMessageBoxShowsEachLineOfItsTextWhole)
{
    // The History and Graph windows' box, and a line no box could hold.
    MboxFrm box(&state.dialogs, &main);
    box.prepare(3780, 1800, 1, "OK", "", "", "No History periods available.");
    box.show();
    // An empty list from cutTexts means no control shows its text cut off; the box grows wider
    // than asked to hold the line.
    EXPECT_EQ(kvtest::cutTexts(&box), QStringList());
    EXPECT_GT(box.width(), twipsToPixels(3780));
    EXPECT_NEAR(box.but1->x(), (box.width() - box.but1->width()) / 2, 1) << "OK stays centred";
    // A line too long for any box still leaves the width at or below 8640 twips.
    box.prepare(3780, 1800, 1, "OK", "", "", QString(400, u'W'));
    EXPECT_LE(box.width(), twipsToPixels(8640)) << "bounded";
    box.hide();
}

TEST_F(DialogWindows, MessageBoxReturnsTheButtonPressed)
{
    // Clicking button 1, 2 or 3 must make ShowMessageBox return that number and store it in
    // MessageBoxResult.
    for (int pressed = 1; pressed <= 3; ++pressed) {
        QStringList captions;
        whenShown([&] {
            auto* box = shownWindow<MboxFrm>();
            ASSERT_NE(box, nullptr);
            captions = {box->but1->text(), box->but2->text(), box->but3->text()};
            QPushButton* b[] = {box->but1, box->but2, box->but3};
            QTest::mouseClick(b[pressed - 1], Qt::LeftButton);
        });
        EXPECT_EQ(ui.ShowMessageBox(7780, 1800, 1, "Retry", "Ignore", "Abort", "Line error"), pressed);
        EXPECT_EQ(captions, (QStringList{"Retry", "Ignore", "Abort"}));
        EXPECT_EQ(state.dialogs.MessageBoxResult, pressed);
    }
}

// Enter presses the focused button, not the box's default one (OK).
TEST_F(DialogWindows, EnterPressesTheFocusedButton)
{
    for (int pressed = 1; pressed <= 3; ++pressed) {
        whenShown([&] {
            auto* box = shownWindow<MboxFrm>();
            ASSERT_NE(box, nullptr);
            QPushButton* b[] = {box->but1, box->but2, box->but3};
            // The key goes to whichever button has focus, so focus is set first.
            b[pressed - 1]->setFocus();
            QTest::keyClick(b[pressed - 1], Qt::Key_Return);
        });
        EXPECT_EQ(ui.ShowMessageBox(7780, 1800, 1, "Retry", "Ignore", "Abort", "Line error"), pressed);
    }

    // Enter in a box presses no button; a window's own rule for Enter on a
    // button wins; a disabled button is not pressed.
    QDialog dialog(&main);
    // makeButton is the program's helper, so these checks cover every button it makes.
    auto* text = new QLineEdit(&dialog);
    QPushButton* ok = makeButton(&dialog, "ok", "OK");
    QPushButton* other = makeButton(&dialog, "other", "Other");
    int okPressed = 0, otherPressed = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++okPressed; });
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherPressed; });
    // Swallows every key press sent to the button it filters.
    struct TakesEnter : QObject {
        bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::KeyPress; }
    } takesEnter;
    other->installEventFilter(&takesEnter);
    dialog.show();
    text->setFocus();
    // Enter in the line edit presses neither button.
    QTest::keyClick(text, Qt::Key_Return);
    other->setFocus();
    // The filter takes the key, so the button itself never sees Enter.
    QTest::keyClick(other, Qt::Key_Return);
    ok->setFocus();
    // Shift+Enter is not a press either.
    QTest::keyClick(ok, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(okPressed + otherPressed, 0);
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(okPressed, 1);
    // Pressing OK by Enter does not close the dialog.
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(DialogWindows, MessageBoxWithoutCaptionsHasOneCentredOK)
{
    whenShown([&] {
        auto* box = shownWindow<MboxFrm>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->but1->text(), "OK");
        // With no captions the one OK sits centred in the box: (6330 - 1095) / 2 = 2617.5 twips
        // from the left edge.
        EXPECT_EQ(box->but1->x(), twipsToPixels((6330 - 1095) / 2.0));
        EXPECT_FALSE(box->but2->isVisible());
        EXPECT_FALSE(box->but3->isVisible());
        QTest::mouseClick(box->but1, Qt::LeftButton);
    });
    EXPECT_EQ(ui.ShowMessageBox(6330, 1800, 1, "", "", "", "Unable to open COM1"), 1);
}

TEST_F(DialogWindows, MessageBoxClosedByTheProgramReturnsZero)
{
    // A nonzero earlier result shows that closing by the program does not overwrite it.
    state.dialogs.MessageBoxResult = 2; // from an earlier box
    bool escapeIgnored = false;
    whenShown([&] {
        auto* box = shownWindow<MboxFrm>();
        ASSERT_NE(box, nullptr);
        // No control box: Escape does not close it.
        QTest::keyClick(box, Qt::Key_Escape);
        escapeIgnored = box->isVisible();
        // The program closes the box from inside its own loop.
        ui.CloseMessageBox(); // link-loss clean-up
    });
    EXPECT_EQ(ui.ShowMessageBox(7780, 1800, 1, "Yes", "No", "", "Continue?"), 0);
    EXPECT_TRUE(escapeIgnored);
    EXPECT_EQ(state.dialogs.MessageBoxResult, 2);
    // No box may stay counted as open once it is closed this way.
    EXPECT_EQ(MboxFrm::openCount(), 0);
}

TEST_F(DialogWindows, NestedBoxesAreAllClosedByTheProgram)
{
    int inner = -1;
    // The outer box's loop opens an inner box, whose loop then closes boxes; one CloseMessageBox
    // ends both, and each returns 0.
    whenShown([&] {
        whenShown([&] { ui.CloseMessageBox(); });
        inner = ui.ShowMessageBox(7780, 1800, 1, "OK", "", "", "Inner");
    });
    EXPECT_EQ(ui.ShowMessageBox(7780, 1800, 1, "Yes", "No", "", "Outer"), 0);
    EXPECT_EQ(inner, 0);
}

TEST(DialogPlacement, StaysOnTheScreenAgainstTheMainWindow)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget main;
    main.setGeometry(screen.right() - 200, 30, 600, 400);
    main.show();
    QDialog dialog(&main);
    dialog.setFixedSize(300, 100);
    PlaceDialog(&dialog, &main);
    // The main window hangs off the right edge, so the dialog is pulled back until its right edge
    // meets the screen's.
    EXPECT_EQ(dialog.x(), screen.x() + screen.width() - 300);

    main.setGeometry(10, 30, 600, 400);
    PlaceDialog(&dialog, &main);
    const QRect frame = main.frameGeometry(); // centred on the main window's outer width
    // For a 600-pixel-wide frame the 300-pixel dialog starts 150 pixels in from the frame's left
    // edge.
    EXPECT_EQ(dialog.x(), frame.x() + (frame.width() - 300) / 2);
}

TEST_F(DialogWindows, WaitBoxIsOpenUntilTheTaskUnloadsIt)
{
    bool openWhileShown = false;
    QString message;
    bool taskStartedAfterLoad = false;
    // The task runs after WaitBoxOpen is set and queues checks that run once the box is shown;
    // CloseWaitBox ends the wait.
    ui.ShowWaitBox("Initializing Modem.", [&] {
        taskStartedAfterLoad = state.windows.WaitBoxOpen;
        whenShown([&] {
            auto* box = shownWindow<DisInput>();
            ASSERT_NE(box, nullptr);
            openWhileShown = state.windows.WaitBoxOpen;
            message = box->lblMessage->text();
            EXPECT_EQ(box->windowTitle(), "Kelvara");
            EXPECT_EQ(box->size(), QSize(twipsToPixels(4635), twipsToPixels(1020)));
            EXPECT_EQ(box->lblMessage->geometry(), twipsRect(960, 360, 3255, 375));
            ui.CloseWaitBox(); // the task ends
        });
    });
    EXPECT_TRUE(taskStartedAfterLoad);
    EXPECT_TRUE(openWhileShown);
    EXPECT_EQ(message, "Initializing Modem.");
    EXPECT_FALSE(state.windows.WaitBoxOpen);
}

TEST_F(DialogWindows, WaitBoxUnloadedBeforeItIsShownDoesNotHang)
{
    kvtest::RecordingUi pointers;
    bool timedOut = false;
    // If unloading before the box appears ever hung, this timer would unload it after five seconds
    // and record the timeout.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        DisInput::UnloadAll();
    });
    guard.start(5000);
    DisInput::ShowWaitBox(state, &pointers, &main, "Hanging Up Modem.", [&] { DisInput::UnloadAll(); });
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(state.windows.WaitBoxOpen);
    // The pointer turns to the hourglass for the wait and back to the default after it, even when
    // the box never showed.
    EXPECT_EQ(pointers.pointers, (QList<Pointer>{Pointer::Hourglass, Pointer::Default}));
}

struct ModeCase {
    const char* info;
    const char* alert;
    const char* question;
    WarningMode mode;
};

TEST_F(DialogWindows, WarningDialogModes)
{
    // The last two cases show the order of precedence: information over warning, warning over
    // question.
    const ModeCase cases[] = {
        {"Connected via TCP/IP", "", "", WarningMode::Information},
        {"", "Remote File Download Failed.", "", WarningMode::Warning},
        {"", "", "Create this directory and continue download?", WarningMode::Question},
        {"Info wins", "", "Question loses", WarningMode::Information},
        {"", "Warning wins", "Question loses", WarningMode::Warning},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(std::string(c.info) + "|" + c.alert + "|" + c.question);
        state.dialogs.WarningInfoText = c.info;
        state.dialogs.WarningAlertText = c.alert;
        state.dialogs.WarningQuestionText = c.question;
        // The form chooses its mode from the three texts as they are when it is built.
        SysWarningForm f(state, &mailboxes, nullptr, &main);
        EXPECT_EQ(f.mode(), c.mode);
        EXPECT_EQ(f.windowTitle(), "Kelvara II - System Warning");
        switch (c.mode) {
        case WarningMode::Information:
            EXPECT_EQ(f.size(), QSize(twipsToPixels(7080), twipsToPixels(2445)));
            EXPECT_EQ(f.lblInfo_1->text(), c.info);
            EXPECT_FALSE(f.lblInfo_1->isHidden());
            EXPECT_TRUE(f.lblInfo_2->isHidden());
            EXPECT_TRUE(f.lblInfo_3->isHidden());
            EXPECT_FALSE(f.imgVRT3icon->isHidden());
            EXPECT_TRUE(f.imgWarn->isHidden());
            EXPECT_FALSE(f.butOK->isHidden());
            EXPECT_EQ(f.butOK->geometry(), twipsRect(2760, 1850, 1695, 420));
            EXPECT_TRUE(f.butCont->isHidden());
            EXPECT_TRUE(f.butCancel->isHidden());
            break;
        case WarningMode::Warning:
            EXPECT_EQ(f.size(), QSize(twipsToPixels(6700), twipsToPixels(2200)));
            EXPECT_EQ(f.lblInfo_2->text(), c.alert);
            EXPECT_TRUE(f.lblInfo_1->isHidden());
            EXPECT_FALSE(f.lblInfo_2->isHidden());
            EXPECT_TRUE(f.lblInfo_3->isHidden());
            EXPECT_TRUE(f.imgVRT3icon->isHidden());
            EXPECT_FALSE(f.imgWarn->isHidden());
            EXPECT_EQ(f.butOK->geometry(), twipsRect(2500, 1200, 1695, 420));
            EXPECT_FALSE(f.butOK->isHidden());
            EXPECT_TRUE(f.butCont->isHidden());
            EXPECT_TRUE(f.butCancel->isHidden());
            break;
        case WarningMode::Question:
            EXPECT_EQ(f.size(), QSize(twipsToPixels(7200), twipsToPixels(2500)));
            EXPECT_EQ(f.lblInfo_3->text(), c.question);
            EXPECT_TRUE(f.lblInfo_1->isHidden());
            EXPECT_TRUE(f.lblInfo_2->isHidden());
            EXPECT_FALSE(f.lblInfo_3->isHidden());
            EXPECT_FALSE(f.imgWarn->isHidden());
            EXPECT_TRUE(f.butOK->isHidden());
            EXPECT_FALSE(f.butCont->isHidden());
            EXPECT_FALSE(f.butCancel->isHidden());
            break;
        case WarningMode::None:
            break;
        }
    }
}

// A folder's name longer than a line, with nothing to break at, is seen
// whole in each of the box's texts: it breaks where the line is full and the
// box grows to the lines; words that fit still wrap between words.
TEST_F(DialogWindows, WarningDialogShowsAWordLongerThanALineWhole)
{
    TextFitter fitter; // controls grow to their texts as in the program
    // A folder name with no space in it, far longer than one line.
    const QString folder = "/home/technician/" + QString("Kelvara_Data_of_the_north_site_").repeated(6) + "2026";
    const QString text = "Directory\r\n" + folder + "\r\ndoes not exist.";
    struct Case {
        WarningMode mode;
        QString* field;
    };
    const Case cases[] = {{WarningMode::Information, &state.dialogs.WarningInfoText},
                          {WarningMode::Warning, &state.dialogs.WarningAlertText},
                          {WarningMode::Question, &state.dialogs.WarningQuestionText}};
    // Each pass sets one text field and clears the others, so the field set chooses the mode.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        state.dialogs.WarningInfoText.clear();
        state.dialogs.WarningAlertText.clear();
        state.dialogs.WarningQuestionText.clear();
        *c.field = text;
        SysWarningForm f(state, &mailboxes, nullptr, &main);
        ASSERT_EQ(f.mode(), c.mode);
        f.show();
        QApplication::processEvents();
        auto* label = c.mode == WarningMode::Information ? f.lblInfo_1
                      : c.mode == WarningMode::Warning   ? f.lblInfo_2
                                                         : f.lblInfo_3;
        EXPECT_EQ(label->text(), "Directory\n" + folder + "\ndoes not exist.") << "the text as given";
        // No control may show its text cut off.
        EXPECT_EQ(kvtest::cutTexts(&f).join("\n").toStdString(), "");
        EXPECT_LE(f.width(), f.screen()->availableGeometry().width());
        // No button lies over the text.
        for (QPushButton* b : {f.butOK, f.butCont, f.butCancel}) {
            if (b->isVisible()) {
                EXPECT_FALSE(b->geometry().intersects(label->geometry())) << b->objectName().toStdString();
            }
        }
        // Breaks come only inside the long name.
        auto* anywhere = dynamic_cast<WrapAnywhereLabel*>(label);
        ASSERT_TRUE(anywhere);
        const QString shown = anywhere->shownText();
        // No break is added to "Directory" or to "does not exist.", which wrap only between words.
        EXPECT_TRUE(shown.startsWith("Directory\n/"));
        EXPECT_TRUE(shown.endsWith("\ndoes not exist."));
        EXPECT_EQ(QString(shown).remove(QChar(0x200B)), label->text());
        f.hide();
    }
}

TEST_F(DialogWindows, WarningDialogCountsTheEthernetWarningDown)
{
    state.dialogs.WarningInfoText = "x";
    state.dialogs.EthernetWarningPending = 2;
    { SysWarningForm f(state, nullptr, nullptr, &main); }
    EXPECT_EQ(state.dialogs.EthernetWarningPending, 1);
    { SysWarningForm f(state, nullptr, nullptr, &main); }
    { SysWarningForm f(state, nullptr, nullptr, &main); }
    EXPECT_EQ(state.dialogs.EthernetWarningPending, 0);
}

// Stands in for the Remote Data window: takes the answer and unloads the warning.
class RemoteDirStandIn : public MailboxWindow {
public:
    explicit RemoteDirStandIn(ProgramState& s) : state(s) {}
    // Records the code and the warning's state at the moment it is posted, then clears the pending
    // code and unloads the form as the window it replaces does.
    void onMailbox(const QString& code) override
    {
        codes << code;
        answers << state.dialogs.WarningAnswer;
        closedFlags << state.dialogs.WarningClosed;
        // True here shows the code is posted while the form still exists.
        formWasOpen << (SysWarningForm::current() != nullptr);
        state.dialogs.WarningPendingCode = 0;
        SysWarningForm::Unload();
    }
    ProgramState& state;
    QStringList codes;
    QList<int> answers;
    QList<bool> closedFlags;
    QList<bool> formWasOpen;
};

TEST_F(DialogWindows, EveryWayOutOfAQuestionPostsThePendingCode)
{
    RemoteDirStandIn remote(state);
    mailboxes.registerWindow("RemoteDirForm", [&] { return &remote; });
    // Closing the question by its close box or Esc answers it as Cancel, so a
    // window waiting on a halt question is never left waiting.
    struct Way {
        const char* what;
        std::function<void(SysWarningForm&)> close;
        int answer;
    };
    const Way ways[] = {
        {"Continue", [](SysWarningForm& f) { QTest::mouseClick(f.butCont, Qt::LeftButton); }, 1},
        {"Cancel", [](SysWarningForm& f) { QTest::mouseClick(f.butCancel, Qt::LeftButton); }, 0},
        {"Esc", [](SysWarningForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }, 0},
        {"close box", [](SysWarningForm& f) { f.close(); }, 0},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        remote.codes.clear();
        remote.answers.clear();
        remote.closedFlags.clear();
        remote.formWasOpen.clear();
        state.dialogs.WarningInfoText.clear();
        state.dialogs.WarningAlertText.clear();
        state.dialogs.WarningQuestionText = "USB Drive is currently recording PRI Data.";
        // The pending code 2 must arrive as the text "2".
        state.dialogs.WarningPendingCode = 2;
        // -1 shows whether the form wrote an answer at all.
        state.dialogs.WarningAnswer = -1;
        state.dialogs.WarningClosed = false;
        whenShown([&] {
            auto* f = shownWindow<SysWarningForm>();
            ASSERT_NE(f, nullptr);
            way.close(*f);
        });
        ui.ShowSystemWarning();
        EXPECT_EQ(SysWarningForm::current(), nullptr);
        // The unloaded form is freed only when deferred deletes are sent.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(remote.codes, QStringList{"2"});
        EXPECT_EQ(remote.answers, QList<int>{way.answer});
        EXPECT_EQ(remote.closedFlags, QList<bool>{true});
        EXPECT_EQ(remote.formWasOpen, QList<bool>{true});
    }
    // An information closed by its close box counts as OK.
    state.dialogs.WarningQuestionText.clear();
    state.dialogs.WarningAlertText = "Remote File Download Failed.";
    state.dialogs.WarningClosed = false;
    whenShown([&] { shownWindow<SysWarningForm>()->close(); });
    ui.ShowSystemWarning();
    EXPECT_TRUE(state.dialogs.WarningClosed);
    EXPECT_TRUE(remote.codes.size() == 1) << "nothing more posted";
}

TEST_F(DialogWindows, OKClosesTheWarningAndAContinueWithoutListenerDoesNotHang)
{
    state.dialogs.WarningAlertText = "Remote File Download Failed.";
    state.dialogs.WarningAnswer = 1;
    whenShown([&] { QTest::mouseClick(shownWindow<SysWarningForm>()->butOK, Qt::LeftButton); });
    ui.ShowSystemWarning();
    EXPECT_TRUE(state.dialogs.WarningClosed);
    // OK leaves an answer of 0, replacing the earlier 1.
    EXPECT_EQ(state.dialogs.WarningAnswer, 0);

    // No Remote Data window to take the answer: the window still closes.
    state.dialogs.WarningAlertText.clear();
    state.dialogs.WarningQuestionText = "Continue download?";
    // No window is registered to take code 15, yet Continue still records its answer and
    // ShowSystemWarning returns.
    state.dialogs.WarningPendingCode = 15;
    whenShown([&] { QTest::mouseClick(shownWindow<SysWarningForm>()->butCont, Qt::LeftButton); });
    ui.ShowSystemWarning();
    EXPECT_EQ(state.dialogs.WarningAnswer, 1);
}

TEST_F(DialogWindows, OldFirmwareWarningClearsItsFlag)
{
    state.logon.OldFirmwareWarningPending = true;
    QString info1, info;
    whenShown([&] {
        auto* f = shownWindow<OldFirmForm>();
        ASSERT_NE(f, nullptr);
        info1 = f->lblInfo1->text();
        info = f->lblInfo->text();
        EXPECT_EQ(f->windowTitle(), "Kelvara II - System Warning");
        QTest::mouseClick(f->butOK, Qt::LeftButton);
    });
    ui.ShowOldFirmwareWarning(true);
    EXPECT_FALSE(state.logon.OldFirmwareWarningPending);
    EXPECT_EQ(info, "Please upgrade the firmware to version  325063- B3  or later.");
    EXPECT_TRUE(info1.startsWith("This Kelvara II device has old firmware, which does not support secure"));
    EXPECT_TRUE(info1.endsWith("until you update the firmware to the more recent version."));

    // Without waiting: the caller goes on while it is shown.
    state.logon.OldFirmwareWarningPending = true;
    // ShowModeless returns at once with the form shown and the flag already cleared.
    OldFirmForm* f = OldFirmForm::ShowModeless(state, &main);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(state.logon.OldFirmwareWarningPending);
    QTest::mouseClick(f->butOK, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shownWindow<OldFirmForm>(), nullptr);
}

// The lines a word-wrapped label shows, laid out as the label lays them out.
QStringList shownLines(const QLabel* label, const QString& shown)
{
    // Rebuilds the label's own layout: its font, alignment, word wrap and the width of its
    // contents.
    QTextLayout layout(shown, label->font());
    QTextOption option(label->alignment());
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        // Each line is cut from the shown text, with U+2060 dropped and U+00A0 turned into a
        // space, so it compares with plain text.
        lines << shown.mid(line.textStart(), line.textLength()).remove(QChar(0x2060)).replace(QChar(0x00A0), ' ').trimmed();
    }
    layout.endLayout();
    return lines;
}

TEST_F(DialogWindows, OldFirmwareWarningKeepsTheFirmwareNumberOnOneLine)
{
    OldFirmForm form(state, &main);
    form.show();
    const QFont font = form.lblInfo->font();
    EXPECT_TRUE(font.bold());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 9.75);
    EXPECT_EQ(form.lblInfo->geometry(), twipsRect(600, 2160, 5505, 975));
    EXPECT_EQ(form.lblInfo->text(), "Please upgrade the firmware to version  325063- B3  or later.");
    const QStringList lines = shownLines(form.lblInfo, form.lblInfo->shownText());
    // Exactly one line holds the whole firmware number, so it is never split between lines.
    EXPECT_EQ(lines.filter("325063- B3").size(), 1) << lines.join(" | ").toStdString();
    // Every line shows whole within the label.
    const QFontMetrics metrics(font);
    // All the lines fit within the label's height, and each one within its width.
    EXPECT_LE(lines.size() * metrics.lineSpacing(), form.lblInfo->height()) << lines.join(" | ").toStdString();
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), form.lblInfo->contentsRect().width()) << line.toStdString();
    // Saves a picture of the form when the environment variable names a file.
    if (const QString shot = qEnvironmentVariable("KELVARA_SCREENSHOT"); !shot.isEmpty()) {
        EXPECT_TRUE(form.grab().save(shot));
    }
}

TEST_F(DialogWindows, PlatformMessageShowsUnitTextAsPlainText)
{
    // A refusal quotes the model the unit reported: tags in it are shown, never applied.
    const QString text = "|WinKelvara has detected an invalid model <b>KV</b> <a href=\"http://x\">1</a>.";
    QString shown, title;
    Qt::TextFormat format = Qt::AutoText;
    whenShown([&] {
        auto* box = shownWindow<QMessageBox>();
        ASSERT_NE(box, nullptr);
        shown = box->text();
        title = box->windowTitle();
        format = box->textFormat();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    ui.ShowPlatformMessage(MessageIcon::Exclamation, QString(), text);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, text);
    // The title is "Kelvara II" even though an empty title was passed.
    EXPECT_EQ(title, "Kelvara II");
}

TEST_F(DialogWindows, AboutBoxWithTheLinkDown)
{
    UnitIdentity unit;
    // With LinkState 0 the warning shows and every unit label stays hidden, the serial label left
    // empty even though a serial is set.
    unit.LinkState = 0;
    unit.UnitSerialNumber = 42;
    HelpAbout about("Version 2.5", unit, &main);
    EXPECT_EQ(about.windowTitle(), "About Kelvara II");
    EXPECT_EQ(about.lbl_Winvrt3Title->text(), "Dravenholt Kelvara II");
    EXPECT_EQ(about.lbl_Winvrt3Ver->text(), "Version 2.5");
    EXPECT_FALSE(about.lblLegalNotice->text().isEmpty());
    EXPECT_FALSE(about.lblWarn->isHidden());
    EXPECT_EQ(about.lblWarn->text(), "Cannot establish a device connection");
    EXPECT_FALSE(about.imgWarn->isHidden());
    // Labels 1 to 11 are used, so the array holds at least twelve entries.
    for (int i = 1; i <= 11; ++i)
        EXPECT_TRUE(about.lblTestset[i]->isHidden()) << i;
    EXPECT_TRUE(about.lblTestset[6]->text().isEmpty());
}

TEST_F(DialogWindows, AboutBoxShowsTheConnectedUnit)
{
    UnitIdentity unit;
    unit.LinkState = 10;
    unit.ModelSupported = 1;
    unit.UnitSerialNumber = 42;
    unit.UnitFirmwareNumber = 325063;
    unit.UnitRevisionLetter = "B";
    unit.UnitRevisionNumber = "3";
    unit.InterfaceOptionText = "WIFI ETHERNET (OPT 02)";
    bool shown = false;
    whenShown([&] {
        auto* a = shownWindow<HelpAbout>();
        ASSERT_NE(a, nullptr);
        shown = true;
        EXPECT_EQ(a->lblTestset[9]->text(), "Currently connected to:");
        EXPECT_EQ(a->lblTestset[5]->text(), "KV II");
        // The serial is shown zero-padded to five digits, and the revision letter and number are
        // joined as "B3".
        EXPECT_EQ(a->lblTestset[6]->text(), "00042");
        EXPECT_EQ(a->lblTestset[7]->text(), "325063");
        EXPECT_EQ(a->lblTestset[8]->text(), "B3");
        EXPECT_EQ(a->lblTestset[11]->text(), "WIFI ETHERNET (OPT 02)");
        for (int i = 1; i <= 11; ++i)
            EXPECT_TRUE(a->lblTestset[i]->isVisible()) << i;
        EXPECT_FALSE(a->lblWarn->isVisible());
        EXPECT_FALSE(a->imgWarn->isVisible());
        QTest::mouseClick(a->butOK, Qt::LeftButton);
    });
    HelpAbout::ShowModal("Version 2.5", unit, &main);
    EXPECT_TRUE(shown);
}

TEST_F(DialogWindows, SupportWindowCloses)
{
    bool shown = false;
    whenShown([&] {
        auto* s = shownWindow<Support>();
        ASSERT_NE(s, nullptr);
        shown = true;
        EXPECT_EQ(s->windowTitle(), "Kelvara II Support");
        EXPECT_EQ(s->butClose->text(), "Close");
        EXPECT_EQ(s->butClose->geometry(), twipsRect(2520, 3120, 1695, 425));
        QTest::mouseClick(s->butClose, Qt::LeftButton);
    });
    Support::ShowModal(&main);
    EXPECT_TRUE(shown);
}

} // namespace
