// The local login end to end over a pseudo-terminal: a unit with a local
// password starts read-only, the login window checks it, and the remembered
// password gives full access after a restart of the program.

#include "connection/ui/PasswordWindows.h"
#include "shell/ui/Application.h"
#include "shell/ui/ControlsForm.h"
#include "shell/ui/MDIMenu.h"
#include "link/ui/Frontpanel.h"
#include "sim/SimHost.h"
#include "sim/SimPasswords.h"
#include "sim/SimScenario.h"
#include "support/OutsideProgram.h"
#include "support/SimProgram.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Fixture for the local login: unit 0 of the simulated chain has the local password "Local567",
// and every modal window the program opens is answered by the replaceable `answer`.
struct LocalLoginEndToEnd : ::testing::Test, kvtest::SimProgram {
    // By default every modal window is cancelled, so a window the test does not expect cannot
    // grant access.
    std::function<int(QDialog&)> answer = [](QDialog&) { return int(QDialog::Rejected); };

    void SetUp() override
    {
        installUnits([](kvsim::SimChain& chain) { kvsim::installLocalPassword(chain, 0, "Local567"); });
        ASSERT_TRUE(pointAtSim(true));
        // With SaveOnExit set, closing the program writes its settings, which the restart in the
        // first test relies on to log in without a window.
        store.setValue("General", "SaveOnExit", "1");
    }
    void TearDown() override { closeProgram(); }
    void startProgram()
    {
        build();
        // Set after build() because build creates a new app; each window is routed through the
        // current `answer`, so reassigning it changes how later windows respond.
        app->execDialog = [this](QDialog& d) { return answer(d); };
        ASSERT_TRUE(startLinked());
    }
    QString unitPasswordCaption() { return app->mainWindow()->action("MSUnitPwrd")->text(); }
};

} // namespace

TEST_F(LocalLoginEndToEnd, ReadOnlyAtLogonThenTheRightPasswordAndAutoLoginAcrossARestart)
{
    startProgram();
    EXPECT_TRUE(app->state.access.ReadOnlyAccess);
    EXPECT_EQ(unitPasswordCaption(), "Local &Password Login");
    EXPECT_FALSE(app->controls()->ClrResults->isEnabled());

    // The first try differs from the password only by case, so the single failure message shows
    // the check is case-sensitive and that the window stays open for the second try.
    answer = [](QDialog& d) {
        auto* w = qobject_cast<UnitPassword*>(&d);
        if (!w || !w->loginMode())
            return int(QDialog::Rejected);
        w->txtPwrd->setText("local567");
        w->butOK->click();
        w->txtPwrd->setText("Local567");
        w->butOK->click();
        // The window's own result is returned, so the action sees Accepted only after the right
        // password.
        return w->result();
    };
    app->mainWindow()->action("MSUnitPwrd")->trigger();
    EXPECT_EQ(ui.platformMessages, QStringList{"|Login failed, invalid Local Password."});
    EXPECT_FALSE(app->state.access.ReadOnlyAccess);
    EXPECT_EQ(unitPasswordCaption(), "Local &Password Setup");
    EXPECT_TRUE(app->controls()->ClrResults->isEnabled());

    // Setup mode now: remember the password on this PC.
    answer = [](QDialog& d) {
        auto* w = qobject_cast<UnitPassword*>(&d);
        if (!w || w->loginMode())
            return int(QDialog::Rejected);
        EXPECT_EQ(w->chkRemember->text(), "Enable Auto Login on this PC");
        w->chkRemember->setChecked(true);
        w->butOK->click();
        return w->result();
    };
    app->mainWindow()->action("MSUnitPwrd")->trigger();
    closeProgram();
    // The setting saved for auto login must not hold the password as plain text.
    EXPECT_FALSE(store.value("General", "Password", "").contains("Local567"));

    // The next run logs on with full access and no window.
    answer = [](QDialog&) { return int(QDialog::Rejected); };
    startProgram();
    EXPECT_FALSE(app->state.access.ReadOnlyAccess);
    EXPECT_EQ(unitPasswordCaption(), "Local &Password Setup");
}

TEST_F(LocalLoginEndToEnd, SettingPasswordsIsRefusedWhileReadOnly)
{
    startProgram();
    ASSERT_TRUE(app->state.access.ReadOnlyAccess);
    QStringList opened;
    // Records every window that opens; an empty list at the end shows the refusal comes before any
    // window.
    answer = [&](QDialog& d) {
        opened << d.objectName();
        return int(QDialog::Rejected);
    };
    app->mainWindow()->action("MRemotePass")->trigger();
    // The test waits for the message instead of reading it at once.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !ui.platformMessages.isEmpty(); }));
    EXPECT_EQ(ui.platformMessages.value(0), "|" + PasswordReadOnlyText);
    EXPECT_TRUE(opened.isEmpty());
}
