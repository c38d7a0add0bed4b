#include "pricapture/CaptureLoadingRun.h"

#include "core/SharedHelpers.h"

#include <algorithm>
#include <cstring>

namespace kv::pri {

namespace {
// A slice ends before the 501st record and every 501st after it, and before
// every 1001st block after the first.
constexpr int kRecordsPerSlice = 500;
constexpr int kBlocksPerSlice = 1000;
// Octets of a text listing read in one slice at most (a few milliseconds of
// reading and searching).
constexpr qsizetype kListingOctetsPerSlice = 4 * 1024 * 1024;
// A record's length octet gives its length: at most 255 octets.
constexpr qsizetype kMaxCaptureRecordLength = 255;

QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}
} // namespace

const CaptureFileFrames* PriFrameSet::fileOf(qsizetype frame) const
{
    auto it = std::upper_bound(files.begin(), files.end(), frame,
                               [](qsizetype f, const CaptureFileFrames& file) { return f < file.first; });
    if (it == files.begin())
        return nullptr;
    --it;
    return frame < it->first + it->count ? &*it : nullptr;
}

CaptureSelection SplitOpenFileNames(const QString& openFileNames)
{
    CaptureSelection s;
    if (openFileNames.isEmpty())
        return s;
    const QStringList parts = openFileNames.split(QChar(0));
    if (parts.size() == 1) {
        s.paths << openFileNames;
    } else {
        s.directory = parts.first();
        if (!s.directory.endsWith(u'/'))
            s.directory += u'/';
        for (qsizetype i = 1; i < parts.size(); ++i)
            if (!parts[i].isEmpty())
                s.paths << s.directory + parts[i];
        SortStrings(s.paths, true, true);
    }
    for (const QString& p : s.paths)
        s.names << fileNameOf(p);
    return s;
}

CaptureLoadingRun::CaptureLoadingRun(const QString& openFileNames)
    : selection_(SplitOpenFileNames(openFileNames))
{
}

bool CaptureLoadingRun::step()
{
    switch (phase_) {
    case Phase::NextFile:
        startFile();
        break;
    case Phase::Records:
        decodeRecords();
        break;
    case Phase::Condensed:
        readCondensedLines();
        break;
    case Phase::SkipCondensed:
        if (!listing_->skipCondensedLines(kListingOctetsPerSlice))
            break;
        if (listing_->failed())
            listingFailed();
        else
            phase_ = Phase::Blocks;
        break;
    case Phase::Blocks:
        storeBlocks();
        break;
    case Phase::Done:
        break;
    }
    return outcome_ == RunOutcome::Running;
}

void CaptureLoadingRun::finish()
{
    while (step()) {
    }
}

void CaptureLoadingRun::startFile()
{
    const int n = static_cast<int>(selection_.paths.size());
    // Once Stop was pressed or the list is full, the remaining files are not read.
    while (index_ < n && (stopRequested_ || limitReached_))
        ++index_;
    if (index_ >= n) {
        end(frames_->size() > 0 ? RunOutcome::FramesListed : RunOutcome::NoFrames);
        return;
    }
    const QString& name = selection_.names[index_];
    const QString& path = selection_.paths[index_];
    if (hooks.decodingFile)
        hooks.decodingFile(name);
    // Of a binary file no more is read than the records that can still be
    // listed, and one more to see whether the limit is passed.
    const qsizetype room = kMaxListedFrames - frames_->size();
    file_ = ReadCaptureFile(path, (room + 1) * kMaxCaptureRecordLength + 2, &listing_);
    ++filesRead_;
    if (!file_.readError.isEmpty()) {
        readFailed(name, file_.readError);
        return;
    }
    if (file_.variant == CaptureVariant::Invalid) {
        invalidFileName_ = name;
        end(RunOutcome::InvalidFile);
        return;
    }
    if (index_ == 0 && hooks.firstFileRead)
        hooks.firstFileRead(name, file_.siteLine);

    current_ = CaptureFileFrames{path, name, file_.siteLine, frames_->size(), 0};
    toList_ = done_ = offset_ = 0;
    counter_ = 0;
    resume_ = false;
    if (file_.variant == CaptureVariant::Binary) {
        // Count the records, but no further than one past the room left: the
        // rest of the file is never touched.
        const QByteArrayView data = file_.recordData();
        qsizetype count = 0;
        for (qsizetype r = 0; count <= room && CaptureRecordAt(data, r); r = NextCaptureRecord(data, r))
            ++count;
        toList_ = std::min(count, room);
        limitHit_ = count > room;
        frames_->texts.reserveFrames(frames_->size() + toList_);
        phase_ = Phase::Records;
    } else {
        limitHit_ = false;
        blocksEnded_ = false;
        phase_ = Phase::Condensed;
    }
}

