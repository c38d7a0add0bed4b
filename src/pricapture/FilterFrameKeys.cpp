/*
 * Turns each listed frame's two texts into compact filter keys. ReadFrameKeys walks the condensed
 * line and then the expanded text line by line, tracking which element block is open so each key
 * is taken only from its own kind of line. FilterFrames runs ReadFrameKeys over the frames in
 * parallel ranges, writing each frame's small keys into per-frame arrays and its digits into a
 * per-range pool. It then joins the pools in range order, shifting each span, so every span
 * indexes the single pool_.
 */
#include "pricapture/FilterFrameKeys.h"

#include "pricapture/ParallelRanges.h"

#include "core/NumberText.h"
#include "core/UnitText.h"

#include <cstring>

namespace kv::pri {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool startsWith(QByteArrayView line, QByteArrayView prefix)
{
    return line.size() >= prefix.size() && std::memcmp(line.data(), prefix.data(), size_t(prefix.size())) == 0;
}

// Where `key` (upper case) stands in the line, letter case ignored; -1.
qsizetype findNoCase(QByteArrayView line, QByteArrayView key)
{
    // The key must already be upper case, because only the line's characters are folded. An empty
    // key matches at 0.
    for (qsizetype i = 0; i + key.size() <= line.size(); ++i) {
        qsizetype k = 0;
        while (k < key.size() && upper(line[i + k]) == key[k])
            ++k;
        if (k == key.size())
            return i;
    }
    return -1;
}

bool startsWithNoCase(QByteArrayView line, QByteArrayView key)
{
    if (line.size() < key.size())
        return false;
    for (qsizetype k = 0; k < key.size(); ++k)
        if (upper(line[k]) != key[k])
            return false;
    return true;
}

// A decimal number of one to three digits up to 127, the whole text; -1.
int smallValue(QByteArrayView text)
{
    // The size test rejects "0127" before any digits are summed. "007" gives 7, while "128" gives
    // -1.
    if (text.isEmpty() || text.size() > 3 || !IsDigitsOnly(text))
        return -1;
    int v = 0;
    for (char c : text)
        v = v * 10 + (c - '0');
    return v <= 127 ? v : -1;
}

// "MM/DD/YY HH:MM:SS" after "DATE/TIME: ": the time of day, or -1.
int timeOfDay(QByteArrayView rest)
{
    // Every position is checked against the shape before the fields are read, so the fixed offsets
    // below are safe.
    if (rest.size() < 17)
        return -1;
    static const char kShape[] = "99/99/99 99:99:99";
    for (int k = 0; k < 17; ++k) {
        if (kShape[k] == '9' ? !isDigit(rest[k]) : rest[k] != kShape[k])
            return -1;
    }
    auto two = [&rest](int at) { return (rest[at] - '0') * 10 + (rest[at + 1] - '0'); };
    // For "01/02/03 04:05:06" the hour, minute and second are read at offsets 9, 12 and 15, giving
    // 4*3600 + 5*60 + 6 = 14706.
    const int h = two(9), m = two(12), s = two(15);
    if (h > 23 || m > 59 || s > 59)
        return -1;
    return h * 3600 + m * 60 + s;
}

// The number of a digits line of a number element, or empty.
QByteArray numberOfLine(QByteArrayView line)
{
    // A line that starts with anything but a digit after trimming, such as an element's title,
    // never counts as the number. For example, "0 555-12 #" cleans to "055512".
    const QByteArrayView t = TrimmedBlanks(line);
    if (t.isEmpty() || !isDigit(t[0]))
        return {};
    QByteArray cleaned = RemoveNumberPunctuation(t);
    return IsDigitsOnly(cleaned) ? cleaned : QByteArray();
}

} // namespace

bool IsDigitsOnly(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!isDigit(c))
            return false;
    return true;
}

QByteArray RemoveNumberPunctuation(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char c : text)
        if (!std::strchr("() :-*#", c) || c == '\0')
            out.append(c);
    return out;
}

QByteArrayView WithoutLeadingZeros(QByteArrayView digits)
{
    qsizetype b = 0;
    // "000" gives an empty view and "0042" gives "42".
    while (b < digits.size() && digits[b] == '0')
        ++b;
    return digits.sliced(b);
}

