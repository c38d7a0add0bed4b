#pragma once
// What the connect-time and number filters compute of the frames:
// - the connect time of every call, measured once over the whole capture:
//   each call reference is watched from its CONNECT (with a time of day) to
//   its first RELEASE or RELEASE COMPLETE, so overlapping calls are all
//   measured; the release frame carries the seconds (a day added when the
//   release came after midnight). A release without a time ends the watch
//   unmeasured.
// - the number entry's cleaning and test, the number comparison (decimal
//   values of any length, leading zeros not counting) and the result line's
//   pattern.

#include "pricapture/FilterFrameKeys.h"

#include <QString>
#include <vector>

namespace kv::pri {

// Per frame: the connect time its release ends, in seconds; -1 for none.
std::vector<std::int32_t> MeasureConnectTimes(const FilterFrames& keys);
// sense 0: shorter than the limit; 1: the limit or longer; else nothing.
bool ConnectTimeMatches(int seconds, int limit, int sense);
// "hh:mm:ss".
QString ConnectTimeText(int seconds);
// The result line when a search found nothing.
inline const QString NoConnectTimeText = "    - -";

// The longest number an entry may hold (the settings keep 15 characters).
inline constexpr int kMaxNumberDigits = 15;
// The entry without blanks at either end and without "(", ")", blanks, ":",
// "-", "*" and "#".
QString CleanNumberEntry(const QString& entry);
// A cleaned entry the filters search for: 1 to 15 decimal digits.
bool ValidNumberEntry(const QString& cleaned);
// sense 0: the frame's number (none: empty) equals the entry as values;
// 1: it differs; else nothing.
bool NumberMatches(QByteArrayView frameDigits, QByteArrayView entry, int sense);
// The frame's number in the result line: by its length, 7 "###-###0",
// 10 "###-###-###0", 11 "#-###-###-###0", otherwise the value's digits.
QString NumberResultText(QByteArrayView digits);

} // namespace kv::pri