void CaptureLoadingRun::decodeRecords()
{
    const QByteArrayView data = file_.recordData();
    while (done_ < toList_) {
        if (!resume_ && ++counter_ > kRecordsPerSlice) {
            counter_ = 0;
            resume_ = true;
            return;
        }
        resume_ = false;
        frames_->texts.appendRecord(data, offset_);
        offset_ = NextCaptureRecord(data, offset_);
        ++done_;
    }
    endFile();
}

void CaptureLoadingRun::readCondensedLines()
{
    using Step = TextListingReader::Step;
    const qsizetype room = kMaxListedFrames - frames_->size();
    const qint64 sliceEnd = listing_->octetsRead() + kListingOctetsPerSlice;
    QByteArrayView line;
    Step step = Step::Item;
    while (listing_->octetsRead() < sliceEnd) {
        step = listing_->nextCondensedLine(line);
        if (step != Step::Item)
            break;
        if (static_cast<qsizetype>(condensed_.size()) >= room) {
            limitHit_ = true;
            break;
        }
        condensed_.emplace_back(condensedText_.size(), line.size());
        condensedText_.append(line);
    }
    if (step == Step::Item && !limitHit_)
        return; // the next slice goes on reading
    if (step == Step::ReadError) {
        listingFailed();
        return;
    }
    // After the last condensed line, or a line that is not one, there are
    // no blocks to read.
    blocksEnded_ = step == Step::End || step == Step::NotAFrame;
    toList_ = static_cast<qsizetype>(condensed_.size());
    frames_->texts.reserveFrames(frames_->size() + toList_);
    phase_ = limitHit_ ? Phase::SkipCondensed : Phase::Blocks;
}

void CaptureLoadingRun::storeBlocks()
{
    using Step = TextListingReader::Step;
    const qint64 sliceEnd = listing_->octetsRead() + kListingOctetsPerSlice;
    QByteArray block;
    while (done_ < toList_ && !blocksEnded_) {
        if (listing_->octetsRead() >= sliceEnd)
            return; // the next slice goes on from this block
        if (!resume_ && done_ > 0 && ++counter_ > kBlocksPerSlice) {
            counter_ = 0;
            resume_ = true;
            return;
        }
        resume_ = false;
        const Step step = listing_->nextBlock(block);
        if (step == Step::ReadError) {
            listingFailed();
            return;
        }
        if (step != Step::Item) {
            // The listing ends, or holds something that is not a frame: no
            // block after it is read.
            blocksEnded_ = true;
            break;
        }
        const auto [at, length] = condensed_[static_cast<std::size_t>(done_)];
        frames_->texts.append(QByteArrayView(condensedText_).sliced(at, length), block);
        ++done_;
    }
    // Condensed lines without a block of their own have no expanded text.
    for (; done_ < toList_; ++done_) {
        const auto [at, length] = condensed_[static_cast<std::size_t>(done_)];
        frames_->texts.append(QByteArrayView(condensedText_).sliced(at, length), QByteArrayView());
    }
    endFile();
}

void CaptureLoadingRun::listingFailed()
{
    // What was listed of the file stays, with the blocks read so far.
    const QString why = QString::fromLocal8Bit(std::strerror(listing_->error()));
    const QString name = current_.name;
    toList_ = static_cast<qsizetype>(condensed_.size());
    blocksEnded_ = true;
    storeBlocks();
    readFailed(name, why);
}

void CaptureLoadingRun::readFailed(const QString& name, const QString& why)
{
    // The file went away or a read failed: the run ends here and what was
    // listed stays.
    readFailure_ = "The file " + name + " could not be read (" + why + "). The frames listed before it are kept.";
    end(frames_->size() > 0 ? RunOutcome::FramesListed : RunOutcome::NoFrames);
}

void CaptureLoadingRun::endFile()
{
    current_.count = done_;
    if (current_.count > 0) {
        frames_->files.push_back(current_);
        if (hooks.framesListed)
            hooks.framesListed(current_.first, current_.count);
    }
    if (limitHit_) {
        limitReached_ = true;
        limitFileName_ = current_.name;
        limitFramesListed_ = current_.count;
    }
    // The file's texts are in the store now: its octets go.
    listing_.reset();
    condensed_.clear();
    condensed_.shrink_to_fit();
    condensedText_ = QByteArray();
    file_ = PriCaptureFile();
    if (index_ == 0 && hooks.firstFileDone)
        hooks.firstFileDone(current_.path);
    ++index_;
    phase_ = Phase::NextFile;
}

void CaptureLoadingRun::end(RunOutcome outcome)
{
    outcome_ = outcome;
    phase_ = Phase::Done;
    listing_.reset();
    condensed_.clear();
    condensedText_ = QByteArray();
    file_ = PriCaptureFile();
}

QString ListingLimitMessage(const QString& fileName, qsizetype framesListed)
{
    return QStringLiteral("Maximum displayed frames limit is reached.           \r\n"
                          "Please reduce the number of selected files.\r\n"
                          "\r\n"
                          "Last displayed file:       ")
        + fileName + QStringLiteral(" \r\nLast displayed frame:  ") + QString::number(framesListed) + u' ';
}

} // namespace kv::pri
