// The password windows, headless: entry rules as the user types, what OK and
// Cancel change, the remote login's second-long absence after a wrong password.

#include "connection/PasswordRules.h"
#include "connection/Scrambler.h"
#include "connection/ui/PasswordWindows.h"
#include "state/ProgramState.h"
#include "link/LinkLossView.h"

#include "support/Fakes.h"
#include "support/TextFits.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Records what the windows set on the menus and panel in maps; value() on a key never set returns
// false or an empty caption, so a test that must tell 'never set' from 'set false' passes its own
// default, as with value(m, true).
struct MenuView : LinkLossView {
    QMap<UnitMenu, bool> enabled;
    QMap<UnitMenu, QString> captions;
    QMap<PanelControl, bool> controls;
    bool menuEnabled(UnitMenu m) const override { return enabled.value(m); }
    void setMenuEnabled(UnitMenu m, bool on) override { enabled[m] = on; }
    QString menuCaption(UnitMenu m) const override { return captions.value(m); }
    void setMenuCaption(UnitMenu m, const QString& c) override { captions[m] = c; }
    void setControlEnabled(PanelControl c, bool on) override { controls[c] = on; }
};

// Members are built in declaration order, so state, serial, socket and ui exist before engine
// takes them by reference; each window gets the same state, engine and view.
struct PasswordWindows : ::testing::Test {
    ProgramState state;
    kvtest::FakeSerialLine serial;
    kvtest::FakeSocketLine socket;
    kvtest::RecordingUi ui;
    LinkEngine engine{state, serial, socket, ui};
    MenuView view;
    QList<QByteArray> localWrites;
    QList<QByteArray> remoteWrites;
    RequestResult answer;

    // Built fresh for each window, and every lambda reads the fixture's current answer, so a test
    // can change answer between clicks and the next write sees the new result.
    PasswordWindowServices services()
    {
        PasswordWindowServices s{state, engine, ui};
        s.view = &view;
        s.writeLocalPassword = [this](const QByteArray& p) {
            // A write is recorded only when answer tests true, so after a refusal localWrites
            // stays as it was while the window still receives the refusal and its message.
            if (answer)
                localWrites << p;
            return answer;
        };
        s.writeRemoteRecord = [this](const QByteArray& d) {
            if (answer)
                remoteWrites << d;
            return answer;
        };
        // Every modal this fixture runs is treated as a NewPassword, typed and confirmed with
        // "Fresh1" and accepted; that is why the change-password case later expects "Fresh1" as
        // the last local write.
        s.runModal = [](const QString&, QDialog& d) {
            // Change Password's NewPassword: typed and confirmed at once.
            auto* w = qobject_cast<NewPassword*>(&d);
            QTest::keyClicks(w->txtPwrd, "Fresh1");
            QTest::keyClicks(w->txtConfirmPwrd, "Fresh1");
            w->okClicked();
            return w->result();
        };
        return s;
    }
    void useTestScrambler()
    {
        // The permutation is 26 down to 1: i = 0 gives 26 and i = 25 gives 1, each value used
        // once.
        std::array<int, 26> perm{};
        for (int i = 0; i < 26; ++i)
            perm[i] = 26 - i;
        // ASSERT_TRUE here ends only this helper, so a failed table set-up is reported but the
        // calling test goes on.
        ASSERT_TRUE(InitScramblerTables(state.scrambler, "kV7#pL2@xQ9!mN4$bR6%tW8&zY", perm));
    }
};

} // namespace