FrameKeyReading ReadFrameKeys(QByteArrayView condensed, QByteArrayView expanded)
{
    FrameKeyReading k;

    // Condensed line: characters 29 to 33, and the release name.
    if (condensed.size() > 28) {
        // Characters 29 to 33 are indices 28 to 32. A shorter line gives what it has, and the
        // field is then trimmed, so "  12 " reads as 12.
        const QByteArrayView field = TrimmedBlanks(condensed.sliced(28, std::min<qsizetype>(5, condensed.size() - 28)));
        k.lineCallRef = smallValue(field);
    }
    k.releaseLine = findNoCase(condensed, "RELEASE COMP") >= 0;

    // Expanded text, line by line.
    enum class Block { None, Cause, Calling, Called, Other };
    Block block = Block::None;
    bool l3Seen = false;
    bool messageNext = false;
    bool causeSeen = false;
    bool timeSeen = false;
    bool callingSeen = false;
    bool calledSeen = false;
    qsizetype at = 0;
    while (at < expanded.size()) {
        qsizetype end = expanded.indexOf('\n', at);
        if (end < 0)
            end = expanded.size();
        QByteArrayView line = expanded.sliced(at, end - at);
        at = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        // The flag holds only for the line right after the first "L3:" line. It is cleared here,
        // so any other line in between loses the message.
        const bool wasMessageNext = messageNext;
        messageNext = false;
        // An empty line closes the open element block.
        if (line.isEmpty()) {
            block = Block::None;
            continue;
        }
        // Line tags and names ignore letter case (a text listing may be
        // written in any); the time stamp's tag is compared exactly.
        const char first = upper(line[0]);
        // Lines starting with a blank continue the open block. Only the first cause line and the
        // first digits line of each number block are kept.
        if (first == ' ') {
            if (block == Block::Cause && !causeSeen) {
                const QByteArrayView t = TrimmedBlanks(line);
                if (startsWithNoCase(t, "CAUSE CODE = ")) {
                    causeSeen = true;
                    k.firstCause = smallValue(t.sliced(13));
                }
            } else if (block == Block::Calling && k.callingDigits.isEmpty()) {
                k.callingDigits = numberOfLine(line);
            } else if (block == Block::Called && k.calledDigits.isEmpty()) {
                k.calledDigits = numberOfLine(line);
            }
            continue;
        }
        // Any other line ends the current block before deciding whether it opens a new one.
        block = Block::None;
        if (first == 'D' && !timeSeen && startsWith(line, "DATE/TIME: ")) {
            timeSeen = true;
            k.timeOfDay = timeOfDay(line.sliced(11));
        } else if (first == 'L' && !l3Seen && startsWithNoCase(line, "L3:")) {
            l3Seen = true;
            messageNext = true;
            int flag = 1;
            // "CR(DEST): " wins over "CR(ORIG): ". Both keys are 10 characters, hence the offset
            // below.
            qsizetype key = findNoCase(line, "CR(DEST): ");
            if (key < 0) {
                flag = 0;
                key = findNoCase(line, "CR(ORIG): ");
            }
            if (key >= 0) {
                // The whole remainder must be the number, so "CR(DEST): 5 X" gives -1, and the
                // flag then stays -1 too.
                k.callRef = smallValue(line.sliced(key + 10));
                k.callRefFlag = k.callRef >= 0 ? flag : -1;
            }
        } else if (first == 'M' && wasMessageNext && line.size() >= 5 && line[3] == ':' && line[4] == ' ') {
            const int hi = HexDigitValue(line[1]), lo = HexDigitValue(line[2]);
            if (hi >= 0 && lo >= 0) {
                k.messageType = hi * 16 + lo;
                const QByteArrayView name = line.sliced(5);
                // The name must agree with the type: type 0x07 with any other name is Other.
                if (k.messageType == 0x07 && startsWithNoCase(name, "CONNECT"))
                    k.message = MessageKind::Connect;
                else if (k.messageType == 0x5A && startsWithNoCase(name, "RELEASE COMP"))
                    k.message = MessageKind::ReleaseComplete;
                else if (k.messageType == 0x4D && startsWithNoCase(name, "RELEASE"))
                    k.message = MessageKind::Release;
                else
                    k.message = MessageKind::Other;
            }
        } else if (first == 'I' && line.size() >= 5 && line[3] == ':' && line[4] == ' ') {
            const int hi = HexDigitValue(line[1]), lo = HexDigitValue(line[2]);
            const int id = (hi >= 0 && lo >= 0) ? hi * 16 + lo : -1;
            // A number is read from the first element of its kind only.
            if (id == 0x08)
                block = Block::Cause;
            else if (id == 0x6C && !callingSeen)
                block = Block::Calling, callingSeen = true;
            else if (id == 0x70 && !calledSeen)
                block = Block::Called, calledSeen = true;
            else
                block = Block::Other;
        }
    }
    return k;
}

