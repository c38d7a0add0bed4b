#pragma once
// The simulated unit's history: closed 15-minute and hour periods, driven by the
// status poll through the unit's clock (each quarter of an hour that the polls
// roll over closes a 15-minute period, each hour an hour period; at most 96 and
// 168 are kept; the periods are closed when a history word next looks), and the
// history words that read them:
//   "ra1p" / "rahp"          the period keys, newest first
//   "rh1p NNN" / "rhhp NNN"  one period in exactly 12 lines; out of range "rh1p?"
//   "rn1p" / "rnhp"          the next closed period not yet reported, else a text
//   "rv1p q" / "rvhp q"      one line per period for quantity q, oldest first

#include "sim/SimStatus.h"
#include "sim/SimUnit.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <array>
#include <cstdint>
#include <memory>

namespace kvsim {

struct SimPeriod {
    QByteArray key;  // minute, hour, type byte, day, month, year
    std::array<std::uint32_t, 9> network{};
    std::array<std::uint32_t, 9> site{};
    std::int16_t slips = 0;
    std::uint8_t siteAlarms = 0;
    std::uint8_t networkAlarms = 0;
};

class SimHistory {
public:
    // Closed periods, newest first: [0] 15-minute periods, [1] hour periods.
    std::array<QList<SimPeriod>, 2> periods;

    // ---- fault knobs ----
    bool leadingLine = false;     // the list starts with a line that is no key
    bool empty = false;           // the unit reports no period at all
    int listChunk = 0;            // the list comes in chunks of this many bytes...
    int listChunkDelayMs = 0;     // ...this far apart
    QSet<QByteArray> refuse;      // words answered word + "?"

    // ---- what the connection has been told ----
    // Per mode, the key of the newest period that the list or "rn1p"/"rnhp"
    // has reported; "rn1p" answers the next newer one.
    std::array<QByteArray, 2> reported;
    int newPeriodReplies = 0;     // "rn1p"/"rnhp" answered with a key

    static constexpr std::array<int, 2> Limit{96, 168};

    // Adds a closed period on top, dropping the oldest beyond the limit.
    void close(int mode, const SimPeriod& period);
    // Fills the history with `quarters` 15-minute and `hours` hour periods that
    // closed before the status's current clock, newest first; "rn1p" and
    // "rnhp" report only periods that close after them.
    void seed(int quarters, int hours);
    // Closes the periods that the unit's clock has passed since the last look.
    void catchUp();

    std::shared_ptr<SimStatus> status;
    long seenMinutes = 0;   // the unit's clock at the last look, in minutes
    long closedCount = 0;   // periods closed so far (their results vary with it)

    QByteArray listReply(int mode) const;
    QByteArray periodReply(int mode, const QByteArray& word, const QByteArray& arg) const;
    QByteArray newPeriodReply(int mode);
    QByteArray plotReply(int mode, const QByteArray& word, const QByteArray& arg) const;
};

// Installs the history words on unit `index`, with 8 fifteen-minute and 6 hour
// periods closed already; the status's clock closes the later ones.
std::shared_ptr<SimHistory> installHistoryCommands(SimChain& chain, int index, std::shared_ptr<SimStatus> status);
// The history of a unit with the history words installed (nullptr otherwise).
// Use it under the host's lock (SimHost::withChain).
SimHistory* historyModel(SimUnit& unit);

} // namespace kvsim
