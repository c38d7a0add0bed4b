#include "pricapture/PriCaptureFile.h"

#include "core/AnsiText.h"
#include "core/PlainFileReads.h"
#include "core/UnitText.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::pri {

namespace {

// The CR of the site line's CR LF stands at character 1 to 255, so the line
// holds at most 254 characters.
constexpr qsizetype kMaxCrIndex = 254;

} // namespace

QByteArrayView PriCaptureFile::recordData() const
{
    if (variant != CaptureVariant::Binary)
        return {};
    return QByteArrayView(bytes).sliced(dataStart);
}

QByteArrayView PriCaptureFile::listingText() const
{
    if (variant != CaptureVariant::Text)
        return {};
    return QByteArrayView(bytes).sliced(dataStart);
}

PriCaptureFile ParseCaptureFile(QByteArray bytes)
{
    PriCaptureFile file;
    // Only the first 256 octets can hold a valid site line's CR LF.
    const QByteArrayView head = QByteArrayView(bytes).first(qMin<qsizetype>(bytes.size(), kMaxCrIndex + 2));
    const qsizetype cr = head.indexOf(QByteArrayView("\r\n"));
    if (cr < 0 || cr > kMaxCrIndex)
        return file;

    const QByteArrayView site = QByteArrayView(bytes).first(cr);
    file.dataStart = cr + 2;
    const QByteArrayView rest = QByteArrayView(bytes).sliced(file.dataStart);
    if (rest.startsWith(QByteArrayView("   1"))) {
        file.variant = CaptureVariant::Text;
        file.siteLine = site.toByteArray();
    } else {
        file.variant = CaptureVariant::Binary;
        file.siteLine = TrimmedBlanks(site).toByteArray();
    }
    file.bytes = std::move(bytes);
    return file;
}

