#pragma once
// What a simulated unit tells about itself when the program links up: its
// version ("vers"), options ("iopt"), event memory ("waev"), remote-password
// records ("rmpw", "rmp2", or "rmpw?" from older firmware) and "lrfr".

#include "sim/SimUnit.h"

#include <QList>

namespace kvsim {

struct SimProfile {
    QByteArray model = "KV II";
    QByteArray firmware = "325063";       // six characters
    QByteArray revision = "B12";          // letter and number
    QByteArray serialLine = "SERIAL: 10001";
    QByteArray interfaceLine = "INTERFACE OPTION: RJ-45 ETHERNET (OPT 02)";
    QByteArray localPassword;             // "iopt" line 2; empty: none
    QByteArray options = "0002010000000000"; // T1, ESF, B8ZS
    QList<QByteArray> events;             // 16-digit records, oldest first
    // 52-digit records; empty: the unit does not know the command ("rmpw?").
    QByteArray record1;
    QByteArray record2;
};

// A plausible profile for unit index i of a chain (serial numbers differ).
SimProfile defaultProfile(int index);

// The "vers" reply of the profile (without the prompt).
QByteArray versionReply(const SimProfile& profile);

// Installs the replies of the profile on the unit; "iopt" names the unit's
// current siteName.
void installProfile(SimUnit& unit, const SimProfile& profile);

// The profile the unit answers from (its last installProfile), so commands
// that change it ("pwrd", "rmpw", "rmp2", "evnc") are read back at the next
// logon; nullptr when none was installed. Use it under the host's lock.
SimProfile* unitProfile(SimUnit& unit);

} // namespace kvsim
