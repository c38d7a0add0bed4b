// The password windows end to end against the simulated unit: the local
// password changed and switched off over the pseudo-terminal, each read back
// at the next logon, a password the unit refuses keeping the old one; the
// remote access password written into both records over TCP and a new run of
// the program logging in with it, on a daisy chain to the first unit only;
// the sixth wrong remote password ending the program; password windows refused
// before the remote login, and a refused request leaving its window open.

#include "connection/ui/PasswordWindows.h"
#include "core/ProgramSettings.h"
#include "shell/ui/ControlsForm.h"
#include "shell/ui/MDIMenu.h"
#include "connection/PasswordCommands.h"
#include "link/ui/Frontpanel.h"
#include "sim/SimCommands.h"
#include "sim/SimLogon.h"
#include "sim/SimPasswords.h"
#include "support/OutsideProgram.h"
#include "support/RemoteLoginWatcher.h"
#include "support/SimProgram.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kv;

namespace {

struct PasswordEndToEnd : ::testing::Test, kvtest::SimProgram {
    explicit PasswordEndToEnd(int units = 1) : SimProgram(units) {}
    // What the modal windows do, by window; a window not listed answers Cancel.
    QMap<QString, std::function<void(QDialog&)>> answers;
    QStringList opened;

    void TearDown() override
    {
        if (app && app->mainWindow())
            app->mainWindow()->close();
    }
    // The program against the unit, its modal windows answered from `answers`.
    void makeProgram(bool serial)
    {
        ASSERT_TRUE(make(serial));
        app->execDialog = [this](QDialog& d) {
            opened << d.objectName();
            if (const auto answer = answers.value(d.objectName()))
                answer(d);
            return d.result();
        };
    }
    // Ends this run of the program (its settings saved as at exit) and starts
    // the next one against the same unit, its windows answered as before.
    bool restart()
    {
        auto answer = app->execDialog;
        closeProgram();
        build();
        app->execDialog = answer;
        return app->start();
    }
    template <class F>
    auto onUnit(F f)
    {
        return host.withChain([&](kvsim::SimChain& c) { return f(c.unit(0)); });
    }
    bool waitFor(const std::function<bool()>& f) { return kvtest::WaitUntil(f); }
    void menu(const char* entry) { app->mainWindow()->action(entry)->trigger(); }
    QString unitPasswordCaption() { return app->mainWindow()->action("MSUnitPwrd")->text(); }
    QByteArray unitsPassword()
    {
        return onUnit([](kvsim::SimUnit& u) { return kvsim::unitProfile(u)->localPassword; });
    }
    PasswordWrite localWrite() { return app->state.commands.passwords.LocalPasswordWrite; }
};

// Types a password into the two-box entry and presses OK.
void typeTwice(PasswordEntryWindow& w, const QString& password)
{
    QTest::keyClicks(w.txtPwrd, password);
    QTest::keyClicks(w.txtConfirmPwrd, password);
    w.butOK->click();
}

// ---------------------------------------------------------------- local link

struct LocalPasswordEndToEnd : PasswordEndToEnd {
    void SetUp() override
    {
        makeProgram(true);
        onUnit([](kvsim::SimUnit& u) { kvsim::unitProfile(u)->localPassword = "Local567"; });
        ASSERT_TRUE(startLinked());
    }
    // The local login with the password, then the setup window's answer.
    void logIn(const QString& password)
    {
        answers["UnitPassword"] = [password](QDialog& d) {
            auto& w = static_cast<UnitPassword&>(d);
            ASSERT_TRUE(w.loginMode());
            QTest::keyClicks(w.txtPwrd, password);
            w.butOK->click();
        };
        menu("MSUnitPwrd");
        ASSERT_FALSE(app->state.access.ReadOnlyAccess);
    }
    void setUp(QCheckBox* UnitPassword::*box)
    {
        answers["UnitPassword"] = [box](QDialog& d) {
            auto& w = static_cast<UnitPassword&>(d);
            ASSERT_FALSE(w.loginMode());
            (w.*box)->setChecked(true);
            w.butOK->click();
        };
        menu("MSUnitPwrd");
    }
};

TEST_F(LocalPasswordEndToEnd, ChangeSendsTheNewPasswordWhichTheNextLogonReadsBack)
{
    ASSERT_TRUE(app->state.access.ReadOnlyAccess);
    logIn("Local567");
    answers["NewPassword"] = [](QDialog& d) {
        auto& w = static_cast<NewPassword&>(d);
        EXPECT_EQ(w.windowTitle(), "Change Local Password");
        typeTwice(w, "Newer890");
    };
    setUp(&UnitPassword::chkChangePass);
    EXPECT_EQ(opened, (QStringList{"UnitPassword", "UnitPassword", "NewPassword"}));
    ASSERT_TRUE(waitFor([&] { return localWrite() == PasswordWrite::Accepted; }));
    EXPECT_EQ(count("pwrd Newer890"), 1);
    EXPECT_EQ(unitsPassword(), "Newer890");
    // Taken: read-only until the user logs in with it.
    EXPECT_EQ(app->state.logon.LocalPassword, "Newer890");
    EXPECT_TRUE(app->state.access.ReadOnlyAccess);
    EXPECT_EQ(unitPasswordCaption(), "Local &Password Login");
    EXPECT_FALSE(app->controls()->ClrResults->isEnabled());

    // The next logon reads it from the unit; the old one no longer logs in.
    app->state.logon.LocalPassword.clear();
    app->engine().RestartLink();
    ASSERT_TRUE(waitFor([&] { return app->state.unit.LinkEstablished && !app->state.logon.LocalPassword.isEmpty(); }));
    EXPECT_EQ(app->state.logon.LocalPassword, "Newer890");
    EXPECT_TRUE(app->state.access.ReadOnlyAccess);
    answers["UnitPassword"] = [](QDialog& d) {
        auto& w = static_cast<UnitPassword&>(d);
        QTest::keyClicks(w.txtPwrd, "Local567");
        w.butOK->click();
        w.butCancel->click();
    };
    menu("MSUnitPwrd");
    EXPECT_EQ(ui.platformMessages, QStringList{"|" + LocalLoginFailedText});
    EXPECT_TRUE(app->state.access.ReadOnlyAccess);
    logIn("Newer890");
    EXPECT_TRUE(app->controls()->ClrResults->isEnabled());
}

TEST_F(LocalPasswordEndToEnd, DisableSendsTheBlankPasswordAndTheUnitHasNone)
{
    logIn("Local567");
    setUp(&UnitPassword::chkDisable);
    ASSERT_TRUE(waitFor([&] { return localWrite() == PasswordWrite::Accepted; }));
    EXPECT_EQ(count("pwrd "), 1);
    EXPECT_EQ(unitsPassword(), "");
    EXPECT_TRUE(app->state.logon.LocalPassword.isEmpty());

    app->engine().RestartLink();
    ASSERT_TRUE(waitFor([&] { return count("iopt") >= 2 && app->state.unit.LinkEstablished; }));
    EXPECT_TRUE(app->state.logon.LocalPassword.isEmpty());
    EXPECT_FALSE(app->state.access.ReadOnlyAccess);
    EXPECT_EQ(unitPasswordCaption(), "Local &Password Setup");
    // Without a password the menu entry offers to enable the protection.
    opened.clear();
    menu("MSUnitPwrd");
    EXPECT_EQ(opened, QStringList{"NewPassword"});
}

TEST_F(LocalPasswordEndToEnd, APasswordTheUnitRefusesKeepsTheOldOneAndFullAccess)
{
    logIn("Local567");
    onUnit([](kvsim::SimUnit& u) { kvsim::unitCommands(u)->refuse.insert("pwrd"); });
    answers["NewPassword"] = [](QDialog& d) { typeTwice(static_cast<NewPassword&>(d), "Other4321"); };
    setUp(&UnitPassword::chkChangePass);
    ASSERT_TRUE(waitFor([&] { return localWrite() == PasswordWrite::Refused; }));
    EXPECT_EQ(count("pwrd Other4321"), 1);
    EXPECT_TRUE(ui.platformMessages.contains("|" + PasswordCommandText::PasswordRefused));
    EXPECT_EQ(unitsPassword(), "Local567");
    EXPECT_EQ(app->state.logon.LocalPassword, "Local567");
    EXPECT_FALSE(app->state.access.ReadOnlyAccess);
    EXPECT_EQ(unitPasswordCaption(), "Local &Password Setup");
    EXPECT_TRUE(app->controls()->ClrResults->isEnabled());
}

TEST_F(LocalPasswordEndToEnd, ARequestRefusedWhileTheWindowIsOpenLeavesItOpenWithItsControls)
{
    logIn("Local567");
    // The unit's logon made the link read-only while the window was open.
    bool stillOpen = false;
    answers["NewPassword"] = [&](QDialog& d) {
        auto& w = static_cast<NewPassword&>(d);
        app->state.access.ReadOnlyAccess = true;
        typeTwice(w, "Other4321");
        stillOpen = w.result() != QDialog::Accepted && w.butOK->isEnabled() && w.txtPwrd->text() == "Other4321";
        w.butCancel->click();
    };
    setUp(&UnitPassword::chkChangePass);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(ui.platformMessages.size(), 1);
    EXPECT_TRUE(ui.platformMessages[0].contains("read-only")) << ui.platformMessages[0].toStdString();
    QTest::qWait(200);
    EXPECT_EQ(count("pwrd Other4321"), 0);
    EXPECT_EQ(app->state.logon.LocalPassword, "Local567");
}

// ---------------------------------------------------------------- remote link

struct RemotePasswordEndToEnd : PasswordEndToEnd {
    explicit RemotePasswordEndToEnd(int units = 1) : PasswordEndToEnd(units) {}
    kvtest::RemoteLoginWatcher watcher;
    std::function<void(RemoteLoginForm&)>& onLogin = watcher.onLogin;

