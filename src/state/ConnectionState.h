#pragma once
// The connection subsystem's share of the program-wide variables: the modem
// tasks' phases and gathered modem text, and the site database's hand-over
// flags.

#include <QByteArray>
#include <QString>

namespace kv {

struct ConnectionState {
    // Dial task: 0 initialisation sent, 1 number dialled, 2 failed (countdown stopped).
    int DialPhase = 0;
    // Modem output gathered for result-code matching; at most 130 characters.
    QByteArray ModemReplyBuffer;
    // Hang-up and initialisation tasks: 3 first pause, 0 escape due, 1 command due, 2 finish due.
    int ModemStep = 3;

    // The site database window opened its file (when not, manual entry follows).
    bool SiteDatabaseOpen = false;
    // The site chosen last in the site window; selected again at its next load.
    QString DialedSiteName;
    // Where the site database lives; empty means the per-user data location.
    QString SiteDatabasePath;
};

} // namespace kv
