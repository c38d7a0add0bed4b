/*
 * Builds the texts of the single-channel signaling capture and the channel scan.
 * ReadSignalingEvent decodes one ten-digit event; the row, header, date and time-of-day texts
 * build on the capture start, with a fixed midnight when the start is invalid. FormatDeltaTime and
 * ElapsedText render durations. SignalingEventListing feeds the unit's listing lines into the held
 * event list up to CapturedEventSlots, and ReadScanStatus with DwellStatusText serves the scan
 * window.
 */
#include "livetests/SingleChannelRules.h"

#include "core/NumberText.h"

#include <QStringList>
#include <QTimeZone>

namespace kv {

namespace {

QString two(qint64 v) { return QString::number(v).rightJustified(2, u'0'); }

QDateTime base(const QDateTime& start)
{
    // Only EventTimeOfDay reaches this fallback; EventDate and CaptureHeaderLine test validity
    // themselves and print dashes.
    return start.isValid() ? start : QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
}

} // namespace

std::optional<SignalingEvent> ReadSignalingEvent(const QByteArray& text)
{
    if (text.size() != 10)
        return std::nullopt;
    const auto ms = ReadHexNumber(text.left(8));
    const auto network = ReadHexNumber(text.mid(8, 1));
    const auto site = ReadHexNumber(text.mid(9, 1));
    if (!ms || !network || !site)
        return std::nullopt;
    return SignalingEvent{*ms, int(*network), int(*site)};
}

QString SignalingBits(int nibble, bool fourBit, bool closingBlank)
{
    auto bit = [nibble](int mask) { return QChar((nibble & mask) ? u'1' : u'0'); };
    if (fourBit)
        return QString(bit(8)) + bit(4) + bit(2) + bit(1);
    // The 2-bit form uses only bits A and B; C and D are not shown.
    QString s = QString(u' ') + bit(8) + bit(4);
    if (closingBlank)
        s += u' ';
    return s;
}

QString EventTimeOfDay(const QDateTime& start, std::uint32_t milliseconds)
{
    // Only whole seconds go through addSecs and the remainder is appended: 3,723,045 ms from
    // midnight gives "01:02:03.045". Only the time of day is kept, so a capture past midnight
    // wraps to 00.
    const QTime t = base(start).addSecs(milliseconds / 1000).time();
    return t.toString("HH:mm:ss") + "." + QString::number(milliseconds % 1000).rightJustified(3, u'0');
}

QString SignalingEventRow(const SignalingEvent& e, const QDateTime& start, bool marked, bool fourBit)
{
    return EventTimeOfDay(start, e.milliseconds) + (marked ? "    * " : "      ") + SignalingBits(e.network, fourBit)
        + "    " + SignalingBits(e.site, fourBit, false);
}

QString CaptureHeaderLine(const QDateTime& start, bool fourBit)
{
    const QString date = start.isValid() ? start.toString("MM/dd/yy") : QString("--/--/--");
    return date + (fourBit ? "          ABCD    ABCD" : "           AB      AB ");
}

QString EventDate(const QDateTime& start, std::uint32_t milliseconds)
{
    if (!start.isValid())
        return "--/--/--";
    return start.addSecs(milliseconds / 1000).toString("MM/dd/yy");
}

QString ElapsedText(std::uint64_t ms)
{
    // Hours do not wrap: 90,000,000 ms gives "25:00:00".
    return two(qint64(ms / 3600000)) + ":" + two(qint64(ms % 3600000 / 60000)) + ":" + two(qint64(ms % 60000 / 1000));
}

QString FormatDeltaTime(std::int64_t t1, std::int64_t t2)
{
    if (t1 == t2)
        return "0";
    const QString sign = t2 > t1 ? "+ " : "- ";
    std::uint64_t d = t2 > t1 ? std::uint64_t(t2 - t1) : std::uint64_t(t1 - t2);
    if (d < 1000)
        return sign + QString::number(d).rightJustified(3, u'0') + " Milliseconds";
    const std::uint64_t units[] = {86400000, 3600000, 60000, 1000};
    QString text = sign;
    bool started = false;
    // Leading zero units are skipped, but once one unit is printed every smaller one is, zeros
    // included: 3,600,250 ms gives "01:00:00.250".
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t count = d / units[i];
        if (!started && count == 0)
            continue;
        started = true;
        d %= units[i];
        text += QString::number(count).rightJustified(2, u'0') + (i < 3 ? ":" : ".");
    }
    return text + QString::number(d).rightJustified(3, u'0');
}

SignalingEventListing::Piece SignalingEventListing::take(QByteArray& buffer, QList<QByteArray>& events)
{
    const ListingStream::Piece piece = stream_.take(buffer);
    Piece out;
    out.ended = piece.ended;
    for (const QByteArray& line : piece.lines) {
        if (!ReadSignalingEvent(line))
            continue;
        // full_ stays set across pieces until reset, so overflow is reported only once, and the
        // break drops the rest of this piece.
        if (events.size() >= CapturedEventSlots) {
            out.overflow = !full_;
            full_ = true;
            break;
        }
        events << line;
        ++out.added;
    }
    return out;
}

std::optional<ScanStatus> ReadScanStatus(const QByteArray& line)
{
    if (line.size() != 6 || !std::isdigit(uchar(line[0])) || !std::isdigit(uchar(line[1])))
        return std::nullopt;
    ScanStatus s;
    s.state = line.left(2).toInt();
    // Only the state must be decimal; a channel or seconds field that is not hexadecimal stays
    // empty while the state is still read.
    if (const auto c = ReadHexNumber(line.mid(2, 2)))
        s.channel = int(*c);
    if (const auto d = ReadHexNumber(line.mid(4, 2)))
        s.seconds = int(*d);
    return s;
}

const QStringList& DwellTimeTexts()
{
    static const QStringList texts{"Continuous", "15 Seconds", "30 Seconds", "60 Seconds"};
    return texts;
}

QString DwellStatusText(int dwellIndex, int secondsDwelt)
{
    if (dwellIndex <= 0)
        return "Dwell Time: Continuous";
    // Choice 1 is 15 seconds, 2 is 30, and any higher choice 60. Choice 2 after 12 seconds gives
    // "Dwell Time: 18"; after 30 or more it gives an empty text.
    const int total = dwellIndex == 1 ? 15 : dwellIndex == 2 ? 30 : 60;
    const int left = total - secondsDwelt;
    return left > 0 ? "Dwell Time: " + QString::number(left) : QString();
}

} // namespace kv
