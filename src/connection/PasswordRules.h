#pragma once
// The rules of the password windows: what a typed password must look like,
// when the confirmation box and OK are enabled, the record written for the
// remote access password, and what each answer in the remote login window does
// to the access state. Passwords and records are never logged or shown.

#include "state/AccessState.h"

#include <QByteArray>
#include <QString>

namespace kv {

inline constexpr int MinPasswordLength = 5;
inline constexpr int MaxPasswordLength = 24;

// The state of the confirmation box and of OK after a key in either box of
// NewPassword or RemotePass (every comparison exact: case counts).
struct PasswordEntry {
    bool confirmEnabled = false; // Label2 and txtConfirmPwrd
    bool clearConfirm = false;   // the confirmation box is emptied
    bool okEnabled = false;
};
PasswordEntry PasswordEntryState(const QString& password, const QString& confirm);
// Enter in the first box moves on to the confirmation with more than 4 characters.
bool PasswordLongEnough(const QString& password);

// Why a new password cannot be used, or "" when it can: leading or trailing
// blanks (the record drops trailing ones, so it could never be typed back) and
// characters outside printable ASCII are refused.
QString PasswordRefusal(const QString& password);
extern const QString PasswordBlanksText;
extern const QString PasswordCharactersText;

// The 26-character record before scrambling: the change right, the data right,
// then the password.
QByteArray BuildRemotePasswordRecord(bool mayChange, bool mayAccessData, const QByteArray& password);

// What an answer in the remote login window leads to.
enum class RemoteLoginStep {
    Ignored,    // empty box: no attempt used, the focus returns to the box
    TryAgain,   // wrong: the window hides for a second and comes back empty
    EndProgram, // wrong with no attempt left: the program ends
    Accepted,   // right: the rights of the record whose password matched
};

// OK or Enter with the typed text. Updates the access state accordingly.
RemoteLoginStep SubmitRemotePassword(AccessState& access, const QByteArray& typed);
// Cancel, and the close box: the link goes on read-only without any right.
void CancelRemoteLogin(AccessState& access);
// Every closing of the login window: not shown, not active, one attempt used
// while any are left.
void RemoteLoginClosed(AccessState& access);

// Whether the local password window that sets or changes a password (NewPassword,
// UnitPassword's setup mode, RemotePass) may open: not while read-only and not
// before a required remote login. The local login itself always may.
bool PasswordChangeAllowed(const AccessState& access, bool remoteSession);

} // namespace kv
