#pragma once
// Captured-signaling files as the unit writes them, for tests and the
// simulated flash drive: the site line, the framing text, one record per
// event (time in milliseconds, little-endian, then the packed nibbles of
// every channel, network first), zero padding to a multiple of 512 bytes.

#include <QByteArray>
#include <QList>
#include <array>
#include <cstdint>

namespace kv::sigtestgen {

struct Event {
    std::int32_t time = 0;
    std::array<std::uint8_t, 30> network{};  // ABCD nibble of channel c at [c - 1]
    std::array<std::uint8_t, 30> site{};
};

inline int RecordSize(const QByteArray& framing) { return framing == "MFAS" ? 36 : 28; }

inline QByteArray Record(const QByteArray& framing, const Event& e)
{
    const bool e1 = framing == "MFAS";
    const int nibbles = e1 ? 64 : 48;
    const int siteOffset = e1 ? 32 : 24;
    QByteArray r;
    for (int i = 0; i < 4; ++i)
        r += char((std::uint32_t(e.time) >> (8 * i)) & 0xFF);
    QByteArray packed(nibbles / 2, '\0');
    auto put = [&](int n, int value) {
        const int byte = (n - 1) / 2;
        packed[byte] = char(std::uint8_t(packed[byte]) | (n % 2 ? (value & 0xF) << 4 : value & 0xF));
    };
    const int channels = e1 ? 30 : 24;
    for (int c = 1; c <= channels; ++c) {
        put(c, e.network[c - 1]);
        put(c + siteOffset, e.site[c - 1]);
    }
    return r + packed;
}

// `padTo`: the file is padded with zero bytes to a multiple of it (0: none).
inline QByteArray File(const QByteArray& site, const QByteArray& framing, const QList<Event>& events, int padTo = 512)
{
    QByteArray f = site + "\r\n" + framing + "\r\n";
    for (const Event& e : events)
        f += Record(framing, e);
    if (padTo > 0 && f.size() % padTo)
        f += QByteArray(padTo - f.size() % padTo, '\0');
    return f;
}

// n events 250 ms apart from 1,000 ms, each channel's nibbles following the
// event number (network channel c: (k + c) mod 16, site: (k * 3 + c) mod 16).
inline QList<Event> Events(int n, int start = 1000, int step = 250)
{
    QList<Event> events;
    events.reserve(n);
    for (int k = 0; k < n; ++k) {
        Event e;
        e.time = start + step * k;
        for (int c = 0; c < 30; ++c) {
            e.network[c] = std::uint8_t((k + c + 1) % 16);
            e.site[c] = std::uint8_t((k * 3 + c + 1) % 16);
        }
        events << e;
    }
    return events;
}

} // namespace kv::sigtestgen
