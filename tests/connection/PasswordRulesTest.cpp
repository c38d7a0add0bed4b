#include "connection/PasswordRules.h"
#include "connection/Scrambler.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

ScramblerTables testTables()
{
    // This test's own key and permutation.
    ScramblerTables t;
    std::array<int, 26> perm{};
    for (int i = 0; i < 26; ++i)
        perm[i] = (i * 7) % 26 + 1;
    EXPECT_TRUE(InitScramblerTables(t, "Qw3!eR5$tY7^uI9*oP1#aS2@dF", perm));
    return t;
}

AccessState loginState()
{
    AccessState a;
    a.RemoteLoginRequired = true;
    a.RemoteLoginActive = a.RemoteLoginShown = true;
    a.ReadOnlyAccess = true;
    a.RemotePassword1 = "First1";
    a.RemoteMayChangePassword = true;
    a.RemoteMayAccessData = false;
    a.RemotePassword2 = "Second2";
    a.RemoteMayChangePassword2 = false;
    a.RemoteMayAccessData2 = true;
    return a;
}

} // namespace

TEST(PasswordEntry, ConfirmationAndOkFollowTheLengthAndAnExactMatch)
{
    struct Case {
        const char* pwd;
        const char* confirm;
        bool confirmEnabled, clearConfirm, ok;
    } cases[] = {
        {"", "", false, true, false},
        {"abcd", "abcd", false, true, false},   // four characters: nothing yet
        {"abcde", "", true, false, false},
        {"abcde", "abcde", true, false, true},
        {"abcde", "ABCDE", true, false, false}, // case counts
        {"abcdef", "abcde", true, false, false},
        {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx", true, false, true},
    };
    for (const Case& c : cases) {
        const PasswordEntry e = PasswordEntryState(c.pwd, c.confirm);
        EXPECT_EQ(e.confirmEnabled, c.confirmEnabled) << c.pwd << "/" << c.confirm;
        EXPECT_EQ(e.clearConfirm, c.clearConfirm) << c.pwd << "/" << c.confirm;
        EXPECT_EQ(e.okEnabled, c.ok) << c.pwd << "/" << c.confirm;
    }
    EXPECT_FALSE(PasswordLongEnough("abcd"));
    EXPECT_TRUE(PasswordLongEnough("abcde"));
}

TEST(PasswordEntry, BlanksAtEitherEndAndNonPrintableCharactersAreRefused)
{
    EXPECT_EQ(PasswordRefusal("secret "), PasswordBlanksText);
    EXPECT_EQ(PasswordRefusal(" secret"), PasswordBlanksText);
    EXPECT_EQ(PasswordRefusal("sec\tret"), PasswordCharactersText);
    EXPECT_EQ(PasswordRefusal(QString::fromUtf8("s\xC3\xA9" "cret")), PasswordCharactersText);
    EXPECT_EQ(PasswordRefusal("sec\x7fret"), PasswordCharactersText);
    EXPECT_TRUE(PasswordRefusal("sec ret~!").isEmpty());
}

TEST(RemotePasswordRecord, RightsThenPasswordAndItComesBackFromTheScrambler)
{
    EXPECT_EQ(BuildRemotePasswordRecord(true, false, "Secret"), "10Secret");
    EXPECT_EQ(BuildRemotePasswordRecord(false, true, "Secret"), "01Secret");
    EXPECT_EQ(BuildRemotePasswordRecord(false, false, QByteArray(30, 'x')), "00" + QByteArray(24, 'x'));
    const ScramblerTables t = testTables();
    for (const QByteArray& rec : {QByteArray("11Pass word"), QByteArray("00") + QByteArray(24, 'z')}) {
        const QByteArray digits = ScrambleRecord(rec, t);
        ASSERT_EQ(digits.size(), ScrambledRecordLength);
        EXPECT_EQ(UnscrambleRecord(digits, t), rec);
    }
}

TEST(RemoteLogin, AnEmptyBoxUsesNoAttemptAndFiveWrongThenRightLogsIn)
{
    AccessState a = loginState();
    EXPECT_EQ(SubmitRemotePassword(a, ""), RemoteLoginStep::Ignored);
    EXPECT_EQ(a.RemoteLoginAttempts, 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(SubmitRemotePassword(a, "first1"), RemoteLoginStep::TryAgain); // case counts
    EXPECT_EQ(a.RemoteLoginAttempts, 1);
    EXPECT_TRUE(a.RemoteLoginRequired);
    EXPECT_EQ(SubmitRemotePassword(a, "First1"), RemoteLoginStep::Accepted);
    EXPECT_FALSE(a.RemoteLoginRequired);
    EXPECT_FALSE(a.RemoteLoginActive);
    EXPECT_TRUE(a.RemoteLoginDone);
    // The first record: change right, no data right.
    EXPECT_TRUE(a.RemoteMayChangePassword);
    EXPECT_FALSE(a.RemoteMayAccessData);
    EXPECT_TRUE(a.ReadOnlyAccess);
    RemoteLoginClosed(a);
    EXPECT_EQ(a.RemoteLoginAttempts, 0);
    EXPECT_FALSE(a.RemoteLoginShown);
}

TEST(RemoteLogin, TheSecondRecordGrantsItsOwnRights)
{
    AccessState a = loginState();
    EXPECT_EQ(SubmitRemotePassword(a, "Second2"), RemoteLoginStep::Accepted);
    EXPECT_FALSE(a.RemoteMayChangePassword);
    EXPECT_TRUE(a.RemoteMayAccessData);
    EXPECT_FALSE(a.ReadOnlyAccess);
}

TEST(RemoteLogin, TheSixthWrongPasswordEndsAndClearsTheRights)
{
    AccessState a = loginState();
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(SubmitRemotePassword(a, "nope!"), RemoteLoginStep::TryAgain);
    EXPECT_EQ(SubmitRemotePassword(a, "nope!"), RemoteLoginStep::EndProgram);
    EXPECT_TRUE(a.ReadOnlyAccess);
    EXPECT_FALSE(a.RemoteMayChangePassword || a.RemoteMayAccessData || a.RemoteMayChangePassword2
                 || a.RemoteMayAccessData2);
}

TEST(RemoteLogin, EmptyRecordPasswordsMatchNothing)
{
    AccessState a = loginState();
    a.RemotePassword1.clear();
    a.RemotePassword2.clear();
    EXPECT_EQ(SubmitRemotePassword(a, " "), RemoteLoginStep::TryAgain);
}

TEST(RemoteLogin, CancelAndTheCloseBoxLeaveReadOnlyWithoutRights)
{
    AccessState a = loginState();
    a.ReadOnlyAccess = false;
    CancelRemoteLogin(a);
    RemoteLoginClosed(a);
    EXPECT_TRUE(a.ReadOnlyAccess);
    EXPECT_TRUE(a.RemoteLoginRequired);
    EXPECT_FALSE(a.RemoteMayChangePassword || a.RemoteMayAccessData || a.RemoteMayChangePassword2
                 || a.RemoteMayAccessData2);
    EXPECT_EQ(a.RemoteLoginAttempts, 5);
}

TEST(PasswordChange, RefusedWhileReadOnlyOrBeforeARequiredRemoteLogin)
{
    AccessState a;
    EXPECT_TRUE(PasswordChangeAllowed(a, false));
    a.RemoteLoginRequired = true;
    EXPECT_TRUE(PasswordChangeAllowed(a, false)); // a local link needs no remote login
    EXPECT_FALSE(PasswordChangeAllowed(a, true));
    a.RemoteLoginRequired = false;
    a.ReadOnlyAccess = true;
    EXPECT_FALSE(PasswordChangeAllowed(a, false));
}
