/*
 * Turns a frame set into the text report, either at once through WritePriTextReport or piece by
 * piece through PriTextReportPieces. Its next() walks the Heading, Lines, Blocks and End steps
 * while permille() reports progress. Each batch of frames is split into ranges that are built in
 * parallel and joined in index order. Frame texts are reshaped by ReportFrameBlock and turned into
 * UTF-8 by ReportUtf8 as each piece is made. ProtectedReportPaths gathers the capture and
 * companion audio paths that a report may not overwrite.
 */
#include "pricapture/PriTextReport.h"

#include "pricapture/PriCaptureFile.h"
#include "pricapture/ParallelRanges.h"

#include <QIODevice>

#include <algorithm>
#include <cerrno>

namespace kv::pri {

namespace {

const QByteArray kCrLf = "\r\n";

QByteArray removeAll(QByteArray text, QByteArrayView what)
{
    return text.replace(what.toByteArray(), QByteArray());
}

// One left-to-right pass replacing non-overlapping matches.
QByteArray replaceOnce(QByteArrayView text, QByteArrayView from, QByteArrayView to)
{
    QByteArray out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (true) {
        const qsizetype hit = text.indexOf(from, i);
        if (hit < 0)
            break;
        out.append(text.sliced(i, hit - i));
        out.append(to);
        // Scanning resumes after the match, so bytes just written are never matched again: four CR
        // LF pairs with `from` "\r\n\r\n" become two, not one.
        i = hit + from.size();
    }
    out.append(text.sliced(i));
    return out;
}

QByteArray piece(QByteArrayView line, qsizetype from, qsizetype length)
{
    if (from >= line.size())
        return {};
    return line.sliced(from, std::min(length, line.size() - from)).toByteArray();
}

} // namespace

ReportHeading SetReportHeading(QByteArrayView firstExpandedText, QByteArrayView firstSiteLine)
{
    ReportHeading h;
    // Line 2 of the expanded text: between the first and second CR LF.
    QByteArrayView line2;
    const qsizetype first = firstExpandedText.indexOf(QByteArrayView("\r\n"));
    if (first >= 0) {
        const qsizetype start = first + 2;
        const qsizetype end = firstExpandedText.indexOf(QByteArrayView("\r\n"), start);
        line2 = firstExpandedText.sliced(start, (end < 0 ? firstExpandedText.size() : end) - start);
    }
    h.firstFrameTime = piece(line2, 11, 8) + " At " + piece(line2, 20, 8);

    qsizetype b = 0, e = firstSiteLine.size();
    while (b < e && firstSiteLine[b] == ' ')
        ++b;
    while (e > b && firstSiteLine[e - 1] == ' ')
        --e;
    QByteArray site = firstSiteLine.sliced(b, e - b).toByteArray();
    // Only spaces are trimmed above. Every CR and LF left inside is then dropped, so a site split
    // over lines is joined with nothing between the parts.
    site = removeAll(site, "\r\n");
    site = removeAll(site, "\r");
    h.siteName = removeAll(site, "\n");
    return h;
}

QByteArray ReportFrameBlock(QByteArrayView expandedText)
{
    qsizetype n = expandedText.size();
    while (n > 0 && expandedText[n - 1] == ' ')
        --n;
    // Removes one CR LF per match: "A\r\n\r\nB" becomes "A\r\nB" and "A\r\n\r\n\r\nB" becomes
    // "A\r\n\r\nB".
    QByteArray t = replaceOnce(expandedText.first(n), "\r\n\r\n", "\r\n");
    if (!t.endsWith(kCrLf))
        t += kCrLf;
    // The CR LF before the dashes leaves an empty line between the text and the rule.
    t += kCrLf + QByteArray(32, '-') + kCrLf;
    // A text that already ended in an empty line would now have two before the dashes; this brings
    // it back to one.
    t = replaceOnce(t, "\r\n\r\n\r\n", "\r\n\r\n");
    // This CR LF gives the empty line after the dashes that separates one block from the next.
    return t + kCrLf;
}

QByteArray ReportUtf8(QByteArrayView text)
{
    QString s = DecodeAnsiText(text);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        // The LF of a CR LF pair is skipped, so the pair survives while a lone CR or LF falls to
        // the test below.
        if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
            ++i;
            continue;
        }
        // C0 controls and 0x7F to 0x9F become "?": "A\tB\r\nC\n" gives "A?B\r\nC?".
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            s[i] = u'?';
    }
    return s.toUtf8();
}

