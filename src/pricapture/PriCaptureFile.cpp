#include "pricapture/PriCaptureFile.h"

#include "core/AnsiText.h"
#include "core/PlainFileReads.h"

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

QByteArray trimBlanks(QByteArrayView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == ' ')
        ++b;
    while (e > b && text[e - 1] == ' ')
        --e;
    return text.sliced(b, e - b).toByteArray();
}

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
        file.siteLine = trimBlanks(site);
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

PriCaptureFile ReadCaptureFile(const QString& path, qsizetype recordBytes)
{
    PriCaptureFile failed;
    struct stat st {};
    const int fd = OpenPlainFile(path, st);
    if (fd < 0) {
        // A name with no file behind it, or a FIFO, device or folder, is
        // simply not a capture file.
        if (errno != ENOENT && errno != EINVAL)
            failed.readError = errorText(errno);
        return failed;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    QByteArray bytes;
    const qsizetype size = qsizetype(st.st_size);
    if (!readInto(fd, bytes, std::min<qsizetype>(size, kMaxCrIndex + 2))) {
        failed.readError = errorText(errno);
        return failed;
    }
    PriCaptureFile head = ParseCaptureFile(bytes);
    if (head.variant == CaptureVariant::Invalid)
        return failed;
    qsizetype want = size - bytes.size();
    if (head.variant == CaptureVariant::Binary && recordBytes >= 0)
        want = std::min(want, head.dataStart + recordBytes - bytes.size());
    if (want > 0 && !readInto(fd, bytes, want)) {
        failed.readError = errorText(errno);
        return failed;
    }
    return ParseCaptureFile(std::move(bytes));
}

namespace {
constexpr QByteArrayView kFrameKey("FRAME:");
constexpr QByteArrayView kLineThenFrame("\r\nFRAME:");
} // namespace

bool TextListingCursor::atFrameLine() const
{
    const bool lineStart = pos_ == 0 || (pos_ >= 2 && text_[pos_ - 2] == '\r' && text_[pos_ - 1] == '\n');
    return lineStart && text_.sliced(pos_).startsWith(kFrameKey);
}

bool TextListingCursor::nextCondensedLine(QByteArrayView& line)
{
    if (pos_ >= text_.size() || atFrameLine())
        return false;
    const qsizetype crlf = text_.indexOf(QByteArrayView("\r\n"), pos_);
    const qsizetype end = crlf < 0 ? text_.size() : crlf;
    line = text_.sliced(pos_, end - pos_);
    pos_ = crlf < 0 ? text_.size() : crlf + 2;
    return true;
}

bool TextListingCursor::skipCondensedLines(qsizetype budget)
{
    if (pos_ >= text_.size() || atFrameLine())
        return true;
    // A "FRAME:" line starts right after a CR LF; look for both together in
    // the next `budget` octets (plus what a match needs to be seen whole).
    const qsizetype from = pos_;
    const qsizetype length = qMin(text_.size() - from, budget + kLineThenFrame.size());
    const qsizetype hit = text_.sliced(from, length).indexOf(kLineThenFrame);
    if (hit >= 0) {
        pos_ = from + hit + 2;
        return true;
    }
    if (from + length >= text_.size()) {
        pos_ = text_.size();
        return true;
    }
    // Resume where a match could still begin (the CR of a CR LF pair).
    pos_ = from + length - (kLineThenFrame.size() - 1);
    return false;
}

bool TextListingCursor::nextBlock(QByteArrayView& block, bool& complete)
{
    if (pos_ >= text_.size())
        return false;
    const qsizetype next = text_.indexOf(kLineThenFrame, pos_ + 1);
    const qsizetype end = next < 0 ? text_.size() : next + 2;
    block = text_.sliced(pos_, end - pos_);
    complete = block.endsWith(QByteArrayView("\r\n"));
    pos_ = end;
    return true;
}

TextListing SplitTextListing(QByteArrayView listing)
{
    TextListing out;
    TextListingCursor cursor(listing);
    QByteArrayView piece;
    while (cursor.nextCondensedLine(piece))
        out.condensedLines.append(piece.toByteArray());
    bool complete = true;
    while (cursor.nextBlock(piece, complete)) {
        QByteArray block = piece.toByteArray();
        if (!complete)
            block.append("\r\n");
        out.expandedTexts.append(block);
    }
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
