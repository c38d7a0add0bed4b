#pragma once
// Default contents of simulated units: what a freshly installed chain answers.

#include "sim/SimUnit.h"

namespace kvsim {

// Gives every unit of the chain its default replies.
void installDefaultUnits(SimChain& chain);

// The password of the demo chain's remote-password records. It belongs to
// these simulated units alone (the program has no built-in password).
inline const QByteArray DemoPassword = "demo";

// The chain to try the program on: current units with both remote-password
// records (all rights) for this password, scrambled with the tests' key
// (which the program must be given as its settings). Each unit has an
// interface option the program knows (Ethernet, WiFi, GPRS in turn), a full
// day and week of history, event records and files on its drive that date
// from before its clock, and a drive whose files show every viewer at work.
void installDemoUnits(SimChain& chain, const QByteArray& remotePassword = DemoPassword);

} // namespace kvsim
