/*
 * Formats the text of every printed report through a ReportWriter: report names, the print
 * window's status text, page headers, results pages of current and history periods, the period
 * count of a list reply, captured events, PRI listing lines and the captured-signaling listing.
 * ReportWriter holds the header lines and page number and writes lines to the sink. The write
 * functions call its pageHeader when a sheet's line count is reached on a paged sink. The
 * signaling listing installs its own heading as the writer's ownHeader and writes its events in
 * batches, so a caller can spread a long capture over several steps.
 */
#include "results/ReportPages.h"

#include "core/NumberText.h"
#include "core/EventRecord.h"
#include "core/EventText.h"
#include "core/ResultsRecord.h"
#include "core/UnitText.h"

#include <algorithm>

namespace kv {

namespace {

// One report's three texts: its name in the title line, its name in the status text and its text
// in the list.
struct ReportRow {
    const char* name;
    const char* status;
    const char* list;
};

constexpr ReportRow Reports[ReportTypeCount] = {
    {"Current 15-minute Results", "Current 15-minutes", "Current 15-minutes"},
    {"Current Hour Results", "Current Hour", "Current Hour"},
    {"Running Total Results", "Running Total", "Running Total"},
    {"Captured Events", "Captured Events", "Captured Events"},
    {"History 15-minute Periods", "History 15-minute Periods", "History 15-minutes"},
    {"History Hour Periods", "History Hour Periods", "History Hours"},
    {"Setups", "Setups", "Kelvara II Setups"},
    {"PRI ISDN Condensed", "PRI ISDN Condensed", "PRI ISDN Condensed"},
    {"PRI ISDN Expanded", "PRI ISDN Expanded", "PRI ISDN Expanded"},
    {"Captured Signaling", "Captured Signaling", "Captured Signaling Results"},
};

// Report types 1 to ReportTypeCount map to rows 0 onward; any other type gives null, so the three
// name functions return an empty string.
const ReportRow* reportRow(int type) { return type >= 1 && type <= ReportTypeCount ? &Reports[type - 1] : nullptr; }

// A negative count gives no blanks, so a value too long for its space is appended directly after
// the text before it.
QString blanks(qsizetype n) { return QString(std::max<qsizetype>(n, 0), QLatin1Char(' ')); }

// Appends the value so that it ends in the column.
void placeEnding(QString& line, const QString& value, int endColumn)
{
    // Example: a 7-character line with value "12" ending at column 55 gets 46 blanks, so the value
    // fills columns 54 and 55.
    line += blanks(endColumn - value.size() - line.size());
    line += value;
}

// The heading in WriteRecordPage lines up with these columns: 48 blanks plus "Network" ends at 55,
// and 11 more blanks plus "Site" ends at 70.
constexpr int NetworkColumn = 55;
constexpr int SiteColumn = 70;
const QString Indent7 = "       ";

// A counter that does not read prints "--" in its column.
QString counterText(const std::optional<std::uint32_t>& v) { return v ? FormatCounter(*v) : QStringLiteral("--"); }

std::uint8_t byteOr0(QByteArrayView line, int first)
{
    // Two hex characters starting at `first`; a field that does not read as hex gives 0, which
    // means no alarm bits are set.
    const auto v = HexField(line, first, 2);
    return (v && line.size() >= first + 1) ? std::uint8_t(*v) : 0;
}

} // namespace

QString ReportName(int type) { const ReportRow* r = reportRow(type); return r ? QString::fromLatin1(r->name) : QString(); }
QString ReportStatusName(int type) { const ReportRow* r = reportRow(type); return r ? QString::fromLatin1(r->status) : QString(); }
QString ReportListText(int type) { const ReportRow* r = reportRow(type); return r ? QString::fromLatin1(r->list) : QString(); }

// Centred on 80 columns. Example: a 20-character text gets 30 blanks, and text longer than 80
// columns gets none.
QString Centred(const QString& text) { return blanks((80 - text.size()) / 2) + text; }

QString ReportDate(const QDateTime& t) { return t.isValid() ? t.toString(QStringLiteral("MM/dd/yy")) : QString(); }
QString ReportTime(const QDateTime& t) { return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : QString(); }

// Rounds 100 * index / count to the nearest whole number, with ties going to the even one.
// Example: 1 of 8 gives 12 (12.5 rounds to even); 3 of 8 gives 38 (37.5 rounds up); 1 of 3 gives
// 33. A count of 0 or less gives 0.
int PercentDone(int index, int count)
{
    if (count <= 0)
        return 0;
    const long long n = 100LL * index;
    long long q = n / count;
    const long long r2 = 2 * (n % count);
    if (r2 > count || (r2 == count && (q & 1)))
        ++q;
    return int(q);
}

QString PrintTargetLine(const PrintStatusInput& in)
{
    if (in.toFile)
        return ShownOneLine(in.filePath);
    // A printer without a port (a queue with no location) is named alone.
    return ShownOneLine(in.printerPort.trimmed().isEmpty() ? in.printerName
                                                           : in.printerName + QStringLiteral(" on ") + in.printerPort);
}

QString PrintStatusText(const PrintStatusInput& in)
{
    QStringList lines;
    const QString name = QStringLiteral("Printing ") + ReportStatusName(in.reportType);
    // "Printing ... to" comes before a file path and "to the" before a printer name; the target
    // goes on its own line.
    lines << name + (in.toFile ? QStringLiteral(" to") : QStringLiteral(" to the")) << PrintTargetLine(in);
    // While sheets are being drawn, only the sheet line follows the target. The sheet is held
    // within 1 to sheetCount, so sheet 0 of 3 shows "Printing Sheet 1 of 3".
    if (in.sheetCount > 0) {
        lines << QString()
              << QStringLiteral("Printing Sheet ") + GroupedNumber(std::clamp(in.sheet, 1, in.sheetCount)) +
                     QStringLiteral(" of ") + GroupedNumber(in.sheetCount);
        return lines.join(QLatin1Char('\n'));
    }
    QString step;
    switch (in.reportType) {
    case 1: step = QStringLiteral("Retrieving Current 15-minutes Results"); break;
    case 2: step = QStringLiteral("Retrieving Current Hour Results"); break;
    case 3: step = QStringLiteral("Retrieving Running Total Results"); break;
    case 8:
    case 9:
        // The PRI reports show the last frame text noted, or a general text before any frame is
        // noted.
        step = in.step.isEmpty() ? QStringLiteral("Retrieving Frames") : QStringLiteral("Retrieving Frame: ") + in.step;
        break;
    case 10: step = QStringLiteral("Retrieving Captured Signaling Events"); break;
    default: break;
    }
    if (!step.isEmpty())
        lines << QString() << step;
    // History reports add the percentage only when it rounds to a nonzero value.
    if (in.reportType == 5 || in.reportType == 6) {
        const int share = PercentDone(in.periodIndex, in.periodCount);
        if (share != 0)
            lines << QString() << QString::number(share) + QStringLiteral("% Complete");
    }
    return lines.join(QLatin1Char('\n'));
}

ReportWriter::ReportWriter(ReportSink& s, int type, const QString& siteName, const QDateTime& printed)
    : sink(s), reportType(type)
{
    // The header texts are built once here, and pageHeader repeats them on every page.
    titleLine = ReportTexts::Title + QStringLiteral(" - ") + ReportName(type);
    siteLine = QStringLiteral("Site:  ") + siteName;
    printedLine = QStringLiteral("Printed On ") + ReportDate(printed) + QStringLiteral(" At ") + ReportTime(printed);
}

void ReportWriter::pageHeader()
{
    // The sink gets a new page from the second header onward, and only when paged; a file gets the
    // header lines with no page break and no page number.
    ++pageNumber;
    if (pageNumber > 1 && paged())
        sink.newPage();
    line(QString());
    line(Centred(titleLine));
    line(Centred(siteLine));
    for (const QString& extra : extraHeaderLines)
        line(Centred(extra));
    line(Centred(printedLine));
    if (paged())
        line(Centred(QStringLiteral("Page ") + QString::number(pageNumber)));
    // An ownHeader replaces the two blank lines that otherwise end the header.
    if (ownHeader) {
        ownHeader(*this);
    } else {
        line(QString());
        line(QString());
    }
}

// lines is a copy, so the shift below leaves the caller's array as it was.
void WriteResultsPage(ReportWriter& out, ReplyLineArray lines, bool crcFraming)
{
    const bool history = out.reportType == 5 || out.reportType == 6;
    if (history) {
        // Each history line moves down one index (1 to 12 become 2 to 13), so the same record
        // slice 2 to 12 reads both kinds of reply.
        for (int i = 12; i >= 1; --i)
            lines[i + 1] = lines[i];
    }
    std::array<QByteArray, 11> record;
    for (int i = 0; i < 11; ++i)
        record[i] = lines[2 + i];
    // record[0] is the period key, record[10] the status line, and the counter rows lie between
    // them.
    const QByteArray& key = record[0];
    QString periodLine;
    if (key.size() == 12) {
        // The type is the two hex characters at key position 5. History pages pick Hour when its
        // low two bits are nonzero, and 15-minutes otherwise, including when the type does not
        // read; a current page with an unreadable type gets no caption.
        const auto type = HexField(key, 5, 2);
        QString caption;
        if (history)
            caption = (type && (*type & 3)) ? QStringLiteral("History Hour  ") : QStringLiteral("History 15-minutes  ");
        else if (type)
            caption = PeriodCaptionPrefix(int(*type & 3));
        // A key of any length other than 12 leaves periodLine null, so WriteRecordPage writes no
        // period line.
        periodLine = Indent7 + caption + PeriodKey{key}.shown();
    }
    WriteRecordPage(out, periodLine, record, crcFraming);
}

void WriteRecordPage(ReportWriter& out, const QString& periodLine, const std::array<QByteArray, 11>& record,
                     bool crcFraming)
{
    const QByteArray& status = record[10];
    if (!periodLine.isNull())
        out.line(periodLine);
    // In the status line the network alarm byte is at position 7 and the site alarm byte at
    // position 5; the clock slips are four hex characters at position 1.
    const std::uint8_t networkByte = byteOr0(status, 7);
    const std::uint8_t siteByte = byteOr0(status, 5);
    const QString power = PowerStatusLine(networkByte);
    if (!power.isEmpty())
        out.line(Indent7 + power);
    out.line(QString());
    out.line(blanks(48) + QStringLiteral("Network") + blanks(11) + QStringLiteral("Site"));
    for (int row = 0; row < CounterRowCount; ++row) {
        const auto pair = ParseCounterLine(record[1 + row]);
        // A counter row that does not parse is left out of the page entirely, not shown as "--".
        if (!pair)
            continue;
        QString l = Indent7 + ResultQuantityText(row, crcFraming);
        placeEnding(l, counterText(pair->network), NetworkColumn);
        placeEnding(l, counterText(pair->site), SiteColumn);
        out.line(l);
    }
    QString slips = Indent7 + QStringLiteral("Clock Slips:");
    if (status.size() >= 4) {
        if (const auto raw = HexField(status, 1, 4))
            placeEnding(slips, GroupedNumber(ClockSlipsCounted(std::int16_t(std::uint16_t(*raw)))), SiteColumn);
    }
    out.line(slips);
    bool first = true;
    // Each alarm set on either side gets its own row, with the name in the network column, the
    // site column or both; only the first such row carries "Status:".
    for (const AlarmName& a : AlarmNames) {
        const bool onNetwork = networkByte & a.bit;
        const bool onSite = siteByte & a.bit;
        if (!onNetwork && !onSite)
            continue;
        QString l = first ? Indent7 + QStringLiteral("Status:") : QString();
        first = false;
        const QString name = QString::fromLatin1(a.name);
        if (onNetwork)
            placeEnding(l, name, NetworkColumn);
        if (onSite)
            placeEnding(l, name, SiteColumn);
        out.line(l);
    }
    // When no alarm bit is set on either side, one row shows "All OK" in both columns.
    if (first) {
        QString l = Indent7 + QStringLiteral("Status:");
        placeEnding(l, QStringLiteral("All OK"), NetworkColumn);
        placeEnding(l, QStringLiteral("All OK"), SiteColumn);
        out.line(l);
    }
}

int CountListedPeriods(const QByteArray& buffer)
{
    int count = 0;
    qsizetype from = 0;
    // Only lines of exactly 12 characters before a CR LF count as periods, up to
    // MaxPrintedPeriods; text after the last CR LF is not counted.
    while (count < MaxPrintedPeriods) {
        const qsizetype end = buffer.indexOf("\r\n", from);
        if (end < 0)
            break;
        if (end - from == 12)
            ++count;
        from = end + 2;
    }
    return count;
}

void WriteNoPeriods(ReportWriter& out)
{
    for (int i = 0; i < 10; ++i)
        out.line(QString());
    out.line(blanks(25) + ReportTexts::NoPeriods);
}

void WriteEventsHeader(ReportWriter& out)
{
    out.line(QString());
    out.line(QString());
    out.line(QStringLiteral("  --Date--") + blanks(4) + QStringLiteral("--Time--") + blanks(5) +
             QStringLiteral("----------------------Event----------------------"));
    out.line(QString());
}

void WriteCapturedEvents(ReportWriter& out, const EventMemoryState& events)
{
    int onPage = 0;
    const int count = std::clamp(events.EventCount, 0, EventMemoryCapacity);
    for (int i = 1; i <= count; ++i) {
        const QByteArray& r = events.EventMemory[i];
        // The stamp takes fixed record positions: characters 12–13, 10–11 and 14–15 for the date,
        // and 6–7, 4–5 and 2–3 for the time.
        const QString stamp = QStringLiteral("  ") + ReportText(r.mid(12, 2)) + '/' + ReportText(r.mid(10, 2)) + '/' +
                              ReportText(r.mid(14, 2)) + blanks(4) + ReportText(r.mid(6, 2)) + ':' +
                              ReportText(r.mid(4, 2)) + ':' + ReportText(r.mid(2, 2));
        out.text(stamp);
        // An unreadable event code becomes 255. The network text is used when it is non-empty;
        // otherwise the site text for the same code is used.
        const int code = EventCodeOf(r).value_or(255);
        const QString network = EventText(code, 0);
        if (!network.isEmpty())
            out.line(blanks(5) + QStringLiteral("Network:  ") + network);
        else
            out.line(blanks(5) + QStringLiteral("Site:     ") + EventText(code, 1));
        // After every EventLinesPerSheet events a paged sink starts a new page; a file keeps one
        // header.
        if (++onPage >= EventLinesPerSheet) {
            onPage = 0;
            if (out.paged())
                out.pageHeader();
        }
    }
}

qsizetype WritePriLines(ReportWriter& out, QByteArrayView text, qsizetype from, qsizetype maxLines,
                        const std::function<void(const QString&)>& step)
{
    // A negative maxLines means no limit. The loop stops at the first line with no CR LF, so a
    // partial last line is never written.
    for (qsizetype written = 0; maxLines < 0 || written < maxLines; ++written) {
        const qsizetype end = text.indexOf(QByteArrayView("\r\n"), from);
        if (end < 0)
            break;
        const QByteArrayView line = text.sliced(from, end - from);
        if (step) {
            // The condensed report (type 8) notes the first five characters of each line; the
            // expanded report notes only lines starting "FRAME: ", taking up to five characters
            // after that prefix.
            if (out.reportType == 8)
                step(ReportText(line.first(std::min<qsizetype>(5, line.size()))));
            else if (line.startsWith("FRAME: "))
                step(ReportText(line.sliced(7, std::min<qsizetype>(5, line.size() - 7))));
        }
        out.line(ReportText(line));
        from = end + 2;
    }
    return from;
}

bool WritePriPieces(ReportWriter& out, QByteArray& buffer, const std::function<void(const QString&)>& step)
{
    // All whole lines are written and removed from the buffer; it returns true when only the
    // prompt ">" remains.
    const qsizetype from = WritePriLines(out, buffer, 0, -1, step);
    if (from > 0)
        buffer.remove(0, from);
    return buffer == ">";
}

namespace {

// Appends v as exactly `digits` decimal digits, leading zeros included, with no
// temporary string: the signaling rows are many.
void appendDigits(QString& line, int v, int digits)
{
    // Example: v 7 with 3 digits gives "007"; a wider value loses its high digits, so 1234 with 3
    // digits gives "234".
    for (int d = digits - 1; d >= 0; --d) {
        int p = 1;
        for (int i = 0; i < d; ++i)
            p *= 10;
        line += QChar(u'0' + (v / p) % 10);
    }
}

// Appends "HH:mm:ss.zzz"; an invalid time leaves out the clock and keeps ".zzz".
void appendClock(QString& line, const QTime& time, int millis)
{
    if (time.isValid()) {
        appendDigits(line, time.hour(), 2);
        line += u':';
        appendDigits(line, time.minute(), 2);
        line += u':';
        appendDigits(line, time.second(), 2);
    }
    line += u'.';
    appendDigits(line, millis, 3);
}

// The bits of a nibble: " AB " (the site's without its last blank) or "ABCD".
void appendSignalingBits(QString& line, int v, bool abOnly, bool site)
{
    // Bits 8, 4, 2 and 1 are A, B, C and D. Example: v 0xA gives " 10 " for AB-only network bits,
    // " 10" for site bits, and "1010" for all four.
    auto b = [v](int mask) { return (v & mask) ? u'1' : u'0'; };
    if (abOnly) {
        line += u' ';
        line += b(8);
        line += b(4);
        if (!site)
            line += u' ';
    } else {
        line += b(8);
        line += b(4);
        line += b(2);
        line += b(1);
    }
}

} // namespace

// The captured-signaling report as it is written: its page heading, a heading
// at each new day and one row per event, counted against the sheet.
class SignalingReport {
public:
    // AB-only output applies only when the framing text is exactly "  SF"; paged sinks indent
    // every row by 20 blanks.
    SignalingReport(ReportWriter& out, const SignalingCapture& capture)
        : out_(out),
          capture_(capture),
          abOnly_(capture.framing == "  SF"),
          indent_(out.paged() ? blanks(20) : QString()),
          dated_(capture.start.isValid()),
          // Invalid start: times count from midnight and no date prints.
          base_(dated_ ? capture.start : QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC)),
          listingDate_(capture.start),
          abcd_(abOnly_ ? QStringLiteral(" AB ") : QStringLiteral("ABCD"))
    {
    }

