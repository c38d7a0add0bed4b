// libFuzzer target over the modem dialogue: the dial, hang-up and
// initialisation tasks on a fake serial line, with the modem's answers, the
// ticks, the clock and line errors all from the input (see DialogueSteps.h).
// The gathered modem text never passes its limit and nothing crashes.
//
// Input: one byte of set-up (which task, dial window open, dial sequence
// empty), then steps.

#include "DialogueSteps.h"
#include "connection/ModemTasks.h"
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
    kv::LinkEngine engine(state, serial, socket, ui);
    std::int32_t clock = 43200;
    kvfuzz::NullDialView view;
    kv::ModemTaskHooks hooks;
    hooks.secondsSinceMidnight = [&clock] { return clock; };
    hooks.showMessage = [](const QString&) {};
    kv::ModemTasks tasks(engine, hooks);
    tasks.install();

    state.port.ConnectionType = 1;
    state.port.SerialDevices[1] = "/dev/ttyS0";
    serial.open("/dev/ttyS0", 57600);
    engine.StartTaskTimer();
    state.shell.modem.DialSequence = (setup & 4) ? "" : "5551234";
    const int task = (setup & 3) == 0 ? kv::Task::ModemHangup : (setup & 3) == 1 ? kv::Task::ModemInit
                                                                                  : kv::Task::ModemDial;
    auto start = [&] {
        state.windows.DialWindowOpen = setup & 8;
        tasks.setDialView(state.windows.DialWindowOpen ? &view : nullptr);
        engine.StartTask(task);
    };
    start();

    kvfuzz::DialogueSteps steps;
    steps.clock = &clock;
    steps.tick = [&] { engine.OnTick(); };
    steps.lineError = [&] { serial.lineError(kv::CommEvent::Framing); };
    steps.restart = [&] {
        if (engine.CurrentTask != task)
            start();
    };
    steps.receive = [&](const QByteArray& chunk) { serial.receive(chunk); };
    steps.check = [&] {
        if (state.connection.ModemReplyBuffer.size() > kv::ModemReplyLimit)
            std::abort();
    };
    steps.run(data, size, 1);
    return 0;
}
