// libFuzzer target over the relay-server dialogue: the connect and disconnect
// tasks on a fake socket, with the server's texts (greeting, validation and
// unit prompts, CONNECTED/FAILED/BUSY, anything else), the ticks, the clock and
// line errors all from the input (see DialogueSteps.h). The gathered text
// never passes its limit and nothing crashes.
//
// Input: one byte of set-up (which task, the unit named by serial number or
// by name, dial window open), then steps.

#include "DialogueSteps.h"
#include "connection/ModemTasks.h"
#include "connection/RelayTasks.h"
#include "core/ProgramState.h"
#include "link/LinkEngine.h"
#include "support/Fakes.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t setup = data[0];
    kv::ProgramState state;
    kvtest::FakeSerialLine serial;
    kvtest::FakeSocketLine socket;
    kvtest::RecordingUi ui;
    kvtest::FakeDisplay display;
    kv::LinkEngine engine(state, serial, socket, ui);
    engine.setDisplay(&display);
    std::int32_t clock = 43200;
    kvfuzz::NullDialView view;
    kv::RelayTaskHooks hooks;
    hooks.secondsSinceMidnight = [&clock] { return clock; };
    kv::RelayTasks tasks(engine, hooks);
    tasks.install();

    state.port.ConnectionType = 100;
    state.port.UseServer = "YES";
    state.shell.secrets.RelayServerAddress = "relay.example:2323";
    state.shell.secrets.RelayValidationLine = "fuzz-validation-line";
    state.shell.modem.DialSequence = (setup & 2) ? "12345" : "Site North";
    engine.StartTaskTimer();
    const int task = (setup & 1) ? kv::Task::ServerDisconnect : kv::Task::ServerConnect;
    auto start = [&] {
        state.windows.DialWindowOpen = setup & 4;
        tasks.setDialView(state.windows.DialWindowOpen ? &view : nullptr);
        engine.StartTask(task);
        socket.socketState = kv::SocketState::Connected;
    };
    start();

    kvfuzz::DialogueSteps steps;
    steps.clock = &clock;
    steps.tick = [&] { engine.OnTick(); };
    steps.lineError = [&] { socket.socketState = kv::SocketState::Closed; };
    steps.restart = [&] {
        if (engine.CurrentTask != task)
            start();
    };
    steps.receive = [&](const QByteArray& chunk) { socket.receive(chunk); };
    steps.check = [&] {
        if (state.connection.ModemReplyBuffer.size() > kv::ModemReplyLimit)
            std::abort();
    };
    steps.run(data, size, 1);
    return 0;
}