TEST_F(PasswordWindows, NewPasswordFollowsTheEntryRulesAndLeavesTheChangeToTheUnitsAnswer)
{
    state.logon.AutoLoginPassword = "Remembered";
    NewPassword w(services());
    EXPECT_EQ(w.windowTitle(), "Enable Local Password Protection");
    EXPECT_EQ(w.Label1->text(), "Local Password:");
    EXPECT_EQ(w.txtPwrd->echoMode(), QLineEdit::Password);
    // Four characters leave the confirmation and OK disabled; the fifth below enables the
    // confirmation, so five is the shortest accepted entry here.
    QTest::keyClicks(w.txtPwrd, "Abcd");
    EXPECT_FALSE(w.txtConfirmPwrd->isEnabled());
    EXPECT_FALSE(w.butOK->isEnabled());
    QTest::keyClicks(w.txtPwrd, "e");
    EXPECT_TRUE(w.txtConfirmPwrd->isEnabled());
    QTest::keyClicks(w.txtConfirmPwrd, "abcde");
    EXPECT_FALSE(w.butOK->isEnabled()); // case counts
    // setText replaces the mistyped "abcde" in one step; keyClicks would have appended to it.
    w.txtConfirmPwrd->setText("Abcde");
    EXPECT_TRUE(w.butOK->isEnabled());
    // Shortening a confirmed password empties and disables the confirmation.
    QTest::keyClick(w.txtPwrd, Qt::Key_Backspace);
    EXPECT_TRUE(w.txtConfirmPwrd->text().isEmpty());
    EXPECT_FALSE(w.txtConfirmPwrd->isEnabled());
    EXPECT_FALSE(w.butOK->isEnabled());
    QTest::keyClicks(w.txtPwrd, "e");
    QTest::keyClicks(w.txtConfirmPwrd, "Abcde");
    // A real click through the button rather than okClicked(), so the button's wiring is covered
    // too.
    QTest::mouseClick(w.butOK, Qt::LeftButton);
    EXPECT_EQ(localWrites, QList<QByteArray>{"Abcde"});
    // Nothing changes here until the unit has taken it (task 27's reply).
    EXPECT_TRUE(state.logon.LocalPassword.isEmpty());
    EXPECT_EQ(state.logon.AutoLoginPassword, "Remembered");
    EXPECT_FALSE(state.access.ReadOnlyAccess);
    EXPECT_TRUE(view.captions.isEmpty());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // The entry is emptied after acceptance, so the typed password does not stay in the window.
    EXPECT_TRUE(w.txtPwrd->text().isEmpty());
}

TEST_F(PasswordWindows, NewPasswordRefusesBlanksAtTheEndsAndARefusedWriteChangesNothing)
{
    NewPassword w(services());
    // A trailing blank is caught before any write, so the answer is never consulted and
    // localWrites stays empty.
    w.txtPwrd->setText("secret ");
    w.txtConfirmPwrd->setText("secret ");
    w.okClicked();
    EXPECT_TRUE(localWrites.isEmpty());
    EXPECT_EQ(ui.platformMessages, QStringList{"|" + PasswordBlanksText});

    // A refused request says why (a full queue says nothing of itself) and
    // leaves the window open with what was typed.
    for (const RequestResult& refused : {RequestResult{Refusal::ReadOnly, "refused"},
                                         RequestResult{Refusal::QueueFull, QString()}}) {
        // Setting answer makes writeLocalPassword return this refusal and record nothing; the loop
        // runs once with a message and once with none.
        answer = refused;
        w.txtPwrd->setText("secret");
        w.txtConfirmPwrd->setText("secret");
        w.okClicked();
        EXPECT_EQ(ui.platformMessages.last(),
                  "|" + (refused.message.isEmpty() ? PasswordNotSentText : refused.message));
        EXPECT_TRUE(state.logon.LocalPassword.isEmpty());
        EXPECT_FALSE(state.access.ReadOnlyAccess);
        EXPECT_EQ(w.txtPwrd->text(), "secret");
        EXPECT_TRUE(w.butOK->isEnabled());
        // Not Accepted, so the caller sees the window as still open with its entry kept.
        EXPECT_NE(w.result(), QDialog::Accepted);
    }
}

TEST_F(PasswordWindows, LocalLoginChecksTheUnitPasswordExactly)
{
    state.logon.LocalPassword = "Unit5";
    state.access.ReadOnlyAccess = true;
    state.poll.UsbDrivePresent = true;
    UnitPassword w(services());
    // A local password and read-only access put the window into its login form rather than setup.
    ASSERT_TRUE(w.loginMode());
    EXPECT_EQ(w.windowTitle(), "Local Login");
    EXPECT_FALSE(w.butOK->isEnabled());
    EXPECT_TRUE(w.chkChangePass->isHidden());
    // Return on the empty box counts as a failed attempt, which is why two identical failure
    // messages are expected below.
    QTest::keyClick(w.txtPwrd, Qt::Key_Return); // empty: a wrong password for Enter
    // Lowercase "unit5" against "Unit5" is the second failure: the comparison is case-sensitive.
    QTest::keyClicks(w.txtPwrd, "unit5");
    EXPECT_TRUE(w.butOK->isEnabled());
    w.okClicked();
    const QString failed = "|Login failed, invalid Local Password.";
    EXPECT_EQ(ui.platformMessages, (QStringList{failed, failed}));
    EXPECT_TRUE(state.access.ReadOnlyAccess);
    w.txtPwrd->setText("Unit5");
    w.okClicked();
    EXPECT_FALSE(state.access.ReadOnlyAccess);
    EXPECT_TRUE(state.access.LocalLoginDone);
    // A successful login renames the password entry to its setup caption and enables download and
    // clearing results.
    EXPECT_EQ(view.captions.value(UnitMenu::MSUnitPwrd), "Local &Password Setup");
    EXPECT_TRUE(view.enabled.value(UnitMenu::MDownload));
    EXPECT_TRUE(view.controls.value(PanelControl::ClrResults));
    // A local login writes nothing to the unit; it only compares with the stored password.
    EXPECT_TRUE(localWrites.isEmpty());
}

