#pragma once
// The readers of the unit's setup replies. Each takes the command word and the
// text received for it (the reply and the prompt CR LF ">"), stores what it
// reads into the parameter set and returns 0 when the reply was taken, -1 when
// the unit refused the command (the reply ends in "?"; nothing is stored) and
// -2 when the reply is not what the word expects.

#include "link/ClockReply.h"
#include "link/FeatureReply.h"
#include "state/UnitParameterSet.h"

#include <QByteArray>

namespace kv {

// "iste": the site side and the external-alarm fields of the miscellaneous events.
int ParseSiteEventsReply(UnitParameterSet& set, const QByteArray& word, const QByteArray& received);
// "intw": the network side.
int ParseNetworkEventsReply(UnitParameterSet& set, const QByteArray& word, const QByteArray& received);
// "imsc": the miscellaneous events.
int ParseMiscEventsReply(UnitParameterSet& set, const QByteArray& word, const QByteArray& received);
// "ca1n", "ca2n" (44 characters kept), "ca1i", "ca2i" (24 characters kept).
int ParseCallReply(UnitParameterSet& set, const QByteArray& word, const QByteArray& received);
// GPRS, Ethernet and WiFi words. The command line is the list entry as sent
// (its CR may be present); its word must be four characters with nothing after it.
int ParseInterfaceReply(UnitParameterSet& set, const QByteArray& commandLine, const QByteArray& received);
// ParseClockReply ("date", "time"), FirstReplyLine and IsRefusedReply come
// with the clock reader the unit-command tasks use (link/ClockReply.h).

// ReplyWithoutPrompt (the received text without its prompt) comes with the
// feature reader.

} // namespace kv
