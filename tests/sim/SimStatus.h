#pragma once
// The simulated unit's answer to the status poll ("winr" + monitor mode digit +
// result category digit), with results that live: every poll moves the unit's
// clock on, counters grow, 15-minute and hour periods roll over, alarms come and
// go, and new event records arrive with the next reply.
//
// Everything is driven by the number of polls answered, never by the wall
// clock, so a test that counts polls knows what the unit holds.

#include "sim/SimUnit.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace kvsim {

class SimStatus {
public:
    SimStatus();

    // The reply text (without the prompt) to "winr " + arg. When lively, the
    // unit first moves on by one poll.
    QByteArray reply(const QByteArray& arg);
    // One poll's worth of line activity.
    void step();
    // A new event record, delivered with the next reply.
    void queueEvent(int code);
    // The event record as the unit reports it, stamped with the unit's clock.
    QByteArray eventRecord(int code) const;

    // ---- what the unit holds (tests may set any of it) ----
    bool lively = true;
    int pollsPerQuarter = 12;          // polls in one 15-minute period
    std::uint16_t statusWord = 0x2300; // power, network and site signal lamps steady
    int framingCode = 2;               // ESF on a T1 line
    std::uint8_t statusFlags = 0x00;
    // Counters by category: 0 current 15 minutes, 1 current hour, 2 running total.
    struct Counters {
        std::array<std::uint32_t, 9> network{};
        std::array<std::uint32_t, 9> site{};
    };
    std::array<Counters, 3> counters;
    std::int16_t slips = 0;
    std::uint8_t siteAlarms = 0;
    std::uint8_t networkAlarms = 0x20;  // the first period started mid-way: partial
    // The unit's clock (BCD-style two-digit fields shown as they stand).
    int year = 11, month = 3, day = 15, hour = 14, minute = 30, second = 0;
    int totalSinceHour = 8;            // the running total started at 08:00 that day
    int totalSinceDay = 15;
    QList<QByteArray> pendingEvents;
    // Extra lines appended after the event records (tests of odd replies).
    QList<QByteArray> extraLines;
    // Called at every reply with the poll's mode digit; lines it returns stand
    // in place of the built-in lines of that application mode.
    std::function<QList<QByteArray>(int mode)> applicationLines;

    // ---- what the last reply carried ----
    int polls = 0;
    int lastCategory = 0;
    QByteArray lastKey;
    Counters lastSent;
    std::int16_t lastSlips = 0;
    std::uint8_t lastSiteAlarms = 0;
    std::uint8_t lastNetworkAlarms = 0;
    int lastEventCount = 0;            // records carried by the last reply
    int eventsSent = 0;                // records carried by all replies

private:
    void rollQuarter();
    QByteArray periodKey(int category, int mode) const;
    int quarterStart() const { return minute - minute % 15; }
};

// Makes the unit answer "winr" from a live status; returns it so a test can
// steer it (under SimHost::withChain, as the replies are made on the sim thread).
std::shared_ptr<SimStatus> installStatusReplies(SimUnit& unit);

} // namespace kvsim
