#pragma once

namespace kv {

class ProgramHost;
struct PrintChoosers;

// The print sequence, registered as WindowName::PrintFrm: the print dialog, then on OK
// the print job's window. File > Print, the PRI capture window's Print and the
// single-channel capture window's Print open it.
void installPrinting(ProgramHost& app);
// The same with the platform's choosers replaced (tests).
void installPrinting(ProgramHost& app, const PrintChoosers& choosers);

} // namespace kv
