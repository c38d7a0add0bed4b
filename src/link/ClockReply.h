#pragma once
// The reader of the unit's clock replies, which the clock read of the
// unit-command tasks and the setup windows share, and the reply helpers of
// every setup reader. A reader returns 0 when the reply was taken, -1 when the
// unit refused the command (the reply ends in "?"; nothing is stored) and -2
// when the reply is not what the word expects.

#include "state/UnitParameterSet.h"

#include <QByteArray>

namespace kv {

namespace SetupReply {
constexpr int Taken = 0;
constexpr int Refused = -1;
constexpr int Unexpected = -2;
}

// "date" ("MM/DD/YY") and "time" ("HH:MM:SS").
int ParseClockReply(UnitParameterSet& set, const QByteArray& word, const QByteArray& received);

// The text before the first CR LF, blanks removed at both ends.
QByteArray FirstReplyLine(const QByteArray& received);
// True when the unit refused: the first line or the reply ends in "?".
bool IsRefusedReply(const QByteArray& received);

} // namespace kv
