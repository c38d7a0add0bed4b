#pragma once
// The capture viewer's share of the program-wide variables: which capture
// file's companion audio recording is in use, read by the tone decoder.

#include <QString>

namespace kv {

struct PriViewerState {
    // Path of the companion audio file ("KVA_nnnn.AU") of the capture file
    // whose frame the viewer shows; the tone decoder opens this path.
    QString AudioFileName;
    // File name (without directory) of the capture file for which the
    // companion audio was last looked up.
    QString AudioSourceName;
};

} // namespace kv
