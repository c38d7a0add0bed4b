/*
 * Turns the unit's history replies (period lists, a new period, one period's counters and status,
 * plot lines) into list entries, panel texts and graph values, and maps graph positions to plot
 * slots. Replies are CR LF-separated lines, and period keys are 12-byte lines shown through
 * PeriodKey. HistoryList holds at most limit_ keys plus a selected index, which fill sets and
 * addNewPeriod shifts as keys are prepended. Graph positions span twips 690 to 8205, cut into one
 * equal slot per point.
 */
#include "results/HistoryReplies.h"

#include "core/NumberText.h"
#include "link/StatusPoll.h"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

constexpr int KeyLength = 12;
constexpr int SlotFirstTwip = 690;
constexpr int SlotLastTwip = 8205;
constexpr int SlotSpanTwips = SlotLastTwip - SlotFirstTwip;   // 7515

// Calls take(line) for each CR LF-ended line; returns what follows the last one.
template <typename F>
QByteArrayView forEachLine(const QByteArray& text, F take)
{
    qsizetype from = 0;
    for (;;) {
        // A final fragment without CR LF is never passed to take. For "A\r\nB\r\n>", take gets "A"
        // and "B", and ">" is returned.
        const qsizetype at = text.indexOf("\r\n", from);
        if (at < 0)
            break;
        take(QByteArrayView(text).sliced(from, at - from));
        from = at + 2;
    }
    return QByteArrayView(text).sliced(from);
}

std::optional<std::int16_t> signed16(std::optional<std::uint32_t> v)
{
    // Anything over 0xFFFF is rejected. The rest is read as two's complement, so 0xFFFF gives -1
    // and 0x8000 gives -32768.
    if (!v || *v > 0xFFFF)
        return std::nullopt;
    return std::int16_t(std::uint16_t(*v));
}

} // namespace

int HistoryPeriodLimit(int historyMode)
{
    // Mode 1 allows 168 entries; every other mode allows 96.
    return historyMode == 1 ? 168 : 96;
}

QString HistoryEntryText(QByteArrayView key)
{
    if (key.size() != KeyLength)
        return {};
    // Bytes 4-5 equal to "00" give a leading space; any other value gives '*'.
    const QChar flag = key.sliced(4, 2) == QByteArrayView("00") ? QLatin1Char(' ') : QLatin1Char('*');
    return flag + PeriodKey{key.toByteArray()}.shown();
}

bool SamePeriod(QByteArrayView a, QByteArrayView b)
{
    // Only the shown text is compared, so bytes that shown() leaves out never make two keys
    // differ.
    return a.size() == KeyLength && b.size() == KeyLength
        && PeriodKey{a.toByteArray()}.shown() == PeriodKey{b.toByteArray()}.shown();
}

PeriodListReply ReadPeriodListReply(const QByteArray& reply)
{
    PeriodListReply out;
    const QByteArrayView rest = forEachLine(reply, [&](QByteArrayView line) {
        if (line.size() == KeyLength)
            out.keys.append(line.toByteArray());
    });
    // Lines of any other length are skipped. The list counts as complete only when the text after
    // the last CR LF is exactly ">".
    out.complete = rest == QByteArrayView(">");
    return out;
}

std::optional<QByteArray> ReadNewPeriodReply(const QByteArray& reply)
{
    const qsizetype at = reply.indexOf("\r\n");
    // The first line must be exactly 12 bytes; whatever follows it is ignored.
    if (at != KeyLength)
        return std::nullopt;
    return reply.left(KeyLength);
}

QString HistoryCaptionPrefix(int category)
{
    // Categories 2 and 3 give no prefix.
    switch (category & 3) {
    case 0: return QStringLiteral("History 15-minutes  ");
    case 1: return QStringLiteral("History Hour  ");
    default: return {};
    }
}

PeriodPanel ReadPeriodReply(const QByteArray& reply, bool crcFraming, bool e1Names)
{
    PeriodPanel p;
    p.network.fill(QStringLiteral("--"));
    p.site.fill(QStringLiteral("--"));
    std::array<QByteArray, ReplyLineCapacity> lines;
    if (SplitReplyLines(reply, lines) != 12)
        return p;
    p.shown = true;

    const QByteArray& keyLine = lines[1];
    if (keyLine.size() == KeyLength) {
        p.key = keyLine;
        const PeriodKey key{keyLine};
        const auto type = HexField(keyLine, 5, 2);
        p.row4Label = ResultQuantityText(4, crcFraming);
        p.caption = (type ? HistoryCaptionPrefix(int(*type)) : QString()) + key.shown();
    }

    // Every value read is ORed in here; any nonzero bit turns the bar red, otherwise it stays
    // green.
    std::uint32_t any = 0;
    for (int r = 0; r < CounterRowCount; ++r) {
        const auto pair = ParseCounterLine(lines[r + 2]);
        if (!pair)
            continue;
        if (pair->network) {
            p.network[r] = FormatCounter(*pair->network);
            any |= *pair->network;
        }
        if (pair->site) {
            p.site[r] = FormatCounter(*pair->site);
            any |= *pair->site;
        }
    }

    const QByteArray& status = lines[11];
    if (const auto slips = signed16(HexField(status, 1, 4))) {
        const int counted = ClockSlipsCounted(*slips);
        p.site[ClockSlipsRow] = GroupedNumber(counted);
        any |= std::uint32_t(counted);
    }
    // Site and network bytes are read only when the status line has at least 8 bytes.
    const auto site = status.size() >= 8 ? HexField(status, 5, 2) : std::nullopt;
    const auto network = status.size() >= 8 ? HexField(status, 7, 2) : std::nullopt;
    if (site && network) {
        // Only alarm bits and the network's power-failure bit count toward red.
        any |= (*network & AlarmBitsMask) | (*site & AlarmBitsMask) | (*network & PowerFailureBit);
        p.alarms = AlarmRows(std::uint8_t(*network), std::uint8_t(*site), e1Names);
        p.status = PowerStatusLine(std::uint8_t(*network));
    }
    p.bar = any ? HistoryBarRed : HistoryBarGreen;
    return p;
}

