// libFuzzer target over the relay-server dialogue: the connect and disconnect
// tasks on a fake socket, with the server's texts (greeting, validation and
// unit prompts, CONNECTED/FAILED/BUSY, anything else), the ticks, the clock and
// the socket dropping all from the input (see DialogueSteps.h). The gathered
// text never passes its limit and nothing crashes.
//
// Input: one byte of set-up (which task, the unit named by serial number or
// by name, dial window open), then steps.

#include "DialogueSteps.h"
#include "connection/RelayTasks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t setup = data[0];
    kvfuzz::DialogueRig rig;
    kv::RelayTaskHooks hooks;
    hooks.secondsSinceMidnight = rig.clockHook();
    kv::RelayTasks tasks(rig.engine, hooks);
    tasks.install();

    rig.state.port.ConnectionType = 100;
    rig.state.port.UseServer = "YES";
    rig.state.shell.secrets.RelayServerAddress = "relay.example:2323";
    rig.state.shell.secrets.RelayValidationLine = "fuzz-validation-line";
    rig.state.shell.modem.DialSequence = (setup & 2) ? "12345" : "Site North";
    const int task = (setup & 1) ? kv::Task::ServerDisconnect : kv::Task::ServerConnect;
    rig.run(
        data, size, 1, task,
        [&] {
            rig.state.windows.DialWindowOpen = setup & 4;
            tasks.setDialView(rig.state.windows.DialWindowOpen ? &rig.view : nullptr);
            rig.engine.StartTask(task);
            rig.socket.socketState = kv::SocketState::Connected;
        },
        [&] { rig.socket.socketState = kv::SocketState::Closed; },
        [&](const QByteArray& chunk) { rig.socket.receive(chunk); });
    return 0;
}
