#pragma once
// The texts of the content filters: the cause names of the cause filter's
// result line, the result lines themselves, and the condition line a saved
// call is headed by.

#include <QString>

namespace kv::pri {

// The cause filter's name of a cause value; empty for a value it lacks.
QString CauseCodeText(int value);
// "16  -  NORMAL CALL CLEARING"; "12  -  " for a value without a name.
QString CauseResultText(int value);
// Whether a frame's first cause value (-1: none) meets the condition:
// sense 0 equal, 1 not equal, any other sense nothing.
bool CauseMatches(int frameCause, int causeCode, int sense);

// The result line while nothing is shown.
inline const QString NoResultText = "- -";

// What a saved call's condition line names, after "Filter Condition: ".
enum class FilterKind { CauseCode, ConnectTime, CallingNumber, CalledNumber, CallRefValue };
// `sense`: the "Not" option ticked, or for the connect time ConnectTimeOpt
// other than 0 (">="). The box text is written without blanks at either end.
QString FilterConditionText(FilterKind kind, const QString& boxText, bool sense);

} // namespace kv::pri
