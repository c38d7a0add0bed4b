/*
 * Parses a saved-results text file into a SavedResults and writes its report views.
 * ReadSavedResults takes the blocks strictly in file order. Each line goes through a capped reader
 * and a hexadecimal conversion into a fixed-size buffer, so one short, long, non-hex or
 * unterminated line rejects the whole file. SavedRecordLines turns one binary record into the
 * eleven hexadecimal lines a record page prints. WriteSavedView picks the block for a view and
 * pages it. SavedResultsReport wraps that under a header naming the save time and returns the
 * collected text.
 */
#include "results/SavedResultsFile.h"

#include "core/NumberText.h"
#include "core/PlainFileReads.h"
#include "core/ResultsRecord.h"
#include "link/StatusPoll.h"

#include <QFile>

#include <sys/stat.h>

namespace kv {

namespace {

constexpr qint64 LineCap = 130; // 128 characters and CR LF

// One line without its end; nullopt at the end of the text, for a line
// without a line end, a line too long, or a CR inside it.
std::optional<QByteArray> readLine(QIODevice& in)
{
    if (in.atEnd())
        return std::nullopt;
    // A line cut off by the cap comes back without its LF and is refused below; the exact length
    // is checked by the callers.
    QByteArray line = in.readLine(LineCap + 1);
    if (!line.endsWith('\n'))
        return std::nullopt;
    // The LF is dropped, then a CR before it if there is one, so CR LF and LF alone both end a
    // line.
    line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    // A CR left inside the line, as in CR CR LF, would otherwise count as one of its characters.
    if (line.contains('\r'))
        return std::nullopt;
    return line;
}

// The first `pairs` pairs of the line into out at offset; false on a pair
// that is not hexadecimal.
bool convert(const QByteArray& line, int pairs, QByteArray& out, qsizetype at)
{
    // Only the first 2 * pairs characters are converted: blocks C and D carry 128 characters, but
    // only the first 100 (50 bytes) are read and the rest are not checked.
    return ReadHexBytes(QByteArrayView(line).first(2 * pairs), out.data() + at);
}

bool fixedBlock(QIODevice& in, int length, int pairs, QByteArray& out, qsizetype at)
{
    const auto line = readLine(in);
    // Fails at the end of the text, on a line of any other length than `length`, and on a bad
    // pair.
    return line && line->size() == length && convert(*line, pairs, out, at);
}

// Line n lands at byte n * pairs. The closing empty line is required, so reaching the end of the
// text first fails. A line past capacity fails rather than writing beyond out: the event block's
// 25 lines of 64 bytes hold the 200 eight-byte records of SavedEventCapacity.
bool listBlock(QIODevice& in, int length, int pairs, int capacity, QByteArray& out)
{
    for (int n = 0;; ++n) {
        const auto line = readLine(in);
        if (!line)
            return false;
        if (line->isEmpty())
            return true;
        if (line->size() != length || n >= capacity || !convert(*line, pairs, out, qsizetype(n) * pairs))
            return false;
    }
}

// Indexed by view minus one. View 4, the events, has its own header and is never written as a
// record page, so it has no title.
const char* const ViewTitles[6] = {"Current 15-minutes  ", "Current Hour  ", "Running Total Since  ", nullptr,
                                   "History 15-minutes  ", "History Hour  "};

} // namespace

std::optional<SavedResults> ReadSavedResults(QIODevice& in)
{
    SavedResults r;
    // Block A is 16 lines of 64 bytes, with line i landing at image byte i * 64, to fill the
    // 1024-byte image.
    for (int i = 0; i < 16; ++i)
        if (!fixedBlock(in, 128, 64, r.image, i * 64))
            return std::nullopt;
    if (!fixedBlock(in, 128, 64, r.runningTotal, 0) || !fixedBlock(in, 128, 50, r.current15, 0) ||
        !fixedBlock(in, 128, 50, r.currentHour, 0))
        return std::nullopt;
    // E, F and G are each ended by an empty line, so they can only be found in this order after
    // the four fixed blocks.
    if (!listBlock(in, 128, 64, 25, r.events) || !listBlock(in, 100, 50, SavedHistory15Capacity, r.history15) ||
        !listBlock(in, 100, 50, SavedHistoryHourCapacity, r.historyHour))
        return std::nullopt;
    r.siteName = SavedSiteName(r.image);
    return r;
}

std::optional<SavedResults> ReadSavedResultsFile(const QString& path)
{
    // Only a plain file is opened (a FIFO would hold the program); every
    // line read from it is bounded.
    QFile f;
    struct stat st {};
    if (!OpenPlainFile(path, f, &st))
        return std::nullopt;
    auto r = ReadSavedResults(f);
    if (r)
        r->saved = ModificationTime(st);
    return r;
}

QString SavedResultsCorruptText(const QString& path)
{
    return path + QStringLiteral(" is not a KV II saved result file or it is corrupt.");
}

QString SavedSiteName(const QByteArray& image)
{
    QByteArray field = image.mid(281, 25);
    const qsizetype zero = field.indexOf('\0');
    if (zero >= 0)
        field.truncate(zero);
    return ReportText(field);
}

bool SavedFramingHasCrc(const QByteArray& image)
{
    // The size check keeps image[2] inside a short image; an image of two bytes or fewer counts as
    // framing without CRC.
    return image.size() > 2 && FramingHasCrc(quint8(image[1]), quint8(image[2]));
}

std::array<QByteArray, 11> SavedRecordLines(QByteArrayView record)
{
    std::array<QByteArray, 11> lines;
    // A record shorter than 50 bytes gives eleven empty lines.
    if (record.size() < SavedRecordSize)
        return lines;
    const bool total = record.size() >= SavedRunningTotalSize;
    auto byte = [&](int i) { return quint8(record[i]); };
    for (int i = 0; i < 6; ++i)
        lines[0] += HexText(byte(i), 2);
    int at = 6;
    for (int q = 0; q < 9; ++q) {
        // For a 50-byte record the key takes 6 bytes, rows 0 and 4 take 3 bytes a side (12) and
        // the other seven rows take 2 (28), which leaves the status at bytes 46-49. A 64-byte
        // running total takes 6 + 9 * 6 = 60, so its status is at 60-63.
        const int width = (total || q == 0 || q == 4) ? 3 : 2;
        for (int side = 0; side < 2; ++side) {
            // The high byte is written first, so a 2-byte side stored as 34 12 reads "1234".
            for (int b = width - 1; b >= 0; --b) // low byte first in the file
                lines[1 + q] += HexText(byte(at + b), 2);
            at += width;
        }
    }
    // The status is two 16-bit words, each stored low byte first: bytes 01 02 03 04 give
    // "02010403".
    lines[10] = HexText(byte(at + 1), 2) + HexText(byte(at), 2) + HexText(byte(at + 3), 2) + HexText(byte(at + 2), 2);
    return lines;
}

void WriteSavedView(ReportWriter& out, const SavedResults& file, int view)
{
    // The events view prints its own page header. The hook is cleared right after, so it applies
    // to this one header only.
    if (view == 4)
        out.ownHeader = WriteEventsHeader;
    out.pageHeader();
    out.ownHeader = nullptr;
    const bool crc = SavedFramingHasCrc(file.image);
    auto page = [&](QByteArrayView record) {
        const auto lines = SavedRecordLines(record);
        // The page title is the view's name followed by the period key, which is the first of the
        // eleven lines.
        WriteRecordPage(out, QString::fromLatin1(ViewTitles[view - 1]) + PeriodKey{lines[0]}.shown(), lines, crc);
    };
    switch (view) {
    // View 7 does not use the record blocks; it writes the Setups report of the configuration
    // image to the writer's sink.
    case 7: SetupsReportWriter(SetupsValuesFromImage(file.image), out.sink).WriteAll(); return;
    case 1: page(file.current15); return;
    case 2: page(file.currentHour); return;
    case 3: page(file.runningTotal); return;
    case 4: {
        EventMemoryState events;
        for (int i = 0; i < SavedEventCapacity; ++i) {
            // Reading stops at the first record of eight zero bytes or after all 200. Records are
            // stored as upper-case hexadecimal and numbered from 1, because the count is
            // incremented before use.
            const QByteArray record = file.events.mid(i * 8, 8);
            if (record == QByteArray(8, '\0'))
                break;
            events.EventMemory[++events.EventCount] = record.toHex().toUpper();
        }
        WriteCapturedEvents(out, events);
        return;
    }
    case 5:
    case 6: {
        const QByteArray& block = view == 5 ? file.history15 : file.historyHour;
        const int capacity = view == 5 ? SavedHistory15Capacity : SavedHistoryHourCapacity;
        // Byte 2 of the first record shows whether the history holds any period. Without the mark,
        // five blank lines and the no-periods text, indented 25 columns, are written instead.
        if (quint8(block[2]) != ValidHistoryMark) {
            for (int i = 0; i < 5; ++i)
                out.line(QString());
            out.line(QString(25, QLatin1Char(' ')) + ReportTexts::NoPeriods);
            return;
        }
        // Records are paged in order, with two blank lines after each, until one lacks the mark or
        // the capacity (96 or 168) is reached.
        for (int i = 0; i < capacity; ++i) {
            const QByteArrayView record(block.constData() + i * SavedRecordSize, SavedRecordSize);
            if (quint8(record[2]) != ValidHistoryMark)
                break;
            page(record);
            out.line(QString());
            out.line(QString());
        }
        return;
    }
    default: return;
    }
}

} // namespace kv

namespace kv {

QString SavedResultsReport(const SavedResults& file, int view, const QDateTime& printed)
{
    // The report is collected in a recording sink and returned as its text after close. The extra
    // header line gives the file's modification time as the moment it was saved.
    RecordingSink sink;
    ReportWriter out(sink, view, file.siteName, printed);
    out.extraHeaderLines << QStringLiteral("Saved On ") + ReportDate(file.saved) + QStringLiteral(" At ") +
                                ReportTime(file.saved);
    WriteSavedView(out, file, view);
    sink.close();
    return sink.fileText();
}

} // namespace kv
