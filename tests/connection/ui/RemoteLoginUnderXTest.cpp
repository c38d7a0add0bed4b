// The remote login window the program opens by itself as it links up to the
// simulated unit over TCP, while the user types in another program, under a
// real X server with no window manager and under twm: a key typed stays in
// the other program; the user then clicks into the window and types there (a
// wrong password first, after which the window comes back active), and is
// logged in with the record's rights.

#include "connection/ui/PasswordWindows.h"
#include "core/ProgramSettings.h"
#include "sim/SimPasswords.h"
#include "support/OutsideProgram.h"
#include "support/SimProgram.h"
#include "support/Steps.h"
#include "support/UnderX.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

using namespace kv;
using kvtest::Steps;

namespace {

RemoteLoginForm* shownLogin()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* login = qobject_cast<RemoteLoginForm*>(w); login && kvtest::ShownForX(*login))
            return login;
    return nullptr;
}

void loginWhileTypingElsewhere()
{
    kvtest::ParkPointer();
    kvtest::OtherXProgram other;
    kvtest::SimProgram sim;
    sim.installUnits([](kvsim::SimChain& chain) {
        kvsim::installRemoteRecords(chain, 0, kvsim::scrambledTestRecord(true, true, "Alpha123"),
                                    kvsim::scrambledTestRecord(false, false, "Bravo456"));
    });
    ASSERT_TRUE(sim.pointAtSim(false));
    const kvsim::SimScramblerKey& k = kvsim::testScramblerKey();
    ASSERT_TRUE(StoreProtectedSetting(sim.store, sim.secrets, "ScramblerKey", QString::fromLatin1(k.key)));
    ASSERT_TRUE(StoreProtectedSetting(sim.store, sim.secrets, "ScramblerPermutation", k.permutationText));
    sim.build();
    kvtest::KeysToTheProgram programKeys;

    // The user types in the other program as the program starts.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return other.ready(); })) << "the other program's window is not up";
    other.focus();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return other.hasFocus(); })) << "the other program has no focus";
    ASSERT_TRUE(sim.app->start());

    QPointer<RemoteLoginForm> login;
    bool settled = false;
    Steps steps;
    steps.add("the login window shown", [&] { return (login = shownLogin()) != nullptr; }, [&] {
        Steps::later([&] { Steps::later([&] { settled = true; }); });
    });
    steps.add("the login window's opening settled", [&] { return settled; }, [] { kvtest::PressKey("x"); });
    steps.add("the key typed while the login window is up", [&] { return other.keys() > 0 || programKeys.count > 0; },
              [&] {
                  EXPECT_EQ(programKeys.count, 0) << "the login window took the key";
                  EXPECT_EQ(other.keys(), 1);
                  EXPECT_TRUE(other.hasFocus()) << "the X focus is on " << other.focused();
                  EXPECT_EQ(QApplication::activeWindow(), nullptr);
                  ASSERT_TRUE(login);
                  EXPECT_TRUE(login->txtPwrd->text().isEmpty());
                  login->txtPwrd->clear();
                  kvtest::ClickAt(login->txtPwrd->mapToGlobal(login->txtPwrd->rect().center()));
              });
    const auto loginActive = [&] {
        return login && kvtest::ShownForX(*login) && login->isActiveWindow() &&
               QApplication::focusWidget() == login->txtPwrd;
    };
    steps.add("the login window active after the click", loginActive, [] {
        kvtest::TypeText("Wrong999");
        kvtest::PressKey("Return");
    });
    // Away for a second after the wrong password, it comes back active: the
    // user was in it.
    steps.add("the login window away after the wrong password", [&] { return login && !login->isVisible(); });
    steps.add("the login window back and active", loginActive, [] {
        kvtest::TypeText("Alpha123");
        kvtest::PressKey("Return");
    });
    steps.add("logged in with the first record's rights", [&] {
        return !login && sim.app->state.unit.LinkEstablished && !sim.app->state.access.ReadOnlyAccess;
    });
    EXPECT_TRUE(steps.run());
    EXPECT_TRUE(sim.app->state.access.RemoteMayChangePassword);
    EXPECT_EQ(other.keys(), 1);
    sim.closeProgram();
}

} // namespace

TEST(RemoteLoginUnderX, KeysStayInAnotherProgramAsTheLoginOpensAndTheUserLogsInThereWithNoWindowManager)
{
    kvtest::RunUnderX(QString(), loginWhileTypingElsewhere);
}

TEST(RemoteLoginUnderX, KeysStayInAnotherProgramAsTheLoginOpensAndTheUserLogsInThereUnderTwm)
{
    kvtest::RunUnderX("twm", loginWhileTypingElsewhere);
}
