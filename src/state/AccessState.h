#pragma once
// Who may do what on the current link: read-only access, the remote login and
// the rights of the unit's two remote-password records.

#include <QByteArray>

namespace kv {

struct AccessState {
    bool ReadOnlyAccess = false;       // the user may only view
    bool DialUpSession = false;        // a dialled modem line: a remote session
    bool RemoteLoginRequired = false;  // a remote session still needs its remote login
    bool RemoteLoginActive = false;    // the remote login window is active
    int RemoteLoginAttempts = 6;       // attempts left in this remote session
    bool RemoteMayChangePassword = false;
    bool RemoteMayAccessData = false;
    bool RemoteMayChangePassword2 = false;
    bool RemoteMayAccessData2 = false;
    QByteArray RemotePassword1;        // never logged or shown
    QByteArray RemotePassword2;
    bool RemoteLoginShown = false;     // the remote login window is shown
    bool RemoteLoginDone = false;      // a remote login succeeded
    bool LocalLoginDone = false;       // a local login succeeded
    bool ChangingLocalPassword = false; // NewPassword open for UnitPassword's Change Password
    int SessionNumber = 0;             // counts the sessions begun in this run
};

} // namespace kv