TEST_F(PasswordWindows, SetupModeDisablesRemembersOrChanges)
{
    state.logon.LocalPassword = "Unit5";
    {
        UnitPassword w(services());
        // Same stored password but ReadOnlyAccess left false here, so the window opens in setup
        // mode instead of login.
        ASSERT_FALSE(w.loginMode());
        EXPECT_EQ(w.windowTitle(), "Local Password Setup");
        EXPECT_EQ(w.chkRemember->text(), "Enable Auto Login on this PC");
        w.chkRemember->setChecked(true);
        w.chkDisable->setChecked(true);
        // Checking Disable clears Remember; Remember is then checked again so OK stores auto
        // login.
        EXPECT_FALSE(w.chkRemember->isChecked()); // the boxes exclude each other
        w.chkRemember->setChecked(true);
        w.okClicked();
        EXPECT_EQ(state.logon.AutoLoginPassword, "Unit5");
    }
    {
        UnitPassword w(services());
        // The first block stored AutoLoginPassword, so the same box now reads as turning auto
        // login off.
        EXPECT_EQ(w.chkRemember->text(), "Disable Auto Login on this PC");
        w.chkDisable->setChecked(true);
        w.okClicked();
        // "pwrd" with the empty password, kept apart from a read; the
        // passwords are cleared once the unit has taken it.
        ASSERT_EQ(localWrites.size(), 1);
        // Disabling protection writes an empty password to the unit rather than clearing anything
        // locally.
        EXPECT_TRUE(localWrites[0].isEmpty());
        EXPECT_EQ(state.logon.LocalPassword, "Unit5");
        EXPECT_EQ(state.logon.AutoLoginPassword, "Unit5");
        EXPECT_FALSE(state.access.ReadOnlyAccess);
    }
    state.logon.LocalPassword = "Unit5";
    {
        UnitPassword w(services());
        // The change box opens NewPassword through runModal, which types and accepts "Fresh1".
        w.chkChangePass->setChecked(true);
        w.okClicked();
        EXPECT_EQ(localWrites.last(), "Fresh1");
        EXPECT_FALSE(state.access.ReadOnlyAccess); // until the unit takes it
        // The change flag is already back to false once OK returns.
        EXPECT_FALSE(state.access.ChangingLocalPassword);
    }
}

TEST_F(PasswordWindows, ReadOnlyAccessFollowsEachEvent)
{
    // NewPassword OK: on once the unit has taken the password (the unit
    // command tasks' test), nothing before. UnitPassword OK with the right
    // password: off. Remote login: off with the data right, on without it, on
    // after Cancel.
    struct Case {
        const char* what;
        bool before;
        std::function<void()> act;
        bool after;
    };
    const auto newPassword = [this] {
        NewPassword w(services());
        w.txtPwrd->setText("Abcde");
        w.txtConfirmPwrd->setText("Abcde");
        w.okClicked();
    };
    const auto localLogin = [this] {
        state.logon.LocalPassword = "Abcde";
        UnitPassword w(services());
        w.txtPwrd->setText("Abcde");
        w.okClicked();
    };
    const auto remote = [this](bool data, bool cancel) {
        return [this, data, cancel] {
            state.access.RemotePassword1 = "Remote1";
            state.access.RemoteMayAccessData = data;
            // Six attempts leave room for every case, so no remote case here ends the program.
            state.access.RemoteLoginAttempts = 6;
            RemoteLoginForm w(services());
            // run() blocks until the form closes, so the click is posted with a zero timer and
            // runs inside run()'s own event loop.
            QTimer::singleShot(0, &w, [&w, cancel] {
                if (cancel) {
                    w.cancelClicked();
                    return;
                }
                w.txtPwrd->setText("Remote1");
                w.okClicked();
            });
            w.run();
        };
    };
    const Case cases[] = {
        {"NewPassword OK, the unit not answered yet", false, newPassword, false},
        {"local login", true, localLogin, false},
        {"remote login with the data right", true, remote(true, false), false},
        {"remote login without it", false, remote(false, false), true},
        {"remote login cancelled", false, remote(true, true), true},
    };
    for (const Case& c : cases) {
        // Each case starts from its own before value, so one case's result does not carry into the
        // next.
        state.access.ReadOnlyAccess = c.before;
        c.act();
        EXPECT_EQ(state.access.ReadOnlyAccess, c.after) << c.what;
    }
}

