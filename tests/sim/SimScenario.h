#pragma once
// Default contents of simulated units: what a freshly installed chain answers.

#include "sim/SimUnit.h"

namespace kvsim {

// Gives every unit of the chain its default replies.
void installDefaultUnits(SimChain& chain);

} // namespace kvsim
