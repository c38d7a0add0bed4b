/*
 * Cuts a file into segments and each segment into blocks, builds the fget and fupl command texts
 * for those pieces, reads one block's hexadecimal reply back into bytes, and writes the download
 * question with its time estimate. DownloadCommands calls Segment and then Block for each segment,
 * so block offsets count from the start of their segment. DecodeBlock passes the reply through
 * WithoutStrayPrompts first, then requires an exact length. DownloadEstimate rounds to whole
 * seconds first, then chooses seconds, minutes, hours or days by range.
 */
#include "remotefiles/SegmentedDownload.h"

#include "core/NumberText.h"

#include <array>
#include <cmath>

namespace kv {

// Worked case for a segment (round 512, mask 255): total 1000 and pieceSize 512 give count 2 and
// last 488. Piece 0 is offset 0, length 512, request 512. Piece 1 is offset 512, length 488,
// request 488 + 512 - (488 AND 255 = 232) = 768. The index is not checked against count.
TransferPiece CutPiece(std::int64_t total, std::int64_t pieceSize, std::int64_t index, int round, int mask)
{
    TransferPiece p;
    // A negative total counts as an empty whole, and a piece size below 1 becomes 1, so the
    // division below never divides by zero.
    if (total < 0)
        total = 0;
    if (pieceSize < 1)
        pieceSize = 1;
    // Ceiling division with a floor of one piece. A total of 0 therefore still gives one piece, of
    // length 0, and that piece asks for round bytes.
    p.count = std::max<std::int64_t>(1, (total + pieceSize - 1) / pieceSize);
    const std::int64_t last = total - (p.count - 1) * pieceSize;
    // A last piece that fills a whole piece size gives 0 here. For example, total 1024 and size
    // 512 give last 512 and lastLength 0.
    p.lastLength = last < pieceSize ? last : 0;
    p.offset = index * pieceSize;
    p.length = index < p.count - 1 ? pieceSize : last;
    // A full piece asks for exactly its size. Only a short one takes the rounding. For a block
    // with round 256 and mask 127, length 232 asks for 232 + 256 - 104 = 384.
    p.request = p.length >= pieceSize ? pieceSize : p.length + round - (p.length & mask);
    return p;
}

namespace {
const QByteArray Prompt("\r\n>");
} // namespace

QByteArray FgetCommand(std::int64_t offset, std::int64_t request, const QByteArray& name)
{
    return "fget " + HexText(offset, 8) + " " + HexText(request, 8) + " " + name;
}

QByteArray FuplCommand(std::int64_t offset, std::int64_t request)
{
    return "fupl " + HexText(offset, 4) + " " + HexText(request, 4);
}

QList<QByteArray> DownloadCommands(std::int64_t fileSize, std::int64_t segmentSize, std::int64_t blockSize,
                                   const QByteArray& name)
{
    QList<QByteArray> out;
    // Index 0 is only used to learn the count, which is the same for every index.
    const std::int64_t segments = Segment(fileSize, segmentSize, 0).count;
    for (std::int64_t s = 0; s < segments; ++s) {
        const TransferPiece seg = Segment(fileSize, segmentSize, s);
        out << FgetCommand(seg.offset, seg.request, name);
        // Blocks are cut from the segment's length, not its request. So the padding the fget asks
        // for past the file's end gets no fupl of its own. For example, a 488-byte segment with
        // 256-byte blocks gives fupl 0 256, then fupl 256 with request 384.
        const std::int64_t blocks = Block(seg.length, blockSize, 0).count;
        for (std::int64_t b = 0; b < blocks; ++b) {
            const TransferPiece block = Block(seg.length, blockSize, b);
            out << FuplCommand(block.offset, block.request);
        }
    }
    return out;
}

QByteArray WithoutStrayPrompts(const QByteArray& text)
{
    const QByteArrayView all(text);
    const qsizetype n = Prompt.size();
    qsizetype from = 0;
    // Every leading prompt is dropped, however many there are. A text made only of prompts ends up
    // empty.
    while (all.size() - from >= n && all.sliced(from, n) == Prompt)
        from += n;
    qsizetype end = all.size();
    // A trailing prompt is dropped only while another prompt sits just before it, so exactly one
    // trailing prompt is kept. For example, "AB" followed by three prompts becomes "AB" followed
    // by one.
    while (end - from >= 2 * n && all.sliced(end - n, n) == Prompt && all.sliced(end - 2 * n, n) == Prompt)
        end -= n;
    // Nothing was taken off, so the text is returned as it is instead of a copy made with mid().
    if (from == 0 && end == text.size())
        return text;
    return text.mid(from, end - from);
}

std::optional<QByteArray> DecodeBlock(const QByteArray& received, std::int64_t length, std::int64_t request)
{
    const QByteArray text = WithoutStrayPrompts(received);
    // The cleaned text must be exactly two characters per requested byte plus one prompt. For
    // request 384 that is 771 characters. Anything longer, shorter or with another ending gives
    // nothing.
    if (length < 0 || request < length || text.size() != 2 * request + Prompt.size() || !text.endsWith(Prompt))
        return std::nullopt;
    QByteArray bytes(request, Qt::Uninitialized);
    // Every digit of the reply is checked, the padding past the file's bytes too.
    if (!ReadHexBytes(QByteArrayView(text).first(2 * request), bytes.data()))
        return std::nullopt;
    // Only the file's own bytes are kept. A block of length 232 read with request 384 drops its
    // last 152 bytes.
    bytes.truncate(length);
    return bytes;
}

namespace {
// n and its fraction f against 0.4 and 0.75: whole, next whole, or one half.
QString rounded(std::int64_t n, bool below, bool above, const char* one, const char* many, const char* half)
{
    // The singular text is used only when n is exactly 1. Rounding up always uses the plural, even
    // when n + 1 is 1.
    if (below)
        return QString::number(n) + (n == 1 ? one : many);
    if (above)
        return QString::number(n + 1) + many;
    return QString::number(n) + ".5" + half;
}
} // namespace

QString DownloadEstimate(std::int64_t totalBytes, std::int64_t rate)
{
    // A rate below 1 byte per second is taken as 1, so the division never divides by zero.
    if (rate < 1)
        rate = 1;
    // Halves go to the even neighbour (the default rounding mode).
    const double seconds = std::nearbyint(double(std::max<std::int64_t>(totalBytes, 0)) / double(rate));
    const std::int64_t t = std::int64_t(seconds);
    if (t < 5)
        return "less than 5 Sec";
    if (t < 60)
        return QString::number(t) + " Sec";
    if (t < 3600) {
        const double x = double(t) / 60.0;
        const std::int64_t n = std::int64_t(x);
        const double f = x - double(n);
        // 90 s gives x = 1.5, f = 0.5 and "1.5 Min". 100 s gives f ≈ 0.67, which is still "1.5
        // Min". 110 s gives f ≈ 0.83 and "2 Minutes".
        return rounded(n, f < 0.4, f > 0.75, " Minute", " Minutes", " Min");
    }
    if (t < 86400) {
        // The fraction of the hour as an exact decimal: from the whole seconds.
        const std::int64_t n = t / 3600;
        const std::int64_t rest = t % 3600;
        // 5400 s gives n 1 and rest 1800, which is neither below 0.4 nor above 0.75, so the text
        // is "1.5 Hour". 86399 s gives n 23 and rest 3599, so the text is "24 Hours".
        return rounded(n, rest * 10 < 4 * 3600, rest * 4 > 3 * 3600, " Hour", " Hours", n == 1 ? " Hour" : " Hours");
    }
    const std::int64_t hours = t / 3600;
    // From one day up to and including 48 whole hours the text stays in hours. 172800 s gives "48
    // Hours", while 176400 s (49 hours) moves to days and gives "2 Days".
    if (hours <= 48)
        return QString::number(hours) + " Hours";
    const double x = double(t) / 86400.0;
    const std::int64_t n = std::int64_t(x);
    const double f = x - double(n);
    return rounded(n, f < 0.4, f > 0.75, " Days", " Days", " Days");
}

QString DownloadQuestion(int fileCount, const QByteArray& firstName, std::int64_t totalBytes, std::int64_t rate)
{
    // One file is named by its first name, read as Latin-1. Any other count, including 0, is given
    // as a number of files.
    const QString who = fileCount == 1 ? "You selected " + QString::fromLatin1(firstName) + " remote file. "
                                       : "You selected " + QString::number(fileCount) + " remote files. ";
    return who + "\r\nTypical download time is " + DownloadEstimate(totalBytes, rate)
        + ".\r\n(Analog modem rates will be longer)\r\nAre you sure you want to start this download?";
}

} // namespace kv
