/*
 * Models the unit's closed history periods and answers the history words from them.
 * installHistoryCommands creates one SimHistory per unit, stores it in a process-wide map keyed by
 * the unit, seeds it from the status clock and registers four words per mode. Each handler except
 * the refused ones calls catchUp first, which compares the status clock with seenMinutes and
 * closes every 15-minute and hour span that ended in between. Period contents come from recorded,
 * driven by the running closedCount, and reported tracks what the list and rn words have handed
 * out.
 */
#include "sim/SimHistory.h"

#include <QByteArrayList>
#include <QMap>
#include <algorithm>

namespace kvsim {

namespace {

QByteArray hex(std::uint32_t value, int digits)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0');
}

QByteArray two(int value) { return QByteArray::number(value).rightJustified(2, '0'); }

// The unit's calendar as the status reply runs it: 28-day months.
struct Clock {
    int year, month, day, hour, minute;

    // Splits a minute count into 24-hour days, 28-day months and 12-month years, with years below
    // 100: 1500 gives year 0, month 1, day 2, hour 1, minute 0.
    static Clock fromMinutes(long m)
    {
        Clock c{};
        c.minute = int(m % 60); m /= 60;
        c.hour = int(m % 24); m /= 24;
        c.day = int(m % 28) + 1; m /= 28;
        c.month = int(m % 12) + 1; m /= 12;
        c.year = int(m % 100);
        return c;
    }
    // Inverse of fromMinutes for in-range fields: year 0, month 1, day 2, hour 1, minute 0 gives
    // 1500.
    long minutes() const { return ((((long(year) * 12 + month - 1) * 28 + day - 1) * 24 + hour) * 60) + minute; }
    QByteArray key(int category) const
    {
        // Twelve characters: minute, hour, 0 and the category digit, day, month, year; the clock
        // above with category 0 gives 000100020100.
        return two(minute) + two(hour) + "0" + hex(std::uint32_t(category), 1) + two(day) + two(month) + two(year);
    }
};

// Counter rows 0 and 4 are 24-bit (6 + 6 digits), the others 16-bit (4 + 4).
bool wideRow(int row) { return row == 0 || row == 4; }

QByteArray counterPair(std::uint32_t network, std::uint32_t site, bool wide)
{
    const int digits = wide ? 6 : 4;
    const std::uint32_t cap = wide ? 0xFFFFFF : 0xFFFF;
    // Values above the row's width are clamped to all F, so 0x12345 in a 16-bit row shows FFFF.
    return hex(std::min(network, cap), digits) + hex(std::min(site, cap), digits);
}

QByteArray joinLines(const QByteArrayList& lines) { return lines.join("\r\n"); }

// A period number: exactly three digits.
int periodNumber(const QByteArray& arg)
{
    // Exactly three decimal digits: "007" gives 7, while "7" or "0x7" gives -1.
    if (arg.size() != 3 || !std::all_of(arg.begin(), arg.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return arg.toInt();
}

QMap<SimUnit*, std::shared_ptr<SimHistory>>& models()
{
    // One map for the process, keyed by unit address; it keeps each history alive for the raw
    // pointer its handlers capture.
    static QMap<SimUnit*, std::shared_ptr<SimHistory>> m;
    return m;
}

} // namespace

void SimHistory::close(int mode, const SimPeriod& period)
{
    QList<SimPeriod>& list = periods[mode];
    // Newest first: the period goes to the front, and the oldest fall off the end past 96 or 168.
    list.prepend(period);
    while (list.size() > Limit[mode])
        list.removeLast();
}

namespace {

// The results of the n-th period that closed at the unit.
SimPeriod recorded(long startMinute, int category, long n)
{
    SimPeriod p;
    p.key = Clock::fromMinutes(startMinute).key(category);
    // Every field follows from n alone, so the same sequence of closings always gives the same
    // results; n%10 == 7 gives -16 slips.
    p.network[0] = std::uint32_t(5 + (n * 37) % 60);
    p.site[0] = std::uint32_t(n % 3);
    p.network[4] = std::uint32_t(n % 5 == 2 ? 0x0F4241 : 0);  // above what a panel shows
    p.network[5] = std::uint32_t(n % 4);
    p.slips = std::int16_t(n % 10 == 7 ? -16 : n % 10 == 3 ? 2 : 0);
    p.networkAlarms = std::uint8_t(n % 12 == 5 ? 0x08 : n % 12 == 8 ? 0x20 : 0);
    p.siteAlarms = std::uint8_t(n % 16 == 9 ? 0x02 : 0);
    return p;
}

long clockMinutes(const SimStatus& s) { return Clock{s.year, s.month, s.day, s.hour, s.minute}.minutes(); }

} // namespace

void SimHistory::seed(int quarters, int hours)
{
    const long now = clockMinutes(*status);
    seenMinutes = now;
    periods[0].clear();
    periods[1].clear();
    for (int i = std::min(quarters, Limit[0]); i >= 1; --i)
        close(0, recorded(now - now % 15 - 15L * i, 0, ++closedCount));
    for (int i = std::min(hours, Limit[1]); i >= 1; --i)
        close(1, recorded(now - now % 60 - 60L * i, 1, ++closedCount));
    for (int mode : {0, 1})
        reported[mode] = periods[mode].isEmpty() ? QByteArray() : periods[mode].first().key;
}

void SimHistory::catchUp()
{
    const long now = clockMinutes(*status);
    // A clock that stood still or went back closes nothing, and seenMinutes follows it back.
    if (now <= seenMinutes) {
        seenMinutes = std::min(seenMinutes, now);
        return;
    }
    // Every quarter and hour that began before the last look and has ended since.
    const struct { int mode; long length; } spans[] = {{0, 15}, {1, 60}};
    for (const auto& span : spans) {
        // The span that was running at the last look and every later one up to last have ended:
        // seen 100 and now 130 close quarters 90 and 105 and the hour starting at 60.
        const long last = now - now % span.length - span.length;   // the newest closed start
        long first = seenMinutes - seenMinutes % span.length;
        // Clamped so that one look adds at most the limit's worth of periods.
        first = std::max(first, last - span.length * (Limit[span.mode] - 1));
        for (long start = first; start <= last; start += span.length)
            close(span.mode, recorded(start, span.mode, ++closedCount));
    }
    seenMinutes = now;
}

QByteArray SimHistory::listReply(int mode) const
{
    QList<QByteArray> lines;
    if (leadingLine)
        lines << "History periods:";
    // With the empty knob set, only the optional leading line is sent.
    if (!empty)
        for (const SimPeriod& p : periods[mode])
            lines << p.key;
    return joinLines(lines);
}

QByteArray SimHistory::periodReply(int mode, const QByteArray& word, const QByteArray& arg) const
{
    const int n = periodNumber(arg);
    // Any argument that is not three digits or not an index into the list answers word?; index 000
    // is the newest period.
    if (empty || n < 0 || n >= periods[mode].size())
        return word + "?";
    const SimPeriod& p = periods[mode][n];
    QList<QByteArray> lines{word + " " + arg, p.key};
    for (int r = 0; r < 9; ++r)
        lines << counterPair(p.network[r], p.site[r], wideRow(r));
    // Slips as 16-bit two's complement, so -16 shows FFF0, followed by the site alarms and then
    // the network alarms.
    lines << hex(std::uint16_t(p.slips), 4) + hex(p.siteAlarms, 2) + hex(p.networkAlarms, 2);
    return joinLines(lines);
}

QByteArray SimHistory::newPeriodReply(int mode)
{
    const QList<SimPeriod>& list = periods[mode];
    qsizetype at = -1;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].key == reported[mode]) {
            at = i;
            break;
        }
    // Reported already up to the newest: nothing new.
    if (empty || list.isEmpty() || at == 0)
        return "No new period";
    // With an unknown reported key the newest period is answered; otherwise the one just newer, so
    // reported index 2 answers 1, then 0, then No new period.
    const SimPeriod& next = at > 0 ? list[at - 1] : list.first();
    reported[mode] = next.key;
    ++newPeriodReplies;
    return next.key;
}

