#pragma once
// The start of a new session with a unit: new connection settings, a dialled
// line, a relay-server connect. The remote login is required again with its
// full count of attempts, no rights or passwords of the last unit are kept,
// and the old-firmware warning may be shown once more.

namespace kv {

struct ProgramState;

// dialUp: the session runs over a dialled modem line (a remote session on a
// serial port).
void StartNewSession(ProgramState& state, bool dialUp = false);
// A new connection the user made (new settings, a direct Connect): a new
// session, and no login of the last one counts.
void StartNewConnection(ProgramState& state);

} // namespace kv
