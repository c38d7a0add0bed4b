#pragma once
// Default contents of simulated units: what a freshly installed chain answers.

#include "sim/SimUnit.h"

namespace kvsim {

// Gives every unit of the chain its default replies.
void installDefaultUnits(SimChain& chain);

// The chain to try the program on: the default units, each a current unit with
// both remote-password records (all rights) for this password, scrambled with
// the tests' key (which the program must be given as its settings).
void installDemoUnits(SimChain& chain, const QByteArray& remotePassword);
// A password for the demo's records, new each run.
QByteArray newDemoPassword();

} // namespace kvsim
