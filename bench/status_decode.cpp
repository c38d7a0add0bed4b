// Cost of decoding one status poll reply. The poll repeats about once a second
// and the link tick is 250 ms: one decode must stay far below a millisecond.
//
// Cases: a quiet reply (nothing changes on the panels after the first), a busy
// one whose counters, alarms and caption change on every reply, and a full
// 24-line reply carrying ten new event records.

#include "core/EventRecord.h"
#include "core/ResultsRecord.h"
#include "link/StatusPoll.h"

#include <benchmark/benchmark.h>

#include <QHash>

using namespace kv;

namespace {

struct NullSerial : SerialLine {
    int open(const QString&, int) override { return 0; }
    void close() override {}
    bool isOpen() const override { return false; }
    void setRts(bool) override {}
    bool dsrHolding() const override { return true; }
    int bytesWaiting() override { return 0; }
    std::optional<QByteArray> readAll() override { return QByteArray(); }
    bool write(const QByteArray&) override { return true; }
    void waitForInput(int) override {}
};

struct NullSocket : SocketLine {
    int connectTo(const QString&, int) override { return 0; }
    int state() const override { return 0; }
    void close() override {}
    qint64 bytesReceived() override { return 0; }
    QByteArray readAll() override { return {}; }
    bool send(const QByteArray&) override { return true; }
};

struct NullUi : UiServices {
    int ShowMessageBox(double, double, int, const QString&, const QString&, const QString&, const QString&) override
    {
        return 1;
    }
    void ShowPlatformMessage(MessageIcon, const QString&, const QString&) override {}
    void SetPointer(Pointer) override {}
    void CloseMessageBox() override {}
};

// Stands in for the panel's labels: a text per label, written only when changed.
struct MemoryResults : ResultsView {
    QHash<int, QString> texts;
    std::uint32_t bar = 0x808080;
    QString text(Label l, int i) const override { return texts.value(int(l) * 16 + i); }
    void setText(Label l, int i, const QString& t) override { texts[int(l) * 16 + i] = t; }
    std::uint32_t barColour() const override { return bar; }
    void setBarColour(std::uint32_t c) override { bar = c; }
};

struct MemoryEvents : EventsView {
    int min = 0, max = 1, value = 1;
    std::uint32_t bar = 0x808080;
    int scrollMinimum() const override { return min; }
    int scrollMaximum() const override { return max; }
    int scrollValue() const override { return value; }
    void setScrollMinimum(int v) override { min = v; }
    void setScrollMaximum(int v) override { max = v; }
    void setScrollValue(int v) override { value = v; }
    std::uint32_t captionBarColour() const override { return bar; }
    void setCaptionBarColour(std::uint32_t c) override { bar = c; }
    void setGaugeValue(int) override {}
    void clearRows() override {}
};

QByteArray hex(std::uint32_t v, int digits) { return QByteArray::number(v, 16).toUpper().rightJustified(digits, '0'); }

QByteArray reply(std::uint32_t n, int events)
{
    QByteArray text = "\r\n" + hex(0x2300 | (n & 1 ? 0x0044 : 0), 4) + "0200\r\n";
    text += (n & 1 ? "3014" : "4514") + QByteArray("00150311\r\n");
    for (int q = 0; q < 9; ++q)
        text += (q == 0 || q == 4 ? hex(n * 7 + q, 6) + hex(n * 3, 6) : hex(n + q, 4) + hex(n, 4)) + "\r\n";
    text += hex(n & 1 ? 0xFFFD : 0, 4) + (n & 1 ? "0209" : "0000") + "\r\n";
    for (int e = 0; e < events; ++e)
        text += "0005301438150311\r\n";
    return text + ">";
}

struct Rig {
    ProgramState state;
    NullSerial serial;
    NullSocket socket;
    NullUi ui;
    LinkEngine engine{state, serial, socket, ui};
    MemoryResults results;
    MemoryEvents events;
    StatusPoll poll{engine};
    Rig()
    {
        poll.setResultsView(&results);
        poll.setEventsView(&events);
    }
};

void BM_DecodeQuietReply(benchmark::State& s)
{
    Rig r;
    const QByteArray text = reply(0, 0);
    for (auto _ : s) {
        r.engine.ReceiveBuffer = text;
        benchmark::DoNotOptimize(r.poll.DecodeStatusReply());
    }
}
BENCHMARK(BM_DecodeQuietReply);

void BM_DecodeChangingReply(benchmark::State& s)
{
    Rig r;
    const QByteArray texts[2] = {reply(1, 0), reply(2, 0)};
    int i = 0;
    for (auto _ : s) {
        r.engine.ReceiveBuffer = texts[i ^= 1];
        benchmark::DoNotOptimize(r.poll.DecodeStatusReply());
    }
}
BENCHMARK(BM_DecodeChangingReply);

void BM_DecodeReplyWithTenEvents(benchmark::State& s)
{
    Rig r;
    const QByteArray text = reply(3, 10);
    for (auto _ : s) {
        r.state.events.EventCount = 100;  // room for the ten, with the pager moving
        r.engine.ReceiveBuffer = text;
        benchmark::DoNotOptimize(r.poll.DecodeStatusReply());
    }
}
BENCHMARK(BM_DecodeReplyWithTenEvents);

} // namespace

BENCHMARK_MAIN();
