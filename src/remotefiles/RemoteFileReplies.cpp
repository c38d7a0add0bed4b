/*
 * Reads the unit's text replies about remote files. Directory listings become sorted entries with
 * duplicates removed, file-information replies become dates and sizes, drive-status strings become
 * a decision for the caller, and drive-information lines become free space and capacity.
 * CleanFileReply strips the file name, line ends and '>' first. The date and size readers then
 * split the cleaned text at " $" and read each piece as a hexadecimal byte. Other helpers format
 * sizes and dates for display.
 */
#include "remotefiles/RemoteFileReplies.h"

#include "core/NumberText.h"
#include "core/UnitText.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace kv {

namespace {

bool isAsciiLetterOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

QByteArray trimmedRight(const QByteArray& text)
{
    qsizetype end = text.size();
    // Only blanks are trimmed; tabs and line ends stay.
    while (end > 0 && text[end - 1] == ' ')
        --end;
    return text.left(end);
}

// Pieces of a cleaned reply at " $".
QList<QByteArray> dollarPieces(const QByteArray& cleaned)
{
    QList<QByteArray> pieces;
    qsizetype from = 0;
    for (;;) {
        // For example, "X $01 $02" gives "X", "01" and "02"; piece 0 is whatever precedes the
        // first " $".
        const qsizetype at = cleaned.indexOf(" $", from);
        if (at < 0) {
            pieces << cleaned.mid(from);
            return pieces;
        }
        pieces << cleaned.mid(from, at - from);
        from = at + 2;
    }
}

// One or two hexadecimal digits.
std::optional<int> hexByte(const QByteArray& piece)
{
    const auto value = ReadHexNumber(piece, 2);
    return value ? std::optional<int>(int(*value)) : std::nullopt;
}

// Four hexadecimal digits at the 1-based position.
std::optional<std::int64_t> hexGroup(const QByteArray& line, int position)
{
    // The position is 1-based, so it is shifted by one. A group that runs past the end of the line
    // gives no value.
    const QByteArray group = line.mid(position - 1, 4);
    if (group.size() != 4)
        return std::nullopt;
    const auto value = ReadHexNumber(group, 4);
    return value ? std::optional<std::int64_t>(*value) : std::nullopt;
}

std::optional<std::int64_t> threeGroups(const QByteArray& line, int first)
{
    const auto g1 = hexGroup(line, first);
    const auto g2 = hexGroup(line, first + 4);
    const auto g3 = hexGroup(line, first + 8);
    if (!g1 || !g2 || !g3)
        return std::nullopt;
    // Three 16-bit groups are joined with the most significant first. For example, "000100000000"
    // read at the first position gives 1 × 65536 × 65536 = 4294967296.
    return (*g1 * 65536 + *g2) * 65536 + *g3;
}

QByteArray twoDigits(int value)
{
    // Numbers are zero-padded to two digits, so 7 becomes "07".
    return QByteArray::number(value).rightJustified(2, '0');
}

const QByteArray LineEnd("\r\n");

} // namespace

// ---------------------------------------------------------------- names

bool IsUsableRemoteFileName(const QByteArray& name)
{
    // A usable name is exactly 12 characters ending in ".DAT", or 11 ending in ".AU". It starts
    // with "KV", a capital letter and '_', followed by four ASCII letters or digits, as in
    // "KVA_0012.DAT".
    const bool dat = name.size() == 12 && name.endsWith(".DAT");
    const bool au = name.size() == 11 && name.endsWith(".AU");
    if (!dat && !au)
        return false;
    if (name[0] != 'K' || name[1] != 'V' || name[2] < 'A' || name[2] > 'Z' || name[3] != '_')
        return false;
    for (int i = 4; i < 8; ++i)
        if (!isAsciiLetterOrDigit(name[i]))
            return false;
    return true;
}

bool LooksLikeDataFile(const QByteArray& line)
{
    // This test is looser than IsUsableRemoteFileName: the third character and the four after '_'
    // are not checked, and the line may run on past the extension.
    if (line.size() < 11 || !line.startsWith("KV") || line[3] != '_')
        return false;
    return line.mid(8, 4) == ".DAT" || line.mid(8, 3) == ".AU";
}

