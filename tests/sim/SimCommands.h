#pragma once
// The simulated unit's single commands: the clock ("date", "time", read and
// written; an invalid value is refused with word + "?"), the local password
// ("pwrd": a read, a write, and "pwrd " which clears it), the remote-password
// records ("rmpw", "rmp2": 52 hexadecimal digits, read back at the next
// logon), clearing the event memory ("evnc") and the results ("clrr"), the
// live-application words ("capt", "skip", "nbcr", "sbcr", "nbps", "sbps",
// "dwel" with exactly the unit's argument words), the listing "view" (a paced
// stream with no prompt until ESC) and the expanded frame "vexp NNNN".

#include "sim/SimStatus.h"
#include "sim/SimUnit.h"

#include <QSet>
#include <QStringList>
#include <memory>

namespace kvsim {

struct SimCommandsModel {
    QSet<QByteArray> refuse;           // words answered word + "?" whatever they carry
    QByteArray networkPattern = "auto";
    QByteArray sitePattern = "auto";
    QByteArray dwell = "CONTINUOUS";
    int viewBytes = 2048;              // what "view" sends before it waits for ESC
    int captures = 0;                  // "capt" commands taken
    std::shared_ptr<SimStatus> status; // the clock and results the words change
};

// Installs the words on unit `index` of the chain; the clock and the results
// are the status's, the password and records the unit's profile.
void installUnitCommands(SimChain& chain, int index, std::shared_ptr<SimStatus> status);
// The model of a unit with the words installed (nullptr otherwise). Use it
// under the host's lock (SimHost::withChain).
SimCommandsModel* unitCommands(SimUnit& unit);

} // namespace kvsim
