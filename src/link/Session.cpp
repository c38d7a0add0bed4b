/*
 * Puts access and logon state back to a fresh session: the session number goes up, every remote
 * right drops, both remote passwords go to WipeSecret, and the remote login is required again with
 * six attempts.
 */
#include "link/Session.h"

#include "core/SecretStore.h"
#include "state/ProgramState.h"

namespace kv {

void StartNewSession(ProgramState& state, bool dialUp)
{
    AccessState& a = state.access;
    ++a.SessionNumber;
    a.RemoteLoginActive = false;
    a.RemoteMayChangePassword = false;
    a.RemoteMayAccessData = false;
    a.RemoteMayChangePassword2 = false;
    a.RemoteMayAccessData2 = false;
    WipeSecret(a.RemotePassword1);
    WipeSecret(a.RemotePassword2);
    a.RemoteLoginRequired = true;
    a.RemoteLoginAttempts = 6;
    a.DialUpSession = dialUp;
    LogonState& l = state.logon;
    l.OldFirmware = false;
    l.OldFirmwareWarningPending = false;
    l.OldFirmwareWarningArmed = true;
}

void StartNewConnection(ProgramState& state)
{
    StartNewSession(state);
    // StartNewSession leaves these flags as they are, so only a new connection clears them.
    state.access.LocalLoginDone = false;
    state.access.RemoteLoginDone = false;
}

} // namespace kv