QByteArray RemoteDirEntry::nameField() const
{
    if (!usable)
        return name.left(40);
    // ".AU" names get a trailing blank so both kinds fill 12 characters. Unusable names are cut to
    // 40 characters.
    return name.endsWith(".AU") ? name + ' ' : name;
}

QString RemoteDirEntry::line() const
{
    if (!usable)
        return ShownUnitText(nameField()) + "  (name not usable)";
    return QString::fromLatin1(nameField() + dateText + sizeText);
}

// ---------------------------------------------------------------- listing

bool IsFileErrorReply(const QByteArray& cleaned, bool withConnected)
{
    // The whole cleaned reply must equal a code, so a code inside longer text does not count.
    static const QList<QByteArray> codes{"CF", "BC", "DF", "RO", "FO", "FN", "NU",
                                         "DR2", "DD2", "ND", "DR2ND", "DR2NDDD2NU"};
    return codes.contains(cleaned) || (withConnected && cleaned == "CONNECTED");
}

Listing ParseDirectoryListing(const QByteArray& text)
{
    Listing out;
    QByteArray bare = text;
    // A reply that is empty, or only an error code once line ends and prompts are removed, gives
    // an empty listing.
    bare.replace(LineEnd, QByteArray()).replace(">", QByteArray());
    if (bare.isEmpty() || IsFileErrorReply(bare))
        return out;

    qsizetype from = 0;
    int lines = 0;
    QSet<QByteArray> listed;
    // Only the first MaxListingBytes are scanned. cut records that the listing was truncated by
    // bytes, lines or file count.
    const qsizetype end = std::min(text.size(), MaxListingBytes);
    if (text.size() > MaxListingBytes)
        out.cut = true;
    while (from < end) {
        if (lines >= MaxListingLines) {
            out.cut = true;
            break;
        }
        qsizetype at = text.indexOf(LineEnd, from);
        // A line whose end lies past the byte limit is cut at the limit.
        if (at < 0 || at > end)
            at = end;
        QByteArray line = text.mid(from, at - from);
        from = at + LineEnd.size();
        ++lines;
        line.replace(">", QByteArray());
        line = trimmedRight(line);
        // Skipped lines still count toward MaxListingLines, because lines is raised before the
        // test.
        if (line.endsWith(" DIR") || !LooksLikeDataFile(line))
            continue;
        // The name is the first 12 characters, trailing blanks removed, when a
        // blank ends them or follows them; a line that runs on past them with
        // no blank keeps its whole text, so it is never cut to a usable name.
        if (line.size() > 12 && (line[11] == ' ' || line[12] == ' '))
            line = trimmedRight(line.left(12));
        if (listed.contains(line))
            continue; // a name listed twice is one file
        if (out.entries.size() >= MaxListedFiles) {
            out.cut = true;
            break;
        }
        listed.insert(line);
        RemoteDirEntry e;
        e.usable = IsUsableRemoteFileName(line);
        e.name = line;
        out.entries << e;
    }

    // Ascending by the lower-case name fields, compared code by code: the
    // ".AU" field with its blank comes before the ".DAT" of the same name.
    QList<std::pair<QByteArray, int>> keys;
    keys.reserve(out.entries.size());
    for (int i = 0; i < out.entries.size(); ++i)
        keys.append({out.entries[i].nameField().toLower(), i});
    // stable_sort keeps equal keys in the order they were listed.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<RemoteDirEntry> sorted;
    sorted.reserve(keys.size());
    for (const auto& k : keys)
        sorted << out.entries[k.second];
    out.entries = std::move(sorted);
    return out;
}

QList<int> FillFileList(const QList<RemoteDirEntry>& entries, bool includeAudio, bool includeResults)
{
    QList<int> listed;
    for (int i = 0; i < entries.size(); ++i) {
        const QByteArray& n = entries[i].name;
        if (n.size() < 11)
            continue;
        // The third character and the extension decide visibility. 'A' with ".AU" follows
        // includeAudio, 'B' or 'C' with ".DAT" follows includeResults, and 'A' with ".DAT" is
        // always shown; anything else is not. The result holds indices into entries.
        const char kind = n[2];
        const bool au = n.mid(8, 3) == ".AU";
        const bool dat = n.mid(8, 4) == ".DAT";
        bool shown = false;
        if (kind == 'A' && au)
            shown = includeAudio;
        else if ((kind == 'C' || kind == 'B') && dat)
            shown = includeResults;
        else if (kind == 'A' && dat)
            shown = true;
        if (shown)
            listed << i;
    }
    return listed;
}