PriTextReportPieces::PriTextReportPieces(const ReportHeading& heading, const QString& condition,
                                         std::shared_ptr<const PriFrameSet> frames, std::vector<std::int32_t> indexes)
    : frames_(std::move(frames)), indexes_(std::move(indexes))
{
    // frames_ is dereferenced here, so a set must be given. Indexes outside it are dropped;
    // duplicates are kept and written once per listing.
    std::erase_if(indexes_, [this](std::int32_t i) { return i < 0 || i >= frames_->size(); });
    count_ = qsizetype(indexes_.size());
    head_ = kCrLf;
    head_ += "             Dravenholt, Inc. Kelvara II - Captured PRI ISDN Data" + kCrLf;
    QByteArray site = heading.siteName;
    while (site.endsWith(' '))
        site.chop(1);
    // Trailing spaces are chopped above, then exactly one space is written before the line end.
    head_ += "                        Site:  " + ReportUtf8(site) + " " + kCrLf;
    head_ += "                        First Frame: " + ReportUtf8(heading.firstFrameTime) + kCrLf;
    head_ += " " + kCrLf;
    if (!condition.isEmpty())
        head_ += "             Filter Condition: " + condition.toUtf8() + kCrLf + " " + kCrLf;
    head_ += "------------------------------ PRI ISDN Condensed --------------------------" + kCrLf;
    head_ += kCrLf;
}

PriTextReportPieces::PriTextReportPieces(const ReportHeading& heading, const QString& condition,
                                         std::shared_ptr<const PriFrameSet> frames, qsizetype count)
    : PriTextReportPieces(heading, condition, frames, [&] {
          // The count is clamped to 0..size, so 5000 on a 3000-frame set lists frames 0 to 2999,
          // and a null set lists none.
          std::vector<std::int32_t> all(std::size_t(std::clamp<qsizetype>(count, 0, frames ? frames->size() : 0)));
          for (std::size_t i = 0; i < all.size(); ++i)
              all[i] = std::int32_t(i);
          return all;
      }())
{
}

int PriTextReportPieces::permille() const
{
    // Only the Blocks step counts. The heading and condensed lines report 0, a stopped report
    // stays at 0, and 2048 of 5000 blocks gives 409.
    if (step_ == Step::End)
        return 1000;
    if (step_ != Step::Blocks || count_ == 0)
        return 0;
    return int(1000 * done_ / count_);
}

bool PriTextReportPieces::next(QByteArray& piece, const std::atomic<bool>* stop)
{
    switch (step_) {
    case Step::Heading:
        piece = head_;
        step_ = Step::Lines;
        // done_ counts frames within the current step and is reset at each step change.
        done_ = 0;
        return true;
    case Step::Lines:
        if (done_ < count_)
            return batch([this](qsizetype i) { return ReportUtf8(frames_->texts.condensedLine(i)) + kCrLf; }, piece,
                         stop);
        // Also reached with no frames, so an empty report still holds both rules; the leading CR
        // LF leaves an empty line after the condensed lines.
        piece = kCrLf + "------------------------------- PRI ISDN Expanded  -------------------------" + kCrLf + kCrLf;
        step_ = Step::Blocks;
        done_ = 0;
        return true;
    case Step::Blocks:
        if (done_ < count_)
            return batch([this](qsizetype i) { return ReportUtf8(ReportFrameBlock(frames_->texts.expandedText(i))); },
                         piece, stop);
        // This call makes no piece and leaves `piece` as it was; End and Stopped return false from
        // here on.
        step_ = Step::End;
        return false;
    case Step::End:
    case Step::Stopped:
        break;
    }
    return false;
}

