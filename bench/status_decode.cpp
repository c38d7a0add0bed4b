// Cost of decoding one status poll reply. The poll repeats about once a second
// and the link tick is 250 ms: one decode must stay far below a millisecond.
//
// Cases: a quiet reply (nothing changes on the panels after the first), a busy
// one whose counters, alarms and caption change on every reply, and a full
// 24-line reply carrying ten new event records.

#include "core/EventRecord.h"
#include "core/ResultsRecord.h"
#include "link/StatusPoll.h"
#include "support/NullLines.h"
#include "support/PanelFakes.h"

#include <benchmark/benchmark.h>

#include <QHash>

using namespace kv;

namespace {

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
    kvtest::NullSerialLine serial;
    kvtest::NullSocketLine socket;
    kvtest::NullUi ui;
    LinkEngine engine{state, serial, socket, ui};
    kvtest::FakeResultsView results;
    kvtest::FakeEventsView events;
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
