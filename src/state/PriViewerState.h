#pragma once
// The capture viewer's share of the program-wide variables: which capture
// file's companion audio recording is in use, read by the tone decoder.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

namespace kv::pri {

class PriFrameSet;
class FilterFrames;

// The site and first-frame lines of a report heading, from the first listed
// frame: the site line without blanks at either end and without line
// breaks, and characters 12-19 and 21-28 of the expanded text's second line
// joined by " At " (each piece shorter or empty when the line ends sooner).
struct ReportHeading {
    QByteArray siteName;
    QByteArray firstFrameTime;
};

// The hand-over of the viewer's frames to a content filter: one shared,
// immutable frame set (never copied), the number of rows, what a filter
// reads of each frame (read by the viewer while it shows that it is busy,
// and taken by the filter as it loads), the heading, and the files a
// filter's Save as Text must never overwrite.
struct FilterHandOver {
    std::shared_ptr<const PriFrameSet> frames;
    qsizetype frameCount = 0;
    std::shared_ptr<FilterFrames> keys;
    ReportHeading heading;
    QStringList protectedPaths; // every capture file of the run and its companion ".AU"
};

} // namespace kv::pri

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
