// libFuzzer target over the status decoder: any reply text, decoded into
// panels that keep what they are given, under each framing and monitor mode.
//
// The decoder's own source is compiled into this target so that libFuzzer sees
// its coverage. The first byte of the input chooses the framing, the monitor
// mode and whether the link is up; the rest is the reply as received.

#include "link/StatusPoll.cpp"

#include "support/NullLines.h"
#include "support/PanelFakes.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct Shell : kv::StatusPollShell {
    int framingMode = 0;
    int FramingMode() const override { return framingMode; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static kvtest::NullSerialLine serial;
    static kvtest::NullSocketLine socket;
    static kvtest::NullUi ui;
    kv::ProgramState state;
    kv::LinkEngine engine(state, serial, socket, ui);
    kv::StatusPoll poll(engine);
    kvtest::FakeResultsView results;
    kvtest::FakeEventsView events;
    Shell shell;
    shell.framingMode = data[0] % 3;
    poll.setShell(&shell);
    poll.setResultsView(&results);
    poll.setEventsView(&events);
    state.unit.LinkEstablished = (data[0] & 0x80) != 0;
    state.unit.PollCommand[5] = char('0' + (data[0] >> 2) % 7);

    engine.ReceiveBuffer = QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    poll.DecodeStatusReply();
    if (state.events.EventCount < 0 || state.events.EventCount > 200)
        std::abort();
    return 0;
}
