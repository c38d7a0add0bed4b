/*
 * Builds the simulated unit's status-poll reply from a SimStatus whose state moves on one poll at
 * a time. reply() decodes the mode and category digits, calls step() when lively to advance the
 * clock, counters, alarms and queued event records, then joins the status word, period key, nine
 * counter rows, alarm row, application lines, pending events and extra lines with CR LF. Each
 * reply records what it carried in the last* fields and empties the pending events, so each event
 * record goes out once. installStatusReplies binds reply() to the unit's "winr" word.
 */
#include "sim/SimStatus.h"

#include <algorithm>

namespace kvsim {

namespace {

// Upper-case hexadecimal, left-padded with zeros to at least `digits`; a wider value is not cut,
// so hex(0x1A3, 2) gives "1A3".
QByteArray hex(std::uint32_t value, int digits)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}

// Decimal padded to two digits: 7 gives "07", while 123 stays "123".
QByteArray two(int value) { return QByteArray::number(value).rightJustified(2, '0'); }

} // namespace

SimStatus::SimStatus()
{
    // A running total that has counted for a while: its first row soon passes
    // what the panel shows in full.
    counters[2].network[0] = 999950;
    counters[2].site[0] = 12345;
    counters[2].network[1] = 321;
}

QByteArray SimStatus::eventRecord(int code) const
{
    // Sixteen characters when every field fits: "00", seconds, minutes, hours, the code's low byte
    // as two hex digits, then day, month and year; code 56 at 14:30:05 on day 15, month 3, year 11
    // gives "0005301438150311".
    return "00" + two(second) + two(minute) + two(hour) + hex(std::uint32_t(code) & 0xFF, 2) + two(day) + two(month)
        + two(year);
}

// The record is stamped with the clock at queueing time, not when a reply carries it.
void SimStatus::queueEvent(int code) { pendingEvents << eventRecord(code); }

void SimStatus::rollQuarter()
{
    counters[0] = Counters{};
    if (minute == 0)
        counters[1] = Counters{};
    networkAlarms &= ~0x20;
    slips = 0;
}

void SimStatus::step()
{
    ++polls;
    const int n = polls;

    // The clock: a quarter of an hour lasts pollsPerQuarter polls.
    const int before = quarterStart();
    const int beforeHour = hour;
    // With the default 12 polls a quarter, each poll adds 75 seconds: 14:30:00 becomes 14:31:15,
    // and the twelfth poll reaches 14:45:00. std::max keeps a zero or negative pollsPerQuarter
    // from dividing by zero.
    second += 900 / std::max(1, pollsPerQuarter);
    minute += second / 60;
    second %= 60;
    hour += minute / 60;
    minute %= 60;
    if (hour >= 24) {
        hour = 0;
        // Every month is taken as 28 days long, and the year wraps from 99 to 0.
        if (++day > 28) {
            day = 1;
            if (++month > 12) {
                month = 1;
                year = (year + 1) % 100;
            }
        }
    }
    // rollQuarter reads the already advanced minute, so the hour counters clear only on arriving
    // at minute 0.
    if (quarterStart() != before || hour != beforeHour)
        rollQuarter();

    // Errors on the line.
    std::array<std::uint32_t, 9> net{}, site{};
    // Per-poll increments follow the poll number: at poll 6, network row 0 gains 5 + 6 % 7 * 3 =
    // 23, network rows 1, 4 and 5 gain 1, 3 and 1, site row 4 gains 1, and the other rows gain
    // nothing.
    net[0] = 5 + (n % 7) * 3;
    site[0] = n % 4 == 0 ? 2 : 0;
    net[1] = n % 2 == 0;
    site[1] = n % 5 == 0;
    net[2] = n % 11 == 0;
    net[4] = n % 3 == 0 ? 3 : 0;
    site[4] = n % 6 == 0;
    net[5] = n % 3 == 0;
    net[8] = n % 13 == 0;
    for (Counters& c : counters)
        for (int q = 0; q < 9; ++q) {
            // All three categories gain the same amounts, and each count stops at 0xFFFFFF instead
            // of wrapping.
            c.network[q] = std::min<std::uint32_t>(c.network[q] + net[q], 0xFFFFFF);
            c.site[q] = std::min<std::uint32_t>(c.site[q] + site[q], 0xFFFFFF);
        }

    // Alarms come and go, each with its event records.
    switch (n % 40) {
    // A 40-poll cycle: the network yellow alarm rises at poll 10 and clears at 20, the site signal
    // loss at 25 and 30, each with its status-word lamp bit and event; poll 33 sets slips to -3
    // until the next rollover.
    case 10:
        networkAlarms |= 0x08;
        statusWord |= 0x0004;
        queueEvent(56);  // network Yellow Alarm Detected
        break;
    case 20:
        networkAlarms &= ~0x08;
        statusWord &= ~0x0004;
        queueEvent(57);
        break;
    case 25:
        siteAlarms |= 0x02;
        statusWord |= 0x0040;
        queueEvent(41);  // site Signal Loss Detected
        break;
    case 30:
        siteAlarms &= ~0x02;
        statusWord &= ~0x0040;
        queueEvent(42);
        break;
    case 33:
        slips = -3;
        break;
    default:
        break;
    }
    // Every ninth poll queues one more event: poll 9 gives 11, poll 18 gives 27, and so on
    // alternately.
    if (n % 9 == 0)
        queueEvent(n % 18 == 0 ? 27 : 11);  // errored-seconds thresholds, network and site
}

