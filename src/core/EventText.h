#pragma once
// The texts of the unit's event codes. Each code belongs to one column of the
// event lists, network or site: codes 27 to 40, 52 to 59, 62 and 72 to 75 are
// network events, every other code a site event; codes above 88 read
// "Unidentified Event" in the site column.

#include <QString>

namespace kv {

constexpr int EventCodeCount = 89;   // codes 0..88 have a text of their own

bool IsNetworkEvent(int code);

// The code's text when it belongs to the asked column (side 0 network, any
// other value site), else "": a caller fills both columns of a row with two
// calls and one of them stays empty.
QString EventText(int code, int side);

} // namespace kv
