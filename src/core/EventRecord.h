#pragma once
// Event records of the unit's event memory: 16 hexadecimal characters, 8 bytes
// (first byte, seconds, minutes, hours, event code, day, month, year). Time and
// date are two decimal digits each and are shown as they stand.
//
// Also the rules every writer of the event memory shares: appending (at most
// 200 records, entry 0 a copy of the first), the pager that moves the Events
// panel's scroll bar to the newest records, and the page the panel draws.

#include "state/EventMemory.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace kv {

constexpr int EventRecordLength = 16;
constexpr int EventMemoryCapacity = 200;
constexpr int EventRowsShown = 6;

// Characters 11-16: day, month, year as they stand (what tells one day from the next).
QByteArray EventDateKey(const QByteArray& record);
// month "/" day "/" year
QString EventDateText(const QByteArray& record);
// hours ":" minutes ":" seconds
QString EventTimeText(const QByteArray& record);
// Characters 9-10 as a hexadecimal code; nullopt when they are not hexadecimal.
std::optional<int> EventCodeOf(const QByteArray& record);

// Appends one record as the newest; the first record of an empty memory is also
// copied into entry 0. False (nothing stored) when 200 records are held.
bool AppendEventRecord(EventMemoryState& memory, const QByteArray& record);

// ---- the Events panel, as the writers of the event memory see it ----

class EventsView {
public:
    virtual ~EventsView() = default;
    // VScroll1; its value is the number of the record at the top of the view,
    // and every change of the value redraws the panel.
    virtual int scrollMinimum() const = 0;
    virtual int scrollMaximum() const = 0;
    virtual int scrollValue() const = 0;
    virtual void setScrollMinimum(int value) = 0;
    virtual void setScrollMaximum(int value) = 0;
    virtual void setScrollValue(int value) = 0;
    // Picture1, 0xRRGGBB
    virtual std::uint32_t captionBarColour() const = 0;
    virtual void setCaptionBarColour(std::uint32_t colour) = 0;
    virtual void setGaugeValue(int value) = 0;
    // Empties the six rows of date, network and site labels.
    virtual void clearRows() = 0;
};

// After every append or reload: fewer than 4 records, minimum 0, value 0, then
// minimum 1, maximum 1, value 1 (passing through 0 redraws even when the value
// was 1 already); 4 or more, minimum 1, maximum and value EventCount - 2.
// Each setting is written only when it differs.
void SetEventPager(EventsView& view, int eventCount);
// Emptying the memory: minimum, value and maximum 0.
void ClearEventPager(EventsView& view);
// The link clean-up's part: the memory emptied, gauge 0, scroll bar 0 to 0 at 0,
// the rows empty, the caption bar grey.
void ClearEventsDisplay(EventsView& view, EventMemoryState& memory, std::uint32_t greyColour = 0x808080);

// ---- the page the Events panel draws ----

struct EventRow {
    QString date;             // the date of a date row, or the time of an event row
    bool dateRow = false;     // date rows align left, event rows right
    QString network;
    QString site;
};

// The fill gauge's colour by the number of records held: green below 100,
// yellow below 190, red from 190 on.
std::uint32_t EventGaugeColour(int eventCount);

// The six rows with record `top` at the top of the view (top >= 1). Each day's
// records stand under a row with their date; the first row of the list is
// always a date row; rows past the newest record are empty. A record whose code
// is not hexadecimal takes the code of the event row drawn before it (0 for the
// first).
std::array<EventRow, EventRowsShown> EventRows(const EventMemoryState& memory, int top);

} // namespace kv
