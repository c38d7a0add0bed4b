#pragma once
// What the history windows read from the unit, and the pure rules of those
// windows: the list entry of a period, the results panel of one period, the
// list's growth as periods close, the plot data and the graph's read-out slot.

#include "core/ResultsRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace kv {

// 96 fifteen-minute periods (mode 0, last 24 hours) or 168 hour periods (mode 1).
int HistoryPeriodLimit(int historyMode);

// ---- period keys and list entries ----

// The 16-character list entry of a 12-character key: "*" when its type byte is
// not exactly "00", else a blank, then the period text. Empty for another length.
QString HistoryEntryText(QByteArrayView key);
// Two keys name the same period when their period texts are equal; the type
// byte is not compared.
bool SamePeriod(QByteArrayView a, QByteArrayView b);

// The answer to "ra1p"/"rahp": every line of exactly 12 characters is a key,
// newest first; other lines are skipped. Complete when what follows the last
// CR LF is exactly ">".
struct PeriodListReply {
    QList<QByteArray> keys;
    bool complete = false;
};
PeriodListReply ReadPeriodListReply(const QByteArray& reply);

// The answer to "rn1p"/"rnhp": the key of a newly closed period when the first
// line is exactly 12 characters; nullopt otherwise.
std::optional<QByteArray> ReadNewPeriodReply(const QByteArray& reply);

// ---- the results panel of one period ----

constexpr std::uint32_t HistoryBarGrey = 0x808080;
constexpr std::uint32_t HistoryBarRed = 0xFF0000;
constexpr std::uint32_t HistoryBarGreen = 0x00C000;

// What the panel shows for one "rh1p"/"rhhp" reply.
struct PeriodPanel {
    bool shown = false;                 // the reply split into exactly 12 lines
    QByteArray key;                     // line 1 when it is 12 characters, else empty
    std::optional<QString> caption;     // set only when line 1 is a key
    std::optional<QString> row4Label;   // likewise
    std::array<QString, CounterRowCount> network;  // "--" when a row is not read
    std::array<QString, CounterRowCount + 1> site; // [9]: the clock slips
    std::array<AlarmRow, 5> alarms;     // all empty when the status bytes do not read
    QString status;                     // power-failure and partial-period note
    std::uint32_t bar = HistoryBarGrey;
};
PeriodPanel ReadPeriodReply(const QByteArray& reply, bool crcFraming, bool e1Names);

// "History 15-minutes  ", "History Hour  ", or nothing for categories 2 and 3.
QString HistoryCaptionPrefix(int category);

// ---- the period list while the window is open ----

// The entries (keys, newest first) and the selected index; the unit numbers its
// periods the same way, so the selected index is the period number to ask for.
class HistoryList {
public:
    explicit HistoryList(int historyMode = 0) : limit_(HistoryPeriodLimit(historyMode)) {}

    // Fills the list from a list reply and returns the index to select: the
    // entry whose period matches selectedKey, else 0; -1 when the list is empty.
    // At most the mode's limit of entries is kept.
    int fill(const QList<QByteArray>& keys, QByteArrayView selectedKey);

    // A newly closed period: inserted at the top, the selection follows its entry.
    // When the selection was on the oldest entry of a full list it moves up one
    // and that period must be read again (returns true); the oldest entry then
    // goes. A key naming the same period as the newest entry is ignored.
    enum class NewPeriod { Ignored, Inserted, SelectionMoved };
    NewPeriod addNewPeriod(const QByteArray& key);

    void select(int index) { selected_ = index; }
    int selected() const { return selected_; }
    int limit() const { return limit_; }
    const QList<QByteArray>& keys() const { return keys_; }

private:
    int limit_;
    int selected_ = -1;
    QList<QByteArray> keys_;
};

// ---- graph ----

// The read-out's slot under the pointer: X in twips from the chart's left edge;
// the bars span 690 to 8205 twips in `points` equal slots. nullopt outside that
// span and for the index just past the last slot.
std::optional<int> GraphSlotAt(int xTwips, int points);
// The pointer's X in twips from a position on screen: the chart's plot area,
// from plotLeft over plotWidth, is the span of the bars (690 to 8205 twips);
// left of it the twips fall below 690, right of it above 8205.
int GraphTwipsAt(double x, double plotLeft, double plotWidth);

// One line of the "rv1p q"/"rvhp q" answer: 20 or 24 characters.
struct PlotPoint {
    QByteArray line;
    std::optional<std::int64_t> network;  // never set for clock slips
    std::optional<std::int64_t> site;     // clock slips: signed, magnitude below 3 is 0
};
// The bar drawn for a value: capped at 999999, 0 when the value does not read.
std::int64_t PlotBarValue(const std::optional<std::int64_t>& value);
// The accepted lines, oldest first, at most `points` of them.
QList<PlotPoint> ReadPlotDataReply(const QByteArray& reply, int quantity, int points);

// The read-out under the pointer. Without a period there, all three texts
// read "--"; with one, a value that does not read (and the network value of
// clock slips) is nullopt: its label keeps what it shows.
struct GraphReadout {
    QByteArray key;  // empty when no period is under the pointer
    QString period = QStringLiteral("--");
    std::optional<QString> network = QStringLiteral("--");
    std::optional<QString> site = QStringLiteral("--");
};
GraphReadout GraphReadoutAt(const QList<PlotPoint>& points, int quantity, int xTwips, int pointCount);

} // namespace kv