    void writeHeading(ReportWriter& w) const;
    void writeEvent(const QByteArray& e);

private:
    QString dateText(const QDateTime& t) const { return dated_ ? ReportDate(t) : QString(); }
    void startDay(const QDateTime& at);
    QString rowText(const QTime& time, qint64 msecs, int network, int site) const;

    ReportWriter& out_;
    const SignalingCapture& capture_;
    const bool abOnly_;
    const QString indent_;
    const QString dashes_ = QString(40, QLatin1Char('-'));
    const bool dated_;
    const QDateTime base_;
    // The day the listing is at; the page heading shows it.
    QDateTime listingDate_;
    const QString abcd_;
    const QString gapAfterTime_ = blanks(12);
    const QString gapAfterNetwork_ = blanks(7);
    // Lines on the sheet so far.
    int count_ = 0;
};

void SignalingReport::writeHeading(ReportWriter& w) const
{
    w.line(QString());
    w.line(Centred(QStringLiteral("Captured on ") + dateText(capture_.start) + QStringLiteral(" At ") +
                   (dated_ ? ReportTime(capture_.start) : QStringLiteral("00:00:00"))));
    // The channel is padded to two digits, so channel 5 prints "05".
    w.line(Centred(QStringLiteral("Captured Channel Number: ") +
                   QStringLiteral("%1").arg(capture_.channel, 2, 10, QLatin1Char('0'))));
    w.line(QString());
    w.line(indent_ + blanks(23) + QStringLiteral("Network     Site "));
    // The listing date is padded to 8 columns so the AB or ABCD headings sit above the bit columns
    // of the rows.
    w.line(indent_ + dateText(listingDate_).leftJustified(8, QLatin1Char(' ')) + blanks(16) + abcd_ + blanks(7) +
           abcd_ + QLatin1Char(' '));
    w.line(indent_ + dashes_);
}

