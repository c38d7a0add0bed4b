/*
 * Reads fixed-position fields of event records and keeps the event memory, with records in entries
 * 1 to EventCount. It drives the Events panel through EventsView and builds the rows the panel
 * draws. A writer calls AppendEventRecord, then SetEventPager with the new count. Changing the
 * scroll value redraws the panel. The setters below write only changed values, so redraws happen
 * only on a real change.
 */
#include "core/EventRecord.h"

#include "core/NumberText.h"
#include "core/EventText.h"
#include "core/ResultsRecord.h"

#include <algorithm>

namespace kv {

namespace {

// first is a 1-based character position. A short record yields a shorter or empty part rather than
// failing.
QString part(const QByteArray& record, int first)
{
    return QString::fromLatin1(record.mid(first - 1, 2));
}

void setMinimum(EventsView& v, int value)
{
    if (v.scrollMinimum() != value)
        v.setScrollMinimum(value);
}

void setMaximum(EventsView& v, int value)
{
    if (v.scrollMaximum() != value)
        v.setScrollMaximum(value);
}

void setValue(EventsView& v, int value)
{
    if (v.scrollValue() != value)
        v.setScrollValue(value);
}

} // namespace

// Offset 10 gives characters 11 to 16.
QByteArray EventDateKey(const QByteArray& record) { return record.mid(10, 6); }

QString EventDateText(const QByteArray& record)
{
    // Characters 11 to 16 "250624" become "06/25/24".
    return part(record, 13) + '/' + part(record, 11) + '/' + part(record, 15);
}

QString EventTimeText(const QByteArray& record)
{
    // Characters 3 to 8 "302312" become "12:23:30".
    return part(record, 7) + ':' + part(record, 5) + ':' + part(record, 3);
}

std::optional<int> EventCodeOf(const QByteArray& record)
{
    // Ten characters are needed because the code sits in characters 9 and 10.
    if (record.size() < 10)
        return std::nullopt;
    const auto code = HexField(record, 9, 2);
    return code ? std::optional<int>(int(*code)) : std::nullopt;
}

bool AppendEventRecord(EventMemoryState& memory, const QByteArray& record)
{
    // A negative count is treated as an empty memory.
    if (memory.EventCount < 0)
        memory.EventCount = 0;
    if (memory.EventCount >= EventMemoryCapacity)
        return false;
    // Pre-increment stores the first record at entry 1.
    memory.EventMemory[++memory.EventCount] = record;
    // EventRows reads entry top - 1 for the date shown above the page, so for top 1 it reads this
    // copy.
    if (memory.EventCount == 1)
        memory.EventMemory[0] = record;
    return true;
}

void SetEventPager(EventsView& view, int eventCount)
{
    // With 10 records, maximum and value are 8, so the page starts at record 8.
    if (eventCount < 4) {
        setMinimum(view, 0);
        setValue(view, 0);
        setMinimum(view, 1);
        setMaximum(view, 1);
        setValue(view, 1);
    } else {
        setMinimum(view, 1);
        setMaximum(view, eventCount - 2);
        setValue(view, eventCount - 2);
    }
}

void ClearEventPager(EventsView& view)
{
    setMinimum(view, 0);
    setValue(view, 0);
    setMaximum(view, 0);
}

void ClearEventsDisplay(EventsView& view, EventMemoryState& memory, std::uint32_t greyColour)
{
    memory.EventCount = 0;
    view.setGaugeValue(0);
    ClearEventPager(view);
    view.clearRows();
    if (view.captionBarColour() != greyColour)
        view.setCaptionBarColour(greyColour);
}

std::uint32_t EventGaugeColour(int eventCount)
{
    // The boundaries are 99 green, 100 yellow and 190 red.
    if (eventCount < 100)
        return 0x00C000;
    if (eventCount < 190)
        return 0xFFFF00;
    return 0xFF0000;
}

std::array<EventRow, EventRowsShown> EventRows(const EventMemoryState& memory, int top)
{
    std::array<EventRow, EventRowsShown> rows;
    const int count = std::clamp(memory.EventCount, 0, EventMemoryCapacity);
    if (top < 1)
        return rows;
    // The date of the record just above the page decides whether the first row needs a date row.
    QByteArray shownDate = top - 1 <= EventMemoryCapacity ? EventDateKey(memory.EventMemory[top - 1]) : QByteArray();
    int code = 0;
    int k = 0;
    // k advances only on event rows. A date row takes a slot and the same record is drawn as an
    // event row in the next slot. Records 1 and 2 on one day and 3 on the next give: date, 1, 2,
    // date, 3, empty.
    for (int i = 0; i < EventRowsShown; ++i) {
        const int index = top + k;
        // The row stays default-empty.
        if (index > count)
            continue;
        const QByteArray& r = memory.EventMemory[index];
        const QByteArray date = EventDateKey(r);
        if ((top == 1 && i == 0) || date != shownDate) {
            rows[i].dateRow = true;
            rows[i].date = EventDateText(r);
            shownDate = date;
            continue;
        }
        rows[i].date = EventTimeText(r);
        // A non-hexadecimal code keeps the previous row's code.
        if (const auto c = EventCodeOf(r))
            code = *c;
        rows[i].network = EventText(code, 0);
        rows[i].site = EventText(code, 1);
        ++k;
    }
    return rows;
}

} // namespace kv