    void SetUp() override
    {
        makeProgram(false);
        onUnit([](kvsim::SimUnit& u) {
            kvsim::unitProfile(u)->record1 = kvsim::scrambledTestRecord(true, true, "Alpha123");
            kvsim::unitProfile(u)->record2 = kvsim::scrambledTestRecord(false, false, "Bravo456");
        });
        const kvsim::SimScramblerKey& k = kvsim::testScramblerKey();
        ASSERT_TRUE(StoreProtectedSetting(store, secrets, "ScramblerKey", QString::fromLatin1(k.key)));
        ASSERT_TRUE(StoreProtectedSetting(store, secrets, "ScramblerPermutation", k.permutationText));
    }
    void TearDown() override
    {
        watcher.timer.stop();
        PasswordEndToEnd::TearDown();
    }
    // Answers each showing of the login window with the next password.
    void answerLogins(QStringList passwords)
    {
        onLogin = [passwords](RemoteLoginForm& w) mutable {
            if (passwords.isEmpty())
                return;
            const QString next = passwords.takeFirst();
            if (next.isEmpty()) {
                w.butCancel->click();
                return;
            }
            w.txtPwrd->setText(next);
            w.butOK->click();
        };
    }
};

TEST_F(RemotePasswordEndToEnd, RemotePassWritesBothRecordsAndTheNextRunLogsInWithTheNewPassword)
{
    answerLogins({"Alpha123"});
    ASSERT_TRUE(startLinked());
    ASSERT_TRUE(app->mainWindow()->entryEnabled("MRemotePass"));
    answers["RemotePass"] = [](QDialog& d) {
        auto& w = static_cast<RemotePass&>(d);
        EXPECT_TRUE(w.chkAllowChange->isHidden()); // the login's rights are kept
        typeTwice(w, "Charlie789");
    };
    menu("MRemotePass");
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return app->state.commands.passwords.RemotePasswordWrite == PasswordWrite::Accepted; }));
    const QString record = QString::fromLatin1(kvsim::scrambledTestRecord(true, true, "Charlie789"));
    const QStringList log = host.commandLog();
    const qsizetype first = log.indexOf("rmpw " + record);
    ASSERT_GE(first, 0);
    EXPECT_GT(log.indexOf("rmp2 " + record), first);
    EXPECT_EQ(onUnit([](kvsim::SimUnit& u) { return kvsim::unitProfile(u)->record2; }), record.toLatin1());
    EXPECT_TRUE(app->state.access.RemotePassword1.isEmpty());

    // A new run reads the records again: the old password no longer logs in,
    // the new one does, with the rights it was written with.
    int shown = 0;
    onLogin = [&](RemoteLoginForm& w) {
        if (w.RetryTimer.isActive())
            return;
        w.txtPwrd->setText(shown++ == 0 ? "Alpha123" : "Charlie789");
        w.butOK->click();
    };
    ASSERT_TRUE(restart());
    ASSERT_TRUE(linkUp()) << app->frontpanel()->linkCaption().toStdString();
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(app->state.access.ReadOnlyAccess);
    EXPECT_TRUE(app->state.access.RemoteMayChangePassword);
    EXPECT_TRUE(app->state.access.RemoteLoginDone);
}