void SignalingReport::writeEvent(const QByteArray& e)
{
    // An event with no readable time at position 1 (eight hex characters) is skipped; unreadable
    // network or site nibbles at positions 9 and 10 print as 0.
    const auto ms = HexField(e, 1, 8);
    if (!ms || e.size() < 8)
        return;
    const qint64 msecs = qint64(*ms);
    // Only whole seconds move the date and time; the milliseconds go into the row. Example:
    // 3723456 ms from midnight prints as 01:02:03.456.
    const QDateTime at = base_.addSecs(msecs / 1000);
    if (dated_ && at.date() != listingDate_.date())
        startDay(at);
    const int network = int(HexField(e, 9, 1).value_or(0));
    const int site = int(HexField(e, 10, 1).value_or(0));
    out_.line(rowText(at.time(), msecs, network, site));
    // count_ includes the date headings added by startDay; once it passes SignalingLinesPerSheet,
    // a paged sink starts a new page and the count restarts.
    if (++count_ > SignalingLinesPerSheet) {
        count_ = 0;
        if (out_.paged())
            out_.pageHeader();
    }
}

// A new day: its date under the rows while the sheet has room (a file has no
// sheets), otherwise a new page whose heading shows it.
void SignalingReport::startDay(const QDateTime& at)
{
    // The date is stored first because the page heading written below shows listingDate_.
    listingDate_ = at;
    // On a file the in-sheet date heading is always used, and the count restarts once past
    // SignalingHeadingLimit; a paged sheet with too few lines left starts a new page instead.
    if (count_ < SignalingHeadingLimit || !out_.paged()) {
        if (count_ >= SignalingHeadingLimit)
            count_ = 0;
        out_.line(QString());
        out_.line(indent_ + ReportDate(at));
        out_.line(indent_ + dashes_);
        count_ += 3;
    } else {
        count_ = 0;
        out_.pageHeader();
    }
}