// ---------------------------------------------------------------- file replies

QByteArray CleanFileReply(const QByteArray& reply, const QByteArray& name)
{
    // A reply of 3 bytes or fewer counts as empty. Every occurrence of the name is removed, not
    // just the first.
    if (reply.size() <= 3)
        return {};
    QByteArray out = reply;
    if (!name.isEmpty())
        out.replace(name, QByteArray());
    out.replace(LineEnd, QByteArray());
    out.replace(">", QByteArray());
    return out;
}

namespace {
struct FatMoment {
    int year, month, day, hour, minute, second;
};
std::optional<FatMoment> fatMoment(const QByteArray& cleaned)
{
    const QList<QByteArray> p = dollarPieces(cleaned);
    // Pieces 1 to 4 are read as time low, time high, date low and date high.
    if (cleaned.isEmpty() || p.size() < 6)
        return std::nullopt;
    const auto t0 = hexByte(p[1].trimmed());
    const auto t1 = hexByte(p[2].trimmed());
    const auto d0 = hexByte(p[3].trimmed());
    const auto d1 = hexByte(p[4].trimmed());
    if (!t0 || !t1 || !d0 || !d1)
        return std::nullopt;
    // The bits are split as in a FAT timestamp. The year is d1 >> 1 plus 1980. The month is the
    // low bit of d1 above the top three bits of d0, and the day is the low five bits of d0. The
    // hour is t1 >> 3, the minute is the low three bits of t1 above the top three of t0, and the
    // seconds are the low five bits of t0 doubled.
    return FatMoment{(*d1 >> 1) + 1980, (*d1 & 1) * 8 + (*d0 >> 5), *d0 & 31,
                     *t1 >> 3,          (*t1 & 7) * 8 + (*t0 >> 5), (*t0 & 31) * 2};
}
} // namespace

QByteArray FileDateText(const QByteArray& cleaned)
{
    const auto m = fatMoment(cleaned);
    if (!m)
        return UnreadableDateText;
    // Fields are printed as read, even when they make no valid calendar date.
    return "  " + twoDigits(m->month) + "/" + twoDigits(m->day) + "/" + twoDigits(m->year % 100) + " "
        + twoDigits(m->hour) + ":" + twoDigits(m->minute) + ":" + twoDigits(m->second);
}

