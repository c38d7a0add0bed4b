#include "connection/PasswordRules.h"

namespace kv {

const QString PasswordBlanksText = "A password cannot begin or end with a blank.";
const QString PasswordCharactersText =
    "A password may hold only letters, digits, blanks and the punctuation of the keyboard.";

PasswordEntry PasswordEntryState(const QString& password, const QString& confirm)
{
    PasswordEntry e;
    if (password.size() < MinPasswordLength) {
        e.clearConfirm = true;
        return e;
    }
    e.confirmEnabled = true;
    e.okEnabled = password == confirm;
    return e;
}

bool PasswordLongEnough(const QString& password)
{
    return password.size() >= MinPasswordLength;
}

QString PasswordRefusal(const QString& password)
{
    for (const QChar c : password) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return PasswordCharactersText;
    }
    if (!password.isEmpty() && (password.front() == ' ' || password.back() == ' '))
        return PasswordBlanksText;
    return {};
}

QByteArray BuildRemotePasswordRecord(bool mayChange, bool mayAccessData, const QByteArray& password)
{
    QByteArray record;
    record.reserve(2 + MaxPasswordLength); // never moved while it grows: no copy left behind
    record += mayChange ? '1' : '0';
    record += mayAccessData ? '1' : '0';
    record += password.left(MaxPasswordLength);
    return record;
}

namespace {
void clearRights(AccessState& a)
{
    a.RemoteMayChangePassword = a.RemoteMayAccessData = false;
    a.RemoteMayChangePassword2 = a.RemoteMayAccessData2 = false;
}
} // namespace

RemoteLoginStep SubmitRemotePassword(AccessState& a, const QByteArray& typed)
{
    if (typed.isEmpty())
        return RemoteLoginStep::Ignored;
    // An empty record password matches nothing, since the box is never empty here.
    const bool first = typed == a.RemotePassword1;
    const bool second = !first && typed == a.RemotePassword2;
    if (!first && !second) {
        a.RemoteLoginRequired = true;
        if (a.RemoteLoginAttempts > 0)
            --a.RemoteLoginAttempts;
        if (a.RemoteLoginAttempts < 1) {
            clearRights(a);
            a.ReadOnlyAccess = true;
            return RemoteLoginStep::EndProgram;
        }
        return RemoteLoginStep::TryAgain;
    }
    // The rights of the record whose password matched.
    if (second) {
        a.RemoteMayChangePassword = a.RemoteMayChangePassword2;
        a.RemoteMayAccessData = a.RemoteMayAccessData2;
    }
    a.RemoteLoginActive = false;
    a.RemoteLoginRequired = false;
    a.RemoteLoginDone = true;
    a.ReadOnlyAccess = !a.RemoteMayAccessData;
    return RemoteLoginStep::Accepted;
}

void CancelRemoteLogin(AccessState& a)
{
    a.RemoteLoginRequired = true;
    a.ReadOnlyAccess = true;
    clearRights(a);
}

void RemoteLoginClosed(AccessState& a)
{
    a.RemoteLoginShown = false;
    a.RemoteLoginActive = false;
    if (a.RemoteLoginAttempts > 0)
        --a.RemoteLoginAttempts;
}

bool PasswordChangeAllowed(const AccessState& a, bool remoteSession)
{
    if (a.ReadOnlyAccess)
        return false;
    return !(remoteSession && a.RemoteLoginRequired);
}

} // namespace kv