QString SignalingReport::rowText(const QTime& time, qint64 msecs, int network, int site) const
{
    QString line;
    line.reserve(indent_.size() + 40);
    line += indent_;
    appendClock(line, time, int(msecs % 1000));
    line += gapAfterTime_;
    appendSignalingBits(line, network, abOnly_, false);
    line += gapAfterNetwork_;
    appendSignalingBits(line, site, abOnly_, true);
    return line;
}

SignalingListing::SignalingListing(ReportWriter& out, const SignalingCapture& capture)
    : out_(out), capture_(capture), report_(std::make_unique<SignalingReport>(out, capture_))
{
    // The header calls the report through a raw pointer; the destructor clears ownHeader so the
    // writer no longer reaches the report once report_ is gone.
    out_.ownHeader = [report = report_.get()](ReportWriter& w) { report->writeHeading(w); };
    out_.pageHeader();
}

SignalingListing::~SignalingListing() { out_.ownHeader = nullptr; }

bool SignalingListing::write(qsizetype maxEvents)
{
    const qsizetype count = capture_.events.size();
    // next_ persists between calls, and a negative maxEvents writes all the rest. Example: 600
    // events, next_ 256 and a batch of 256 write events 256 to 511.
    const qsizetype last = maxEvents < 0 ? count : std::min(count, next_ + maxEvents);
    for (; next_ < last; ++next_)
        report_->writeEvent(capture_.events[next_]);
    return next_ >= count;
}

void WriteCapturedSignaling(ReportWriter& out, const SignalingCapture& capture)
{
    // The temporary listing writes every event and is destroyed at the end of the statement, which
    // clears the writer's ownHeader.
    SignalingListing(out, capture).write(-1);
}

} // namespace kv