TEST_F(RemotePasswordEndToEnd, ALinkLostBetweenTheTwoRecordsIsToldAndNothingIsWrittenLater)
{
    // The first record is written, then the line drops before the second.
    answerLogins({"Alpha123", "Charlie789"});
    ASSERT_TRUE(startLinked());
    host.withChain([](kvsim::SimChain& c) { kvsim::dropLineAfterRecordWrite(c, 0, "rmpw"); });
    answers["RemotePass"] = [](QDialog& d) { typeTwice(static_cast<RemotePass&>(d), "Charlie789"); };
    menu("MRemotePass");
    const QString record = QString::fromLatin1(kvsim::scrambledTestRecord(true, true, "Charlie789"));
    ASSERT_TRUE(waitFor([&] { return ui.platformMessages.contains("|" + PasswordCommandText::RemotePasswordLinkLost); }))
        << ui.platformMessages.join(";").toStdString();
    EXPECT_EQ(count("rmpw " + record), 1);
    EXPECT_EQ(app->state.commands.passwords.RemotePasswordWrite, PasswordWrite::Refused);

    // The user connects again and logs in with the new password of the first
    // record: the second record is never written behind the user's back.
    menu("MCommDial");
    ASSERT_TRUE(waitFor([&] { return app->state.unit.LinkEstablished && app->state.access.RemoteLoginDone; }));
    const int polls = int(host.commandLog().filter(QRegularExpression("^winr")).size());
    ASSERT_TRUE(waitFor([&] { return host.commandLog().filter(QRegularExpression("^winr")).size() >= polls + 3; }));
    EXPECT_EQ(count("rmp2 " + record), 0);
    EXPECT_EQ(onUnit([](kvsim::SimUnit& u) { return kvsim::unitProfile(u)->record2; }),
              kvsim::scrambledTestRecord(false, false, "Bravo456"));
    EXPECT_EQ(ui.platformMessages.count("|" + PasswordCommandText::RemotePasswordLinkLost), 1);
}