FilterFrames::FilterFrames(std::shared_ptr<const PriFrameSet> frames, qsizetype count) : frames_(std::move(frames))
{
    // The count is clamped to the set's size, and a null set gives empty arrays.
    const qsizetype n = frames_ ? std::min(count, frames_->size()) : 0;
    const auto size = std::size_t(n);
    callRef_.resize(size);
    lineCallRef_.resize(size);
    cause_.resize(size);
    flags_.resize(size);
    time_.resize(size);
    calling_.resize(size);
    called_.resize(size);
    // The frames are read in ranges on several threads; each range keeps
    // its digits in a pool of its own, joined in order afterwards, so the
    // keys come out as one pass over the frames gives them. Records give
    // only the lines that hold keys: their expanded texts are decoded when a
    // frame is shown, not to open a filter.
    const int ranges = RangeCount(n, 2048);
    std::vector<QByteArray> pools(static_cast<std::size_t>(ranges));
    ForEachRange(n, ranges, [this, &pools](int range, qsizetype begin, qsizetype end) {
        QByteArray& pool = pools[std::size_t(range)];
        auto keep = [&pool](const QByteArray& digits) {
            // A span's offset is relative to its range's own pool until the join below.
            Span s{std::uint32_t(pool.size()), std::uint32_t(digits.size())};
            pool.append(digits);
            return s;
        };
        // The buffer is reused for every frame of the range, so keyLines need not allocate each
        // time.
        QByteArray scratch;
        for (qsizetype i = begin; i < end; ++i) {
            const auto at = std::size_t(i);
            const FrameKeyReading k = ReadFrameKeys(frames_->texts.condensedLine(i), frames_->texts.keyLines(i, scratch));
            // Keys are -1 or 0..127, so they fit the signed 8-bit arrays.
            callRef_[at] = std::int8_t(k.callRef);
            lineCallRef_[at] = std::int8_t(k.lineCallRef);
            cause_[at] = std::int8_t(k.firstCause);
            // For example, ReleaseComplete (3) with a release line stores 0x31.
            flags_[at] = std::uint8_t(std::uint8_t(k.message) << 4 | (k.releaseLine ? kRelease : 0));
            time_[at] = k.timeOfDay;
            calling_[at] = keep(k.callingDigits);
            called_[at] = keep(k.calledDigits);
        }
    });
    // Every range has ended here, since ForEachRange returns only after all of them.
    qsizetype poolSize = 0;
    for (const QByteArray& p : pools)
        poolSize += p.size();
    pool_.reserve(poolSize);
    for (int r = 0; r < ranges; ++r) {
        // Each range's spans move by the bytes joined before it. If range 0's pool holds 40
        // octets, offset 5 in range 1 becomes 45.
        const auto shift = std::uint32_t(pool_.size());
        // The same RangeStart bounds as ForEachRange used, so these are exactly the frames whose
        // spans point into pool r.
        for (qsizetype i = RangeStart(n, ranges, r), end = RangeStart(n, ranges, r + 1); i < end; ++i) {
            calling_[std::size_t(i)].offset += shift;
            called_[std::size_t(i)].offset += shift;
        }
        pool_.append(pools[std::size_t(r)]);
    }
}

} // namespace kv::pri