std::optional<QDateTime> FileDateTimeOf(const QByteArray& cleaned)
{
    const auto m = fatMoment(cleaned);
    if (!m)
        return std::nullopt;
    const QDate date(m->year, m->month, m->day);
    const QTime time(m->hour, m->minute, m->second);
    // Impossible fields, such as month 0 or second 60, give no value here, while FileDateText
    // still prints them.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

std::optional<std::int32_t> FileSizeOf(const QByteArray& cleaned)
{
    const QList<QByteArray> p = dollarPieces(cleaned);
    if (cleaned.isEmpty() || p.size() < 5)
        return std::nullopt;
    const auto b1 = hexByte(p[1].trimmed());
    const auto b2 = hexByte(p[2].trimmed());
    const auto b3 = hexByte(p[3].trimmed());
    const auto b4 = hexByte(trimmedRight(p[4]).trimmed());
    // The four bytes are little-endian, lowest first. The top byte must be below 0x80 so the
    // result stays a non-negative int32. For example, pieces "00", "04", "00", "00" give 1024.
    if (!b1 || !b2 || !b3 || !b4 || *b4 >= 0x80)
        return std::nullopt;
    return std::int32_t(*b1 + *b2 * 256 + *b3 * 65536 + *b4 * 16777216);
}

QByteArray FileSizeText(std::int32_t size)
{
    // Sizes are rounded to the nearest unit. For example, 1536 gives 1 + 1 = "2K", and any
    // non-zero size below 1024 shows as "1K".
    if (size < 1024)
        return size == 0 ? "0K" : "1K";
    if (size < 1048576)
        return QByteArray::number(size / 1024 + ((size & 1023) >= 512 ? 1 : 0)) + "K";
    if (size < 1073741824)
        return QByteArray::number(size / 1048576 + ((size & 1048575) >= 524288 ? 1 : 0)) + "M";
    return ">1GB";
}

// ---------------------------------------------------------------- drive status

DriveStatusDecision DecideDriveStatus(const RemoteFileState& r, bool freeSpaceScanBusy)
{
    static const QString FreeSpaceBusy = "USB Drive is busy calculating free space. \r\nPlease try again later.";
    static const QString Halted = "If you continue with download, this recording \r\nwill be halted.";
    auto alert = [](const QString& text) { return DriveStatusDecision{DriveReaction::Alert, text, 0}; };

    // The checks run in order and the first match wins. Positions are 1-based, and a position past
    // the end reads as '\0'. Only the exact status "100000" proceeds without a question.
    if (freeSpaceScanBusy)
        return alert(FreeSpaceBusy);
    if (!r.DriveStatusUnusable) {
        const QByteArray& s = r.DriveStatus;
        auto at = [&s](int position) { return s.size() >= position ? s[position - 1] : '\0'; };
        if (at(1) == '0')
            return alert("USB Drive not detected.\r\nDownload canceled.");
        if (at(6) == '1')
            return alert("USB Drive is currently busy. \r\nPlease try again later.");
        if (at(5) == '1')
            return alert(FreeSpaceBusy);
        if (s == "100000")
            return {DriveReaction::Proceed, {}, 0};
        if (at(2) == '1')
            return {DriveReaction::Question, "USB Drive is currently recording PRI Data.\r\n" + Halted, 2};
        if (at(3) == '1' || at(4) == '1')
            return {DriveReaction::Question, "USB Drive is currently recording Signaling Data.\r\n" + Halted, 3};
        return alert("USB Drive Error.\r\nDownload canceled.");
    }
    // An unusable status that was not rejected gives the OldFirmware reaction; a rejected one
    // gives an alert.
    if (!r.DriveStatusRejected)
        return {DriveReaction::OldFirmware, {}, 0};
    return alert("Intermittent communication link.\r\nPlease try again.");
}

// ---------------------------------------------------------------- flash-drive information

void ReadDriveInfo(QByteArray& buffer, DriveInfo& info)
{
    // Only complete lines are read. The first line ever seen becomes the label, and a trailing
    // partial line stays in the buffer for the next call.
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = buffer.indexOf(LineEnd, from);
        if (at < 0)
            break;
        const QByteArray line = buffer.mid(from, at - from);
        from = at + LineEnd.size();
        if (!info.labelRead) {
            info.labelRead = true;
            info.label = line;
        }
        if (line.startsWith("Free Space = ")) {
            // Free space is read only when the character at position 15 is not a blank, as twelve
            // hexadecimal digits starting there. Capacity's digits start at position 13.
            if (line.size() >= 15 && line[14] != ' ')
                if (const auto v = threeGroups(line, 15))
                    info.freeSpace = v;
        } else if (line.startsWith("Capacity = ")) {
            if (const auto v = threeGroups(line, 13))
                info.capacity = v;
        }
    }
    buffer.remove(0, from);
    // A line this long is no drive information: keep only its last byte, so a
    // babbling line cannot grow the buffer and the prompt is still seen.
    if (buffer.size() > 4096)
        buffer = buffer.right(1);
    // A buffer that ends with the prompt marks the information as complete.
    if (buffer.endsWith('>'))
        info.complete = true;
}

ScaledSize ScaledSizeText(std::int64_t bytes, bool usedSpace)
{
    // Sizes below 1024 MB show in MB with one decimal, and larger ones in GB with one decimal for
    // used space or two otherwise. Zero or negative sizes give an empty result.
    const double m = double(bytes) / 1024.0 / 1024.0;
    if (m > 0 && m < 1024)
        return {GroupedDecimal(m, 1), "MB"};
    if (m >= 1024)
        return {GroupedDecimal(m / 1024.0, usedSpace ? 1 : 2), "GB"};
    return {};
}

} // namespace kv
