#pragma once
// The simulated unit's network interface words: "ipad", "mask", "gate" (15
// characters, three digits a group), "port" (five digits), "dhcp" and "srvr"
// (0 or 1), "scur" (one hexadecimal digit), "maca", "ssid", "wepk", and
// "ipin" (four lines, the addresses in use). Writes in the unit's forms are
// staged until "ipwr" or "wifw" applies them; other forms are refused with
// word + "?".

#include "sim/SimUnit.h"

#include <QMap>
#include <QSet>
#include <QStringList>

namespace kvsim {

struct SimInterfaceModel {
    QByteArray ipad = "192.168.001.180";
    QByteArray mask = "255.255.255.000";
    QByteArray gate = "192.168.001.001";
    int port = 3000;
    int dhcp = 0;
    int srvr = 0;
    QByteArray maca = "00:50:C2:4A:10:07";
    QByteArray ssid = "KELVARA NET";
    int scur = 0;
    QByteArray wepk;
    // The addresses in use while the unit obtains them automatically.
    QByteArray dhcpAddress = "10.1.2.57";
    QByteArray dhcpMask = "255.255.0.0";
    QByteArray dhcpGateway = "10.1.0.1";

    QMap<QByteArray, QByteArray> staged; // written, not applied yet
    // Fault knobs.
    QSet<QByteArray> refuse;   // answered word + "?"
    bool dropOnApply = false;  // "ipwr"/"wifw" apply, then the line drops without an answer
    QByteArray dropOnWrite;    // a write of this word is staged, then the line drops without an answer
    QByteArray dropAfterReplyTo; // a write of this word is staged and answered, and the line drops with the answer
    bool ipinThreeLines = false;
    QStringList writes;        // every write received, "port 08080"
};

void installInterfaceCommands(SimChain& chain, int index);
// Use it under the host's lock (SimHost::withChain).
SimInterfaceModel* interfaceModel(SimUnit& unit);

} // namespace kvsim
