/*
 * Reads a captured-signaling file by seeking to single records rather than loading it whole. open
 * parses the two CR LF header lines, picks the record layout from the framing text and counts the
 * records, stepping back over zero-time padding at the end. timeAt, record and recordHex all find
 * record k at the first record offset plus k times the record size, through readAt, which refuses
 * short reads. The free functions build viewer rows and dates from the file time, size the
 * viewer's scroll bar, and turn the multi-channel capture's channel mask to and from check-box
 * arrays.
 */
#include "livetests/SignalingCaptureFile.h"

#include "core/NumberText.h"
#include "core/PlainFileReads.h"
#include "core/UnitText.h"
#include "livetests/SingleChannelRules.h"

#include <QLocale>
#include <cmath>
#include <sys/stat.h>
#include <utility>

namespace kv {

QString SignalingCaptureFile::notASignalingFileText(const QString& path)
{
    return path + " is not a KV II captured signaling file or it is corrupt.";
}

void SignalingCaptureFile::close()
{
    // count_ is cleared because record and recordHex check the index against count_, not the file,
    // so after close they reject every index.
    file_.close();
    count_ = 0;
}

std::optional<QByteArray> SignalingCaptureFile::readAt(qint64 offset, int size)
{
    // A closed file, a negative offset or a failed seek gives nothing, and so does a read shorter
    // than asked (a file that shrank), so no caller ever sees part of a record.
    if (!file_.isOpen() || offset < 0 || !file_.seek(offset))
        return std::nullopt;
    const QByteArray bytes = file_.read(size);
    if (bytes.size() != size)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> SignalingCaptureFile::headerLine(qint64& offset)
{
    if (!file_.seek(offset))
        return std::nullopt;
    // At most HeaderLineLimit bytes plus the CR LF are read; a longer line has no CR LF in them
    // and fails. offset moves past the terminator so the next call starts on the next line.
    const QByteArray bytes = file_.read(HeaderLineLimit + 2);
    const qsizetype end = bytes.indexOf("\r\n");
    if (end < 0)
        return std::nullopt;
    offset += end + 2;
    return bytes.left(end);
}

bool SignalingCaptureFile::open(const QString& path)
{
    // Closing and clearing first means a failed open leaves nothing held from an earlier file.
    close();
    siteName_.clear();
    framing_.clear();
    struct stat st {};
    if (!OpenPlainFile(path, file_, &st))
        return false;
    fileTime_ = ModificationTime(st);
    qint64 offset = 0;
    const std::optional<QByteArray> site = headerLine(offset);
    const std::optional<QByteArray> framing = site ? headerLine(offset) : std::nullopt;
    if (!framing) {
        file_.close();
        return false;
    }
    siteName_ = ShownUnitText(*site);
    framing_ = *framing;
    // Two blanks and "SF" select the 2-bit T1 layout, "MFAS" selects E1, and any other text is
    // taken as 4-bit T1. kind_ must be set here because recordSize below depends on it.
    kind_ = framing_ == "  SF" ? Kind::TwoBitT1 : framing_ == "MFAS" ? Kind::E1 : Kind::FourBitT1;
    first_ = offset;
    // Only whole records count; a partial one at the end is ignored. With 28-byte records and 100
    // bytes after the headers, whole is 3.
    const qint64 whole = (file_.size() - first_) / recordSize();
    if (whole <= 0) {
        file_.close();
        return false;
    }
    // The last record: back from the last whole one over the zero-time
    // padding, at most PaddingSearchLimit records, never before the first.
    qint64 last = whole - 1;
    int stepped = 0;
    // A record whose time cannot be read stops the search and is kept. When every record stepped
    // over is zero, last reaches -1 and the open still succeeds with no records.
    while (last >= 0 && stepped < PaddingSearchLimit) {
        const std::optional<std::int32_t> t = timeAt(last);
        if (!t || *t != 0)
            break;
        --last;
        ++stepped;
    }
    count_ = std::max<qint64>(0, last + 1);
    return true;
}

std::optional<std::int32_t> SignalingCaptureFile::timeAt(qint64 index)
{
    const std::optional<QByteArray> b = readAt(first_ + index * recordSize(), 4);
    if (!b)
        return std::nullopt;
    // Each byte goes through uint8_t so that a byte such as 0xFF does not sign-extend over the
    // higher bytes; the final cast makes times of 0x80000000 and above negative.
    const auto u = [&](int i) { return std::uint32_t(std::uint8_t((*b)[i])); };
    return std::int32_t(u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24);
}

std::optional<SignalingCaptureFile::Record> SignalingCaptureFile::record(qint64 k)
{
    if (k < 0 || k >= count_)
        return std::nullopt;
    const std::optional<QByteArray> b = readAt(first_ + k * recordSize(), recordSize());
    if (!b)
        return std::nullopt;
    const auto u = [&](int i) { return std::uint32_t(std::uint8_t((*b)[i])); };
    // The nibbles are every byte after the four time bytes.
    return Record{std::int32_t(u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24), b->mid(4)};
}

std::optional<QByteArray> SignalingCaptureFile::recordHex(qint64 k)
{
    if (k < 0 || k >= count_)
        return std::nullopt;
    const std::optional<QByteArray> b = readAt(first_ + k * recordSize(), recordSize());
    if (!b)
        return std::nullopt;
    return b->toHex().toUpper();
}

int SignalingCaptureFile::nibble(const QByteArray& nibbles, int n)
{
    // Nibble n is in byte (n - 1) / 2: the high half for odd n, the low half for even n. Nibble 3
    // is the high half of byte 1 and nibble 4 its low half.
    const int byte = (n - 1) / 2;
    if (n < 1 || byte >= nibbles.size())
        return 0;
    const int v = std::uint8_t(nibbles[byte]);
    return n % 2 ? v >> 4 : v & 0x0F;
}

int SignalingCaptureFile::channelNibble(const Record& r, int channel, bool site) const
{
    // The site nibbles start after the whole network block. On E1 site channel 5 is nibble 37, the
    // high half of byte 18.
    const int siteOffset = kind_ == Kind::E1 ? 32 : 24;
    return nibble(r.nibbles, channel + (site ? siteOffset : 0));
}

namespace {

// A record's time as whole seconds and the milliseconds past them, both
// counted down for a time before the file's (-1,500 ms is -2 s and 500 ms).
std::pair<qint64, int> secondsAndMilliseconds(std::int32_t time)
{
    // C++ division truncates toward zero, so a negative time leaves a negative remainder;
    // borrowing one second makes the milliseconds 0 to 999.
    qint64 seconds = time / 1000;
    int ms = time % 1000;
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    return {seconds, ms};
}

} // namespace

QString CapturedSignalingRow(const SignalingCaptureFile& file, const SignalingCaptureFile::Record& r, int channel,
                             bool marked)
{
    const auto [seconds, ms] = secondsAndMilliseconds(r.time);
    const QDateTime at = file.fileTime().addSecs(seconds);
    // "hh" with "AP" gives the 12-hour hour; left(8) keeps "hh:mm:ss" and drops the AM/PM part
    // before the milliseconds are added, since addSecs carries whole seconds only.
    const QString time = at.time().toString("hh:mm:ss AP").left(8) + "." + QString::number(ms).rightJustified(3, u'0');
    const bool four = file.fourBit();
    return time + (marked ? "     * " : "       ") + SignalingBits(file.channelNibble(r, channel, false), four)
        + "       " + SignalingBits(file.channelNibble(r, channel, true), four, false);
}

QString CapturedSignalingDate(const QDateTime& fileTime, std::int32_t time)
{
    const QDateTime at = fileTime.addSecs(secondsAndMilliseconds(time).first);
    // AM or PM follows the hour of the record's own time, not the file time.
    return QLocale::system().toString(at.date(), QLocale::ShortFormat) + (at.time().hour() < 12 ? " AM" : " PM");
}

ViewerScroll ViewerScrollFor(qint64 lastIndex)
{
    ViewerScroll s;
    if (lastIndex <= 10)
        return s;
    s.shown = true;
    // For lastIndex 100, n is 91 and the bar steps one record. For lastIndex 200,009, n is
    // 200,000: 200,000 / 65,536 + 0.5 is about 3.55, so the step is 4.
    const qint64 n = lastIndex - 9;
    if (n < 65536) {
        s.maximum = int(n);
        s.step = 1;
    } else {
        s.maximum = 65535;
        s.step = qint64(std::nearbyint(double(n) / 65536.0 + 0.5)); // halves to even (default rounding mode)
    }
    return s;
}

qint64 ViewerTopIndex(const ViewerScroll& s, int position, qint64 lastIndex)
{
    // With a step above 1 the last positions overshoot (65,535 × 4 passes 200,000), so the clamp
    // stops at the last full page; the max with 0 covers a lastIndex below 9.
    return std::clamp<qint64>(qint64(position) * s.step, 0, std::max<qint64>(0, lastIndex - 9));
}

QByteArray BuildChannelMask(const bool network[30], const bool site[30], bool e1)
{
    QByteArray mask;
    // Bit j of byte k on a side is channel 8k + j + 1: network channels 1 and 10 give byte 0 = 01
    // and byte 1 = 02. On T1 the fourth byte stays 00 whatever boxes 25 to 30 hold.
    for (const bool* side : {network, site}) {
        for (int k = 0; k < 3; ++k) {
            int byte = 0;
            for (int j = 0; j < 8; ++j)
                if (side[8 * k + j])
                    byte |= 1 << j;
            mask += HexText(byte, 2);
        }
        int fourth = 0;
        if (e1)
            for (int j = 0; j < 6; ++j)
                if (side[24 + j])
                    fourth |= 1 << j;
        mask += HexText(fourth, 2);
    }
    return mask;
}

bool ApplyChannelMask(const QByteArray& mask, bool e1, bool network[30], bool site[30])
{
    if (mask.size() != 16)
        return false;
    int bytes[8];
    for (int i = 0; i < 8; ++i) {
        // Every pair is read before any box is touched, so a pair that is not hexadecimal leaves
        // all boxes as they were.
        const auto byte = ReadHexNumber(QByteArrayView(mask).sliced(2 * i, 2));
        if (!byte)
            return false;
        bytes[i] = int(*byte);
    }
    for (int s = 0; s < 2; ++s) {
        bool* side = s ? site : network;
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 8; ++j)
                if (bytes[4 * s + k] & (1 << j))
                    side[8 * k + j] = true;
        // On T1 each side's fourth byte is read but not applied.
        if (e1)
            for (int j = 0; j < 6; ++j)
                if (bytes[4 * s + 3] & (1 << j))
                    side[24 + j] = true;
    }
    return true;
}

} // namespace kv
