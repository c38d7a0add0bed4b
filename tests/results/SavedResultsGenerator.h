#pragma once
// Saved-results files for tests and for the simulated unit's flash drive:
// built from records (image, running total, current records, events, two
// histories), with knobs for block lengths, line lengths, non-hexadecimal
// pairs, line ends and truncation.

#include <QByteArray>
#include <QList>
#include <array>
#include <cstdint>

namespace kvtest {

struct SavedResultsSpec {
    QByteArray image = QByteArray(1024, '\0');
    QByteArray runningTotal = QByteArray(64, '\0');
    QByteArray current15 = QByteArray(50, '\0');
    QByteArray currentHour = QByteArray(50, '\0');
    QList<QByteArray> events;        // 8 bytes each
    QList<QByteArray> history15;     // 50 bytes each
    QList<QByteArray> historyHour;   // 50 bytes each

    // Knobs.
    QByteArray lineEnd = "\r\n";
    bool lowerCase = false;
    int extraEventLines = 0;         // full lines of zero events past the records
    bool junkAfterCurrent = true;    // characters 101-128 of C and D are not hexadecimal
};

inline QByteArray SavedHex(const QByteArray& bytes, bool lower)
{
    QByteArray h = bytes.toHex();
    return lower ? h : h.toUpper();
}

// A results record: key bytes, the nine counters (rows 0 and 4 24-bit, or all
// 24-bit for the running total), slips, network and site alarm bytes.
inline QByteArray SavedRecord(const QByteArray& key6, const std::array<std::uint32_t, 9>& network,
                              const std::array<std::uint32_t, 9>& site, std::int16_t slips, std::uint8_t networkAlarms,
                              std::uint8_t siteAlarms, bool runningTotal = false)
{
    QByteArray r = key6.left(6).leftJustified(6, '\0');
    for (int q = 0; q < 9; ++q) {
        const int width = (runningTotal || q == 0 || q == 4) ? 3 : 2;
        for (std::uint32_t v : {network[q], site[q]})
            for (int b = 0; b < width; ++b)
                r += char((v >> (8 * b)) & 0xFF);
    }
    r += char(std::uint16_t(slips) & 0xFF);
    r += char(std::uint16_t(slips) >> 8);
    r += char(networkAlarms);
    r += char(siteAlarms);
    return r;
}

inline QByteArray BuildSavedResults(const SavedResultsSpec& s)
{
    const QByteArray& e = s.lineEnd;
    QByteArray out;
    for (int i = 0; i < 16; ++i)
        out += SavedHex(s.image.mid(i * 64, 64), s.lowerCase) + e;
    out += SavedHex(s.runningTotal, s.lowerCase) + e;
    const QByteArray tail = s.junkAfterCurrent ? QByteArray(28, 'x') : QByteArray(28, '0');
    out += SavedHex(s.current15, s.lowerCase) + tail + e;
    out += SavedHex(s.currentHour, s.lowerCase) + tail + e;
    QByteArray events;
    for (const QByteArray& r : s.events)
        events += r.left(8).leftJustified(8, '\0');
    while (events.size() % 64)
        events += '\0';
    events += QByteArray(64 * s.extraEventLines, '\0');
    for (qsizetype at = 0; at < events.size(); at += 64)
        out += SavedHex(events.mid(at, 64), s.lowerCase) + e;
    out += e;
    for (const QByteArray& r : s.history15)
        out += SavedHex(r, s.lowerCase) + e;
    out += e;
    for (const QByteArray& r : s.historyHour)
        out += SavedHex(r, s.lowerCase) + e;
    out += e;
    return out;
}

// The simulated flash drive's saved-results file.
inline SavedResultsSpec SimSavedResultsSpec()
{
    SavedResultsSpec s;
    s.image.replace(281, 15, QByteArray("KELVARA SITE 1\0", 15));
    s.runningTotal = SavedRecord(QByteArray("\x00\x00\x02\x01\x02\x11", 6), {100000, 2, 3, 4, 5, 6, 7, 8, 9},
                                 {9, 8, 7, 6, 5, 4, 3, 2, 1}, 0, 0, 0, true);
    s.current15 = SavedRecord(QByteArray("\x45\x23\x00\x02\x01\x11", 6), {1, 0, 0, 0, 70000, 0, 0, 0, 0},
                              {0, 0, 0, 0, 0, 0, 0, 0, 12}, -5, 0x20, 0x02);
    s.currentHour = SavedRecord(QByteArray("\x00\x23\x01\x02\x01\x11", 6), {}, {}, 0, 0, 0);
    s.events = {QByteArray("\x00\x10\x30\x17\x1B\x02\x01\x11", 8)};
    s.history15 = {SavedRecord(QByteArray("\x30\x23\xA9\x02\x01\x11", 6), {}, {}, 0, 0, 0)};
    return s;
}

} // namespace kvtest