int HistoryList::fill(const QList<QByteArray>& keys, QByteArrayView selectedKey)
{
    // Keys past limit_ are dropped. The selection defaults to 0 (-1 when empty) and stays 0 if
    // selectedKey matches nothing.
    keys_ = keys.mid(0, limit_);
    selected_ = keys_.isEmpty() ? -1 : 0;
    if (!selectedKey.isEmpty()) {
        for (qsizetype i = 0; i < keys_.size(); ++i) {
            if (SamePeriod(keys_[i], selectedKey)) {
                selected_ = int(i);
                break;
            }
        }
    }
    return selected_;
}

HistoryList::NewPeriod HistoryList::addNewPeriod(const QByteArray& key)
{
    // A key of the wrong length, or one showing the same period as the first key, changes nothing.
    if (key.size() != KeyLength || (!keys_.isEmpty() && SamePeriod(keys_.first(), key)))
        return NewPeriod::Ignored;
    keys_.prepend(key);
    NewPeriod result = NewPeriod::Inserted;
    if (selected_ >= 0)
        ++selected_;
    // With limit 96 and selected 95, the increment reaches 96 and is pulled back to 95, because
    // the key it pointed at falls off the end below. An unselected list (-1) stays -1.
    if (selected_ == limit_) {
        selected_ = limit_ - 1;
        result = NewPeriod::SelectionMoved;
    }
    if (keys_.size() > limit_)
        keys_.removeAt(limit_);
    return result;
}

std::optional<int> GraphSlotAt(int xTwips, int points)
{
    if (points <= 0 || xTwips < SlotFirstTwip || xTwips > SlotLastTwip)
        return std::nullopt;
    // (X - 690) / (7515 / N) - 0.5, halves to the even neighbour.
    const double at = double(xTwips - SlotFirstTwip) * points / SlotSpanTwips - 0.5;
    // With 96 points, x 4448 gives 3758*96/7515 - 0.5 = 47.5, which becomes 48. x 8205 gives 95.5,
    // which rounds to 96 and is rejected below.
    const int slot = int(std::nearbyint(at));
    if (slot < 0 || slot >= points)
        return std::nullopt;
    return slot;
}

int GraphTwipsAt(double x, double plotLeft, double plotWidth)
{
    // A zero, negative or NaN width gives -1, which lies below 690, so GraphSlotAt rejects it.
    if (!(plotWidth > 0))
        return -1;
    const double twips = SlotFirstTwip + (x - plotLeft) * SlotSpanTwips / plotWidth;
    // Far outside the chart: kept well within int, still outside the span.
    return int(std::lround(std::clamp(twips, -1.0e6, 1.0e6)));
}

QList<PlotPoint> ReadPlotDataReply(const QByteArray& reply, int quantity, int points)
{
    QList<PlotPoint> out;
    forEachLine(reply, [&](QByteArrayView line) {
        // A 20-byte line carries two 4-digit values and a 24-byte line two 6-digit values, network
        // first at 13 and site next. At most `points` lines are kept.
        if ((line.size() != 20 && line.size() != 24) || out.size() >= points)
            return;
        const int w = int(line.size() - KeyLength) / 2;
        PlotPoint p{line.toByteArray(), std::nullopt, std::nullopt};
        if (quantity == ClockSlipsRow) {
            if (const auto slips = signed16(HexField(line, 13, w)))
                p.site = ClockSlipsCounted(*slips);
        } else {
            if (const auto n = HexField(line, 13, w))
                p.network = *n;
            if (const auto s = HexField(line, 13 + w, w))
                p.site = *s;
        }
        out.append(p);
    });
    return out;
}

std::int64_t PlotBarValue(const std::optional<std::int64_t>& value)
{
    // A missing value draws as 0; larger values are capped at 999999.
    return value ? std::min<std::int64_t>(*value, 999999) : 0;
}

GraphReadout GraphReadoutAt(const QList<PlotPoint>& points, int quantity, int xTwips, int pointCount)
{
    GraphReadout r;
    const auto slot = GraphSlotAt(xTwips, pointCount);
    // A slot with no point read yet leaves the readout empty.
    if (!slot || *slot >= points.size())
        return r;
    const PlotPoint& p = points[*slot];
    r.key = p.line.left(KeyLength);
    r.period = PeriodKey{r.key}.shown();
    r.network = std::nullopt;
    r.site = std::nullopt;
    if (quantity == ClockSlipsRow) {
        if (p.site)
            r.site = GroupedNumber(*p.site);
        return r;
    }
    if (p.network)
        r.network = FormatCounter(std::uint32_t(*p.network));
    if (p.site)
        r.site = FormatCounter(std::uint32_t(*p.site));
    return r;
}

} // namespace kv
