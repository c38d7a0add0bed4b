// libFuzzer target over the modem dialogue: the dial, hang-up and
// initialisation tasks on a fake serial line, with the modem's answers, the
// ticks, the clock and line errors all from the input (see DialogueSteps.h).
// The gathered modem text never passes its limit and nothing crashes.
//
// Input: one byte of set-up (which task, dial sequence empty, dial window
// open), then steps.

#include "DialogueSteps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t setup = data[0];
    kvfuzz::DialogueRig rig;
    kv::ModemTaskHooks hooks;
    hooks.secondsSinceMidnight = rig.clockHook();
    hooks.showMessage = [](const QString&) {};
    kv::ModemTasks tasks(rig.engine, hooks);
    tasks.install();

    rig.state.port.ConnectionType = 1;
    rig.state.port.SerialDevices[1] = "/dev/ttyS0";
    rig.serial.open("/dev/ttyS0", 57600);
    rig.state.shell.modem.DialSequence = (setup & 4) ? "" : "5551234";
    const int task = (setup & 3) == 0 ? kv::Task::ModemHangup
        : (setup & 3) == 1            ? kv::Task::ModemInit
                                      : kv::Task::ModemDial;
    rig.run(
        data, size, 1, task,
        [&] {
            rig.state.windows.DialWindowOpen = setup & 8;
            tasks.setDialView(rig.state.windows.DialWindowOpen ? &rig.view : nullptr);
            rig.engine.StartTask(task);
        },
        [&] { rig.serial.lineError(kv::CommEvent::Framing); },
        [&](const QByteArray& chunk) { rig.serial.receive(chunk); });
    return 0;
}