namespace {

// Reads up to `want` octets at the end of `out`; false on a read error.
bool readInto(int fd, QByteArray& out, qsizetype want)
{
    const qsizetype start = out.size();
    out.resize(start + want);
    const qsizetype got = ReadUpTo(fd, out.data() + start, want);
    out.resize(start + std::max<qsizetype>(got, 0));
    return got >= 0;
}

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

PriCaptureFile ReadCaptureFile(const QString& path, qsizetype recordBytes, std::unique_ptr<TextListingReader>* listing)
{
    PriCaptureFile failed;
    struct stat st {};
    const int opened = OpenPlainFile(path, st);
    if (opened < 0) {
        // A name with no file behind it, or a FIFO, device or folder, is
        // simply not a capture file.
        if (errno != ENOENT && errno != EINVAL)
            failed.readError = errorText(errno);
        return failed;
    }
    // Shared with a listing reader that goes on reading after this returns.
    const auto fd = std::shared_ptr<int>(new int(opened), [](int* f) {
        ::close(*f);
        delete f;
    });
    ::posix_fadvise(*fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    QByteArray bytes;
    const qsizetype size = qsizetype(st.st_size);
    if (!readInto(*fd, bytes, std::min<qsizetype>(size, kMaxCrIndex + 2))) {
        failed.readError = errorText(errno);
        return failed;
    }
    PriCaptureFile head = ParseCaptureFile(bytes);
    if (head.variant == CaptureVariant::Invalid)
        return failed;
    if (head.variant == CaptureVariant::Text && listing) {
        *listing = std::make_unique<TextListingReader>(
            [fd](char* out, qsizetype want) { return ReadUpTo(*fd, out, want); }, bytes.sliced(head.dataStart));
        return head;
    }
    qsizetype want = size - bytes.size();
    if (head.variant == CaptureVariant::Binary && recordBytes >= 0)
        want = std::min(want, head.dataStart + recordBytes - bytes.size());
    if (want > 0 && !readInto(*fd, bytes, want)) {
        failed.readError = errorText(errno);
        return failed;
    }
    return ParseCaptureFile(std::move(bytes));
}

namespace {
constexpr QByteArrayView kFrameKey("FRAME:");
constexpr QByteArrayView kLineEnd("\r\n");
constexpr QByteArrayView kLineThenFrame("\r\nFRAME:");
// Octets asked of the source at a time.
constexpr qsizetype kReadPiece = 256 * 1024;
} // namespace

TextListingReader::TextListingReader(Source source, QByteArray start)
    : source_(std::move(source)), buffer_(std::move(start))
{
}

TextListingReader::TextListingReader(QByteArrayView listing)
    : TextListingReader([listing, at = qsizetype(0)](char* out, qsizetype want) mutable {
          const qsizetype n = std::min(want, listing.size() - at);
          if (n > 0)
              std::memcpy(out, listing.data() + at, size_t(n));
          at += n;
          return n;
      })
{
}

bool TextListingReader::fill()
{
    if (end_ || failed_)
        return false;
    // What was given already goes; the octets still to be read move to the
    // front, so the buffer never holds more than a line and a piece.
    if (pos_ > 0) {
        buffer_.remove(0, pos_);
        lineStart_ = std::max<qsizetype>(0, lineStart_ - pos_);
        pos_ = 0;
    }
    const qsizetype before = buffer_.size();
    buffer_.resize(before + kReadPiece);
    const qsizetype got = source_(buffer_.data() + before, kReadPiece);
    buffer_.resize(before + std::max<qsizetype>(got, 0));
    if (got < 0) {
        failed_ = true;
        error_ = errno;
    }
    else if (got == 0)
        end_ = true;
    else
        read_ += got;
    return got > 0;
}

TextListingReader::Line TextListingReader::nextLine(QByteArrayView& line)
{
    qsizetype searched = pos_;
    for (;;) {
        const qsizetype crlf = QByteArrayView(buffer_).indexOf(kLineEnd, searched);
        if (crlf >= 0) {
            if (crlf - pos_ > kMaxLineLength)
                return Line::TooLong;
            lineStart_ = pos_;
            line = QByteArrayView(buffer_).sliced(pos_, crlf - pos_);
            pos_ = crlf + 2;
            return Line::Ok;
        }
        if (buffer_.size() - pos_ > kMaxLineLength + 1)
            return Line::TooLong;
        // A CR at the end may be followed by its LF in the next piece.
        searched = std::max(pos_, buffer_.size() - 1);
        const qsizetype held = pos_;
        if (!fill()) {
            if (failed_)
                return Line::Error;
            if (pos_ >= buffer_.size())
                return Line::End;
            if (buffer_.size() - pos_ > kMaxLineLength)
                return Line::TooLong;
            // The last line, without a line end.
            lineStart_ = pos_;
            line = QByteArrayView(buffer_).sliced(pos_);
            pos_ = buffer_.size();
            return Line::Ok;
        }
        searched -= held - pos_; // the buffer moved by what was dropped
    }
}

TextListingReader::Step TextListingReader::nextCondensedLine(QByteArrayView& line)
{
    switch (nextLine(line)) {
    case Line::Ok:
        if (line.startsWith(kFrameKey)) {
            pos_ = lineStart_; // left for nextBlock
            return Step::SectionEnd;
        }
        return Step::Item;
    case Line::End:
        return Step::End;
    case Line::TooLong:
        return Step::NotAFrame;
    case Line::Error:
        break;
    }
    return Step::ReadError;
}

bool TextListingReader::atFrameLine()
{
    while (buffer_.size() - pos_ < kFrameKey.size() && fill()) {
    }
    return QByteArrayView(buffer_).sliced(pos_).startsWith(kFrameKey);
}

bool TextListingReader::skipCondensedLines(qsizetype budget)
{
    // The reader stands at the start of a line: that one may be the first
    // "FRAME:" line. Past it, a "FRAME:" line starts right after a CR LF: look
    // for both together, a piece at a time, keeping what a match needs to be
    // seen whole.
    if (!skipping_) {
        if (atFrameLine() || failed_)
            return true;
        skipping_ = true;
    }
    const qint64 until = read_ + budget;
    for (;;) {
        const qsizetype hit = QByteArrayView(buffer_).indexOf(kLineThenFrame, pos_);
        if (hit >= 0) {
            pos_ = hit + 2;
            skipping_ = false;
            return true;
        }
        pos_ = std::max(pos_, buffer_.size() - (kLineThenFrame.size() - 1));
        if (read_ >= until)
            return false;
        if (!fill()) {
            pos_ = buffer_.size();
            skipping_ = false;
            return true;
        }
    }
}

TextListingReader::Step TextListingReader::nextBlock(QByteArray& block)
{
    block.clear();
    QByteArrayView line;
    for (;;) {
        switch (nextLine(line)) {
        case Line::Ok:
            if (!block.isEmpty() && line.startsWith(kFrameKey)) {
                pos_ = lineStart_; // the next block's first line
                return Step::Item;
            }
            if (block.size() + line.size() + 2 > kMaxBlockLength) {
                block.clear();
                return Step::NotAFrame;
            }
            block.append(line).append(kLineEnd);
            break;
        case Line::End:
            return block.isEmpty() ? Step::End : Step::Item;
        case Line::TooLong:
            block.clear();
            return Step::NotAFrame;
        case Line::Error:
            block.clear();
            return Step::ReadError;
        }
    }
}

TextListing SplitTextListing(QByteArrayView listing)
{
    TextListing out;
    TextListingReader reader(listing);
    QByteArrayView line;
    TextListingReader::Step step;
    while ((step = reader.nextCondensedLine(line)) == TextListingReader::Step::Item)
        out.condensedLines.append(line.toByteArray());
    if (step != TextListingReader::Step::SectionEnd)
        return out;
    QByteArray block;
    while (reader.nextBlock(block) == TextListingReader::Step::Item)
        out.expandedTexts.append(block);
    return out;
}

std::optional<QString> CompanionAudioPath(const QString& capturePath)
{
    const qsizetype n = capturePath.size();
    if (n < 12 || !capturePath.endsWith(QLatin1String(".DAT"), Qt::CaseSensitive))
        return std::nullopt;
    if (QStringView(capturePath).sliced(n - 12, 4) != QLatin1String("KVA_"))
        return std::nullopt;
    return capturePath.left(n - 4) + QLatin1String(".AU");
}

qsizetype CountCaptureRecords(QByteArrayView data)
{
    qsizetype count = 0;
    for (qsizetype r = 0; CaptureRecordAt(data, r); r = NextCaptureRecord(data, r))
        ++count;
    return count;
}

QString DecodeAnsiText(QByteArrayView text) { return DecodeWindows1252(text); }

} // namespace kv::pri