TEST_F(RemotePasswordEndToEnd, TheSixthWrongPasswordEndsTheProgram)
{
    int tries = 0;
    onLogin = [&](RemoteLoginForm& w) {
        ++tries;
        w.txtPwrd->setText("Wrong999");
        w.butOK->click();
    };
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(app->mainWindow()->isVisible());
    ASSERT_TRUE(waitFor([&] { return !app->mainWindow()->isVisible(); }));
    EXPECT_EQ(tries, 6);
    EXPECT_FALSE(app->state.unit.LinkEstablished);
    EXPECT_TRUE(app->state.access.ReadOnlyAccess);
    EXPECT_FALSE(app->state.access.RemoteMayAccessData);
}

TEST_F(RemotePasswordEndToEnd, BeforeTheRemoteLoginThePasswordWindowsAreRefused)
{
    onUnit([](kvsim::SimUnit& u) { kvsim::unitProfile(u)->localPassword = "Local567"; });
    answerLogins({QString()}); // Cancel: read-only, the login still due
    ASSERT_TRUE(startLinked());
    ASSERT_TRUE(app->state.access.ReadOnlyAccess);
    ASSERT_TRUE(app->state.access.RemoteLoginRequired);
    ASSERT_EQ(app->state.logon.LocalPassword, "Local567");
    menu("MRemotePass");
    ASSERT_TRUE(waitFor([&] { return ui.platformMessages.size() == 1; }));
    EXPECT_EQ(ui.platformMessages[0], "|" + PasswordReadOnlyText);
    // Nor does the unit's local password open anything on a remote link.
    menu("MSUnitPwrd");
    ASSERT_EQ(ui.platformMessages.size(), 2);
    EXPECT_EQ(ui.platformMessages[1], "|" + RemoteLoginFirstText);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(app->state.access.ReadOnlyAccess);
    EXPECT_TRUE(app->state.unit.LinkEstablished);
}

// A daisy chain of two units, the second selected.
struct ChainPasswordEndToEnd : RemotePasswordEndToEnd {
    ChainPasswordEndToEnd() : RemotePasswordEndToEnd(2) {}
    int activeUnit() { return host.withChain([](kvsim::SimChain& c) { return c.activeUnit(); }); }
    QByteArray record1(int unit)
    {
        return host.withChain([unit](kvsim::SimChain& c) { return kvsim::unitProfile(c.unit(unit))->record1; });
    }
};

TEST_F(ChainPasswordEndToEnd, TheRecordIsWrittenToTheFirstUnitOnceTheLinkIsUpThere)
{
    // The second unit would take a record too.
    host.withChain([](kvsim::SimChain& c) {
        kvsim::unitProfile(c.unit(1))->record1 = kvsim::scrambledTestRecord(false, false, "Delta000");
    });
    answerLogins({"Alpha123"});
    ASSERT_TRUE(startLinked());
    ASSERT_EQ(app->state.logon.SiteCount, 2);
    app->controls()->selectSite(1);
    ASSERT_TRUE(waitFor([&] { return activeUnit() == 1 && app->state.unit.LinkEstablished; }));
    const QByteArray secondUnitsRecord = record1(1);

    bool onFirstUnit = false;
    answers["RemotePass"] = [&](QDialog& d) {
        onFirstUnit = activeUnit() == 0 && app->state.unit.LinkEstablished && app->state.logon.SelectedSite == 0;
        typeTwice(static_cast<RemotePass&>(d), "Charlie789");
    };
    menu("MRemotePass");
    ASSERT_TRUE(waitFor([&] { return app->state.commands.passwords.RemotePasswordWrite == PasswordWrite::Accepted; }));
    EXPECT_TRUE(onFirstUnit);
    EXPECT_EQ(record1(0), kvsim::scrambledTestRecord(true, true, "Charlie789"));
    EXPECT_EQ(record1(1), secondUnitsRecord);
}

} // namespace
