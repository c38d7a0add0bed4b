#pragma once
// The capture viewer's share of the program-wide variables: which capture
// file's companion audio recording is in use, read by the tone decoder.

#include "priviewer/PriTextReport.h"

#include <QString>

namespace kv {

struct PriViewerState {
    // Path of the companion audio file ("KVA_nnnn.AU") of the capture file
    // whose frame the viewer shows; the tone decoder opens this path.
    QString AudioFileName;
    // File name (without directory) of the capture file for which the
    // companion audio was last looked up.
    QString AudioSourceName;
    // What the viewer hands to a content filter (and its own Save as Text
    // heading): the listed frames by pointer, their number, the heading
    // (FilterSiteName, FilterFirstFrameTime), and the files a report must
    // never overwrite.
    pri::FilterHandOver handOver;
};

} // namespace kv