TEST_F(PasswordWindows, RemoteLoginHidesForASecondAfterAWrongPasswordThenAccepts)
{
    state.access.RemoteLoginRequired = true;
    state.access.RemotePassword1 = "Right1";
    state.access.RemoteMayChangePassword = true;
    state.access.RemoteMayAccessData = false;
    RemoteLoginForm w(services());
    bool hiddenAfterWrong = false;
    bool backEmpty = false;
    // Zero delay: runs as soon as run() enters its loop, with the form shown and the login active.
    QTimer::singleShot(0, &w, [&] {
        EXPECT_TRUE(state.access.RemoteLoginActive);
        w.txtPwrd->setText("wrong");
        QTest::keyClick(w.txtPwrd, Qt::Key_Return);
        // Read right after the wrong Return: the form must already be hidden with its retry timer
        // running.
        hiddenAfterWrong = w.isHidden() && w.RetryTimer.isActive();
        EXPECT_EQ(w.RetryTimer.interval(), 1000);
    });
    // Ticks and replies go on meanwhile: this timer fires while it is away.
    QTimer::singleShot(1500, &w, [&] {
        // At 1500 ms the 1000 ms retry has elapsed, so the form must be visible again with the
        // wrong entry cleared.
        backEmpty = w.isVisible() && w.txtPwrd->text().isEmpty();
        QTest::keyClicks(w.txtPwrd, "Right1");
        QTest::keyClick(w.txtPwrd, Qt::Key_Return);
    });
    EXPECT_EQ(w.run(), RemoteLoginOutcome::Accepted);
    EXPECT_TRUE(hiddenAfterWrong);
    EXPECT_TRUE(backEmpty);
    EXPECT_FALSE(state.access.RemoteLoginRequired);
    EXPECT_TRUE(state.access.RemoteLoginDone);
    EXPECT_EQ(state.access.RemoteLoginAttempts, 4); // one wrong, one for the closing
    // Acceptance queues a Link task on the engine.
    EXPECT_NE(std::find(engine.TaskQueue.begin(), engine.TaskQueue.end(), Task::Link), engine.TaskQueue.end());
    // The default of true means only an explicit disable passes, since the map never set reads
    // false.
    EXPECT_FALSE(view.enabled.value(UnitMenu::MSUnitPwrd, true));
    EXPECT_TRUE(view.enabled.value(UnitMenu::MRemotePass));
    EXPECT_FALSE(view.enabled.value(UnitMenu::MDownload, true));
    // Without the data right, read-only access stays on after a correct remote login.
    EXPECT_TRUE(state.access.ReadOnlyAccess);
}

TEST_F(PasswordWindows, TheCloseBoxActsAsCancelAndTheLastWrongAttemptEndsTheProgram)
{
    state.access.RemotePassword1 = "Right1";
    state.access.RemoteMayAccessData = true;
    {
        RemoteLoginForm w(services());
        // close() stands for the title-bar close box; it must behave like Cancel and clear the
        // data right.
        QTimer::singleShot(0, &w, [&w] { w.close(); });
        EXPECT_EQ(w.run(), RemoteLoginOutcome::Cancelled);
        EXPECT_FALSE(w.endProgram());
        EXPECT_TRUE(state.access.ReadOnlyAccess);
        EXPECT_FALSE(state.access.RemoteMayAccessData);
        EXPECT_FALSE(state.access.RemoteLoginShown);
    }
    // One attempt left, so the single wrong password below uses the last one.
    state.access.RemoteLoginAttempts = 1;
    {
        RemoteLoginForm w(services());
        QTimer::singleShot(0, &w, [&w] {
            w.txtPwrd->setText("wrong");
            w.okClicked();
        });
        w.run();
        EXPECT_TRUE(w.endProgram());
    }
    // Loaded with none left: the program ends without showing it.
    RemoteLoginForm w(services());
    w.run();
    EXPECT_TRUE(w.endProgram());
}