QByteArray SimStatus::periodKey(int category, int mode) const
{
    // The type is the mode digit then the category digit, so mode 4 and category 2 give "42". The
    // hour and total keys open with 00, the total carries its start hour and day, and any other
    // category (0 or 3) takes the 15-minute form.
    const QByteArray type = hex(std::uint32_t(mode & 7), 1) + hex(std::uint32_t(category & 3), 1);
    switch (category) {
    case 1: return two(0) + two(hour) + type + two(day) + two(month) + two(year);
    case 2: return two(0) + two(totalSinceHour) + type + two(totalSinceDay) + two(month) + two(year);
    default: return two(quarterStart()) + two(hour) + type + two(day) + two(month) + two(year);
    }
}

QByteArray SimStatus::reply(const QByteArray& arg)
{
    // Each digit is read as hex and masked: "0A" gives mode 0 and category 10 & 3 = 2; a missing
    // or non-hex digit reads as 0.
    const int mode = arg.size() >= 1 ? QByteArray(1, arg[0]).toInt(nullptr, 16) & 7 : 0;
    const int category = arg.size() >= 2 ? QByteArray(1, arg[1]).toInt(nullptr, 16) & 3 : 0;
    if (lively)
        step();

    const Counters& c = counters[std::min(category, 2)];
    QList<QByteArray> lines;
    lines << QByteArray();  // line 0 is not read
    lines << hex(statusWord, 4) + hex(std::uint32_t(framingCode), 2) + hex(statusFlags, 2);
    lastKey = periodKey(category, mode);
    lines << lastKey;
    for (int q = 0; q < 9; ++q) {
        // The error counts of the 15-minute and hour records, and every count of
        // the running total, are 24-bit; the rest 16-bit.
        const bool wide = category >= 2 || q == 0 || q == 4;
        // A count past its field shows as the field's maximum: a 16-bit row at 70000 shows FFFF.
        const std::uint32_t cap = wide ? 0xFFFFFF : 0xFFFF;
        const int digits = wide ? 6 : 4;
        lines << hex(std::min(c.network[q], cap), digits) + hex(std::min(c.site[q], cap), digits);
    }
    // slips goes out as its 16-bit two's complement, so -3 shows as FFFD.
    lines << hex(std::uint16_t(slips), 4) + hex(siteAlarms, 2) + hex(networkAlarms, 2);

    // Lines from applicationLines replace the built-in mode lines only when non-empty; an empty
    // list falls back to them.
    const QList<QByteArray> application = applicationLines ? applicationLines(mode) : QList<QByteArray>();
    if (!application.isEmpty())
        lines += application;
    else switch (mode) {
    case 1:
        lines << "1;0000002A;0000;00001E";
        break;
    case 2:
        lines << QByteArray(24, '5') << QByteArray(24, 'A');
        break;
    case 3:
        lines << "010100" << "000000000000" << "010100" << "000000000000";
        break;
    case 4:
        lines << "00:01:10" << "002A";
        break;
    case 5:
        lines << "00001000" << "0003";
        for (int i = 0; i < 8; ++i)
            lines << "FFFFFFFFFF";
        break;
    case 6:
        lines << "0A0100";
        break;
    default:
        break;
    }
    // Pending events are counted, appended after the application lines and cleared, so none is
    // sent twice.
    lastEventCount = int(pendingEvents.size());
    eventsSent += lastEventCount;
    lines += pendingEvents;
    pendingEvents.clear();
    lines += extraLines;

    // A snapshot of what this reply carried; lastSent holds the counters of the clamped category.
    lastCategory = category;
    lastSent = c;
    lastSlips = slips;
    lastSiteAlarms = siteAlarms;
    lastNetworkAlarms = networkAlarms;
    QByteArray text;
    // CR LF goes between lines, not after the last, and the empty first line makes the text begin
    // with CR LF.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i)
            text += "\r\n";
        text += lines[i];
    }
    return text;
}

std::shared_ptr<SimStatus> installStatusReplies(SimUnit& unit)
{
    auto status = std::make_shared<SimStatus>();
    // The handler's captured shared pointer keeps the status alive as long as the unit holds the
    // handler.
    unit.setHandler("winr", [status](const QByteArray& arg) { return status->reply(arg); });
    return status;
}

} // namespace kvsim
