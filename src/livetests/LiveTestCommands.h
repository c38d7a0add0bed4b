#pragma once
// The unit commands of the live tests: the signalling capture (18), the frame
// listing of the PRI and single-channel windows (19) and the expanded view of
// one frame (20), the bit-error-rate resets and patterns (23 to 26), and the
// channel scan's skip (28) and dwell time (29).

#include <QByteArray>
#include <QString>

namespace kv {

class UnitCommandTasks;

namespace LiveCommandText {
inline const QString FrameOutOfRange = "No frame is selected.";
inline const QString PatternRefused = "The unit did not accept the pattern.";
inline const QString ResetRefused = "The unit did not accept the reset.";
}

// The word of a bit-error-rate pattern index ("t1-daly" for any index past 14).
QByteArray BerPatternWord(int index);
// The word of a dwell-time index ("60 SECONDS" for any index past 2).
QByteArray DwellTimeWord(int index);

void AddLiveTestCommands(UnitCommandTasks& tasks);

} // namespace kv