TEST_F(PasswordWindows, RemotePassWritesTheScrambledRecordWithTheRights)
{
    state.access.RemotePassword1 = "Old1";
    state.access.RemotePassword2 = "Old2";
    {
        RemotePass w(services());
        w.txtPwrd->setText("NewPass");
        w.txtConfirmPwrd->setText("NewPass");
        w.okClicked();
        // No scrambler key on this PC: nothing is sent.
        EXPECT_TRUE(remoteWrites.isEmpty());
        // Without the scrambler tables the record cannot be built, so nothing is written and the
        // user is told why.
        EXPECT_EQ(ui.platformMessages.last(), "|" + NoScramblerKeyText);
    }
    useTestScrambler();
    // A local link shows the rights boxes.
    RemotePass w(services());
    EXPECT_FALSE(w.chkAllowChange->isHidden());
    w.chkAllowChange->setChecked(true);
    w.chkAllowConfig->setChecked(false);
    w.txtPwrd->setText("NewPass");
    w.txtConfirmPwrd->setText("NewPass");
    w.okClicked();
    ASSERT_EQ(remoteWrites.size(), 1);
    // The record unscrambles to the change right (checked, 1), the configuration right (unchecked,
    // 0), then the password.
    EXPECT_EQ(UnscrambleRecord(remoteWrites[0], state.scrambler), "10NewPass");
    // Both stored remote passwords are cleared once the new record has been written.
    EXPECT_TRUE(state.access.RemotePassword1.isEmpty());
    EXPECT_TRUE(state.access.RemotePassword2.isEmpty());

    // On TCP/IP the boxes are hidden and keep the rights of the login.
    state.port.ConnectionType = 100;
    state.access.RemoteMayChangePassword = false;
    state.access.RemoteMayAccessData = true;
    RemotePass r(services());
    EXPECT_TRUE(r.chkAllowChange->isHidden());
    r.txtPwrd->setText("Other55");
    r.txtConfirmPwrd->setText("Other55");
    r.okClicked();
    // Hidden boxes leave the login's rights, change off (0) and data on (1), ahead of "Other55".
    EXPECT_EQ(UnscrambleRecord(remoteWrites.last(), state.scrambler), "01Other55");
}

TEST_F(PasswordWindows, AUnitPasswordLongerThanTheBoxCanStillBeTyped)
{
    // 30 characters, more than MaxPasswordLength, which the last block expects as the box's usual
    // limit.
    const QByteArray longPassword = "AbcdefghijKlmnopqrstUvwxyz0123"; // 30 characters
    state.logon.LocalPassword = longPassword;
    state.access.ReadOnlyAccess = true;
    {
        UnitPassword w(services());
        // keyClicks obeys the box's maxLength, so a success proves the box was widened to take all
        // 30 characters.
        QTest::keyClicks(w.txtPwrd, QString::fromLatin1(longPassword));
        w.okClicked();
        EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join("\n").toStdString();
        EXPECT_FALSE(state.access.ReadOnlyAccess);
    }
    {   // The setup window passes its own check with the whole password.
        UnitPassword w(services());
        ASSERT_FALSE(w.loginMode());
        // Setup mode fills the box with the stored password in full, not cut to the usual length.
        EXPECT_EQ(w.txtPwrd->text(), QString::fromLatin1(longPassword));
    }
    {   // A short one keeps the box at its usual 24 characters.
        state.logon.LocalPassword = "Unit5";
        UnitPassword w(services());
        EXPECT_EQ(w.txtPwrd->maxLength(), MaxPasswordLength);
    }
}

TEST_F(PasswordWindows, EveryTextOfThePasswordWindowsIsSeenWhole)
{
    for (const bool remote : {false, true}) {
        // Type 100 is TCP/IP, which hides RemotePass's rights boxes; 1 is a serial port, which
        // shows them, so both layouts are checked.
        state.port.ConnectionType = remote ? 100 : 1;
        {
            RemotePass w(services());
            // cutTexts lists texts that do not fit their widgets, so an empty list means every
            // text is shown whole.
            EXPECT_EQ(kvtest::cutTexts(&w), QStringList()) << "remote " << remote;
        }
        {
            NewPassword w(services());
            EXPECT_EQ(kvtest::cutTexts(&w), QStringList());
        }
        {
            RemoteLoginForm w(services());
            EXPECT_EQ(kvtest::cutTexts(&w), QStringList());
        }
    }
    RemotePass w(services());
    // simplified() collapses line breaks and runs of spaces, so the wrapped label compares as one
    // sentence.
    EXPECT_EQ(w.chkAllowConfig->text().simplified(),
              "Remote user is permitted to download recorded data, clear events and change configuration");
}