QByteArray SimHistory::plotReply(int mode, const QByteArray& word, const QByteArray& arg) const
{
    // q is one digit: 0 to 8 pick a counter row, and 9 gives slips followed by 0000.
    if (arg.size() != 1 || arg[0] < '0' || arg[0] > '9')
        return word + "?";
    const int q = arg[0] - '0';
    QList<QByteArray> lines;
    if (!empty)
        for (auto it = periods[mode].crbegin(); it != periods[mode].crend(); ++it) {
            if (q == 9)
                lines << it->key + hex(std::uint16_t(it->slips), 4) + "0000";
            else
                lines << it->key + counterPair(it->network[q], it->site[q], wideRow(q));
        }
    return joinLines(lines);
}

std::shared_ptr<SimHistory> installHistoryCommands(SimChain& chain, int index, std::shared_ptr<SimStatus> status)
{
    SimUnit& unit = chain.unit(index);
    auto history = std::make_shared<SimHistory>();
    models()[&unit] = history;
    SimHistory* h = history.get();
    SimKnobs* knobs = &chain.knobs;
    h->status = std::move(status);
    h->seed(8, 6);  // a unit that has been recording for a while

    for (int mode : {0, 1}) {
        const QByteArray tag = mode == 0 ? "1" : "h";
        unit.setHandler("ra" + tag + "p", [h, knobs, mode, tag](const QByteArray&) -> QByteArray {
            // refuse is checked only by the ra and rh words; rn and rv always answer.
            if (h->refuse.contains("ra" + tag + "p"))
                return "ra" + tag + "p?";
            h->catchUp();
            // The chunk knobs apply once, to this list reply.
            if (h->listChunk > 0) {
                knobs->chunkOnce = h->listChunk;
                knobs->chunkOnceDelayMs = h->listChunkDelayMs;
            }
            // Every list marks its newest key as reported, so rn then waits for periods that close
            // after it.
            h->reported[mode] = h->empty || h->periods[mode].isEmpty() ? QByteArray() : h->periods[mode].first().key;
            return h->listReply(mode);
        });
        unit.setHandler("rh" + tag + "p", [h, mode, tag](const QByteArray& arg) -> QByteArray {
            if (h->refuse.contains("rh" + tag + "p"))
                return "rh" + tag + "p?";
            h->catchUp();
            return h->periodReply(mode, "rh" + tag + "p", arg);
        });
        unit.setHandler("rn" + tag + "p", [h, mode](const QByteArray&) {
            h->catchUp();
            return h->newPeriodReply(mode);
        });
        unit.setHandler("rv" + tag + "p", [h, mode, tag](const QByteArray& arg) {
            h->catchUp();
            return h->plotReply(mode, "rv" + tag + "p", arg);
        });
    }
    return history;
}

SimHistory* historyModel(SimUnit& unit)
{
    auto it = models().find(&unit);
    return it == models().end() ? nullptr : it.value().get();
}

} // namespace kvsim