bool PriTextReportPieces::batch(const std::function<QByteArray(qsizetype)>& text, QByteArray& piece,
                                const std::atomic<bool>* stop)
{
    // The texts of a batch are made on several threads, each range into one
    // buffer, and joined in order: the bytes are those of one pass.
    const qsizetype first = done_;
    // Batches are at most BatchFrames long: 5000 frames give 2048, 2048 and 904.
    const qsizetype n = std::min(BatchFrames, count_ - first);
    const int ranges = RangeCount(n, 256);
    std::vector<QByteArray> parts(static_cast<std::size_t>(ranges));
    // Each range writes only its own buffer in `parts`, so the ranges share no output.
    ForEachRange(n, ranges, [&](int range, qsizetype begin, qsizetype end) {
        QByteArray& out = parts[std::size_t(range)];
        for (qsizetype k = begin; k < end; ++k) {
            // A relaxed look per frame only cuts the work short; the decision is taken below,
            // after all ranges have returned.
            if (stop && stop->load(std::memory_order_relaxed))
                return;
            out += text(indexes_[std::size_t(first + k)]);
        }
    });
    // Once stop is seen here, the whole batch is discarded, even if every range finished, and
    // done_ is not advanced.
    if (stop && stop->load()) {
        step_ = Step::Stopped;
        piece.clear();
        return false;
    }
    done_ += n;
    // A single range is moved out without copying.
    if (parts.size() == 1) {
        piece = std::move(parts.front());
        return true;
    }
    qsizetype size = 0;
    for (const QByteArray& part : parts)
        size += part.size();
    piece.clear();
    // Reserving the summed size makes the join a single allocation.
    piece.reserve(size);
    for (const QByteArray& part : parts)
        piece += part;
    return true;
}

namespace {

int writeAll(QIODevice& out, PriTextReportPieces& pieces)
{
    QByteArray piece;
    // No stop is passed, so the loop runs until the report is whole or a write fails.
    while (pieces.next(piece)) {
        // errno is cleared first, so that a short write that set no errno is reported as EIO.
        errno = 0;
        if (out.write(piece) != piece.size())
            return errno != 0 ? errno : EIO;
    }
    return 0;
}

// The frame set without taking a share of it: the caller holds it.
std::shared_ptr<const PriFrameSet> borrowed(const PriFrameSet& frames)
{
    // The aliasing constructor with an empty owner gives a pointer that owns nothing. The pieces
    // live only inside the calling function, while the caller holds the set.
    return std::shared_ptr<const PriFrameSet>(std::shared_ptr<const PriFrameSet>(), &frames);
}

} // namespace

int WritePriTextReport(QIODevice& out, const ReportHeading& heading, const QString& condition,
                       const PriFrameSet& frames, qsizetype count)
{
    PriTextReportPieces pieces(heading, condition, borrowed(frames), count);
    return writeAll(out, pieces);
}

int WritePriTextReport(QIODevice& out, const ReportHeading& heading, const QString& condition,
                       const PriFrameSet& frames, const std::vector<std::int32_t>& indexes)
{
    PriTextReportPieces pieces(heading, condition, borrowed(frames), indexes);
    return writeAll(out, pieces);
}

QStringList ProtectedReportPaths(const PriFrameSet& frames, const QStringList& capturePaths)
{
    QStringList paths = capturePaths;
    for (const CaptureFileFrames& f : frames.files)
        if (!paths.contains(f.path))
            paths << f.path;
    // The loop runs over a copy because audio paths are appended to `paths` inside it. Paths are
    // compared only as written, so a duplicate spelled differently stays.
    const QStringList captures = paths;
    for (const QString& p : captures)
        if (const std::optional<QString> au = CompanionAudioPath(p))
            paths << *au;
    return paths;
}

} // namespace kv::pri
