/*
 * Records what code writes to the Results and Events panels so tests can read it back.
 * FakeResultsView keeps texts by label and index, plus a bar colour, and counts every write.
 * FakeEventsView keeps the pager's range and value, caption colour, gauge and a cleared flag.
 */
#pragma once
// Recording stand-ins for the Results and Events panels.

#include "core/EventRecord.h"
#include "core/ResultsRecord.h"

#include <QHash>
#include <QPair>
#include <QStringList>

namespace kvtest {

struct FakeResultsView : kv::ResultsView {
    // Keyed by (label as int, index); an unset key reads back as an empty string.
    QHash<QPair<int, int>, QString> texts;
    std::uint32_t bar = 0x808080;
    int writes = 0;

    // Runs kv::ClearResultsDisplay on itself, then zeroes the count so tests see only their own
    // writes.
    FakeResultsView() { kv::ClearResultsDisplay(*this); writes = 0; }
    QString text(Label l, int i = 0) const override { return texts.value({int(l), i}); }
    void setText(Label l, int i, const QString& t) override
    {
        texts[{int(l), i}] = t;
        ++writes;
    }
    std::uint32_t barColour() const override { return bar; }
    void setBarColour(std::uint32_t c) override
    {
        bar = c;
        ++writes;
    }
    // Rows 0 to 4 of the label, with unset rows empty.
    QStringList alarms(Label side) const
    {
        QStringList out;
        for (int r = 0; r < 5; ++r)
            out << text(side, r);
        return out;
    }
};

struct FakeEventsView : kv::EventsView {
    int min = 0, max = 1, value = 1;
    std::uint32_t bar = 0x808080;
    // Counts only the three scroll setters, not the colour, gauge or row clearing.
    int pagerWrites = 0;
    int scrollMinimum() const override { return min; }
    int scrollMaximum() const override { return max; }
    int scrollValue() const override { return value; }
    void setScrollMinimum(int v) override { min = v; ++pagerWrites; }
    void setScrollMaximum(int v) override { max = v; ++pagerWrites; }
    void setScrollValue(int v) override { value = v; ++pagerWrites; }
    std::uint32_t captionBarColour() const override { return bar; }
    void setCaptionBarColour(std::uint32_t c) override { bar = c; }
    int gauge = -1;
    bool rowsCleared = false;
    void setGaugeValue(int v) override { gauge = v; }
    void clearRows() override { rowsCleared = true; }
};

} // namespace kvtest
