#pragma once
// The PRI text report: the plain-text file that Save as Text writes in the
// capture viewer and in the content filters. A short heading (site, first
// frame, and in a filter's report its condition), every frame's condensed
// line under the "PRI ISDN Condensed" rule, then every frame's expanded text
// under the "PRI ISDN Expanded" rule, each closed by a line of 32 dashes.
// Every line, the last included, ends in CR LF.
//
// The frame texts are Windows-1252 bytes; the report is UTF-8, converted once
// as it is written, with any control character other than the CR LF line
// ends written as "?".

#include "pricapture/CaptureLoadingRun.h"
#include "state/PriViewerState.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace kv::pri {

// A report heading (state/PriViewerState.h) from the first listed frame.
ReportHeading SetReportHeading(QByteArrayView firstExpandedText, QByteArrayView firstSiteLine);

// A frame's block: its expanded text without trailing blanks, empty lines
// collapsed, then an empty line, the dashes and a final empty line (the
// CR LF written after the block included).
QByteArray ReportFrameBlock(QByteArrayView expandedText);

// Windows-1252 text as UTF-8 for the report: CR LF pairs stay, every other
// control character becomes "?".
QByteArray ReportUtf8(QByteArrayView text);

// A report made piece by piece, so that it can be written a piece at a time
// (on another thread, with progress and a stop between pieces): the heading,
// the condensed lines in batches, the expanded rule, the frame blocks in
// batches. The pieces joined are the report of one pass. The frame set is
// shared, so the pieces may be made after its window has gone.
class PriTextReportPieces {
public:
    // Frames are made into texts BatchFrames at a time.
    static constexpr qsizetype BatchFrames = 2048;

    // The frames whose indexes are listed, in list order (indexes outside
    // the set are left out); an empty condition gives the viewer's report.
    PriTextReportPieces(const ReportHeading& heading, const QString& condition,
                        std::shared_ptr<const PriFrameSet> frames, std::vector<std::int32_t> indexes);
    // Frames 0..count-1.
    PriTextReportPieces(const ReportHeading& heading, const QString& condition,
                        std::shared_ptr<const PriFrameSet> frames, qsizetype count);

    // Puts the next piece into `piece`; false once the report is whole. A
    // batch looks at `stop` before each frame: once it is true the piece ends
    // there, next() returns false and the report is over, unfinished.
    bool next(QByteArray& piece, const std::atomic<bool>* stop = nullptr);
    // How far the report has come, 0 to 1000, by the frame blocks made.
    int permille() const;
    qsizetype frameCount() const { return count_; }

private:
    enum class Step { Heading, Lines, Blocks, End, Stopped };
    bool batch(const std::function<QByteArray(qsizetype)>& text, QByteArray& piece, const std::atomic<bool>* stop);

    std::shared_ptr<const PriFrameSet> frames_;
    std::vector<std::int32_t> indexes_;
    qsizetype count_ = 0;
    QByteArray head_;
    Step step_ = Step::Heading;
    qsizetype done_ = 0;
};

// Writes a whole report of frames 0..count-1 of the set. An empty condition
// gives the viewer's report. Returns 0, or the errno of the first write that
// failed (writing stops there: the caller discards the file).
int WritePriTextReport(QIODevice& out, const ReportHeading& heading, const QString& condition,
                       const PriFrameSet& frames, qsizetype count);
// The same report of the frames whose indexes are listed, in list order (a
// content filter's call).
int WritePriTextReport(QIODevice& out, const ReportHeading& heading, const QString& condition,
                       const PriFrameSet& frames, const std::vector<std::int32_t>& indexes);

// The paths a report may not be written over: each capture file and the
// companion audio file its name calls for.
QStringList ProtectedReportPaths(const PriFrameSet& frames, const QStringList& capturePaths);

} // namespace kv::pri
