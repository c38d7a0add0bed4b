#pragma once
// The loading run of the capture viewer: reads the selected capture files in
// order, decodes every binary record into the frame store (a text-variant
// file gives its ready texts), and keeps for each file the range of frames
// it gave, its full path, name and site line.
//
// The run is a state machine advanced one slice at a time by step(): the
// program drives it from a zero-time timer, so the user interface runs
// between any two slices; tests call step() themselves. A slice ends before
// each file, before the 501st record of a binary file and every 501st record
// after it, and before every 1001st block after the first of a text listing;
// a text listing's slice also ends once a few megabytes of it were read.
// Stop is tested before each file only: the file being decoded is finished.
//
// The list holds at most kMaxListedFrames frames. Decoding stops at the last
// frame that can be listed (the records after it are never read). A binary
// file's records that can be listed are read into memory at its start (so a
// file changed or removed meanwhile cannot disturb them); a text listing is
// read a piece at a time from the open file, holding only the lines and
// blocks it lists, and ends at a line or block too long to be a frame. A
// file whose frames would pass the limit sets the limit flag with its name
// and the number of its frames listed.

#include "pricapture/PriCaptureFile.h"
#include "pricapture/PriFrameTexts.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace kv::pri {

// The list holds at most this many frames of all files together (rows 0 to
// 32765: list positions are 16-bit signed numbers and 32767 is not used).
inline constexpr qsizetype kMaxListedFrames = 32766;

// The warning shown once when the listing limit was reached: five lines
// joined by CR LF.
QString ListingLimitMessage(const QString& fileName, qsizetype framesListed);

// The frames of one capture file within the frame store.
struct CaptureFileFrames {
    QString path;        // full path
    QString name;        // file name without directory
    QByteArray siteLine; // as the file reader gives it
    qsizetype first = 0; // first frame (list row)
    qsizetype count = 0; // frames listed from this file
};

// Every listed frame: its two texts in the store, and the file it came from.
// Grows while a run fills it; fixed once the run has ended.
class PriFrameSet {
public:
    PriFrameTexts texts;
    std::vector<CaptureFileFrames> files; // files with at least one frame, in list order

    qsizetype size() const { return texts.size(); }
    // The file of a frame; nullptr outside the set.
    const CaptureFileFrames* fileOf(qsizetype frame) const;
};

// The selection of File > Open: one full path, or a directory followed by
// file names, separated by NUL characters.
struct CaptureSelection {
    QString directory; // several files: their directory with a "/" at the end; one file: empty
    QStringList paths; // in reading order: ascending, letter case ignored
    QStringList names; // the file name of each path
};
CaptureSelection SplitOpenFileNames(const QString& openFileNames);

enum class RunOutcome {
    Running,
    FramesListed,
    NoFrames,    // every file was read; none gave a frame
    InvalidFile, // a file failed the site-line rule or could not be read
};

class CaptureLoadingRun {
public:
    explicit CaptureLoadingRun(const QString& openFileNames);

    // Hooks the window fills; each may be left unset.
    struct Hooks {
        // A file is about to be read (after the stop and limit tests).
        std::function<void(const QString& name)> decodingFile;
        // The first file was read and is valid: its name and site line.
        std::function<void(const QString& name, const QByteArray& siteLine)> firstFileRead;
        // Frames first..first+count-1 are listed.
        std::function<void(qsizetype first, qsizetype count)> framesListed;
        // The first file is done (with or without frames): its full path,
        // for its companion audio.
        std::function<void(const QString& path)> firstFileDone;
    } hooks;

    // Runs the next slice. False once the run has ended (and ever after).
    bool step();
    // Runs the remaining slices at once.
    void finish();

    void requestStop() { stopRequested_ = true; }
    bool stopRequested() const { return stopRequested_; }

    RunOutcome outcome() const { return outcome_; }
    bool running() const { return outcome_ == RunOutcome::Running; }
    const CaptureSelection& selection() const { return selection_; }
    std::shared_ptr<PriFrameSet> frames() const { return frames_; }

    bool limitReached() const { return limitReached_; }
    const QString& limitFileName() const { return limitFileName_; }
    qsizetype limitFramesListed() const { return limitFramesListed_; }
    const QString& invalidFileName() const { return invalidFileName_; }
    // Set when a file could not be read (a read failed, its drive went
    // away): the run ended there, keeping the frames listed before it.
    const QString& readFailureMessage() const { return readFailure_; }
    // Files opened so far.
    int filesRead() const { return filesRead_; }

private:
    enum class Phase { NextFile, Records, Condensed, SkipCondensed, Blocks, Done };
    void startFile();
    void decodeRecords();
    void readCondensedLines();
    void storeBlocks();
    void endFile();
    void listingFailed();
    void readFailed(const QString& name, const QString& why);
    void end(RunOutcome outcome);

    CaptureSelection selection_;
    std::shared_ptr<PriFrameSet> frames_ = std::make_shared<PriFrameSet>();
    RunOutcome outcome_ = RunOutcome::Running;
    Phase phase_ = Phase::NextFile;
    bool stopRequested_ = false;
    bool limitReached_ = false;
    QString limitFileName_;
    qsizetype limitFramesListed_ = 0;
    QString invalidFileName_;
    QString readFailure_;
    int filesRead_ = 0;

    // The file being read.
    int index_ = 0;
    PriCaptureFile file_;
    CaptureFileFrames current_;
    qsizetype toList_ = 0;     // frames of this file that will be listed
    qsizetype done_ = 0;       // frames of this file stored so far
    qsizetype offset_ = 0;     // next record (binary)
    int counter_ = 0;          // records or blocks since the last slice
    bool resume_ = false;      // the slice ended just before the next record or block
    bool limitHit_ = false;    // this file has frames past the limit
    std::unique_ptr<TextListingReader> listing_;
    QByteArray condensedText_;                           // condensed lines of a text listing, end to end
    std::vector<std::pair<qsizetype, qsizetype>> condensed_; // each line's place in condensedText_
    bool blocksEnded_ = false;                           // no more blocks can be read
};

} // namespace kv::pri
