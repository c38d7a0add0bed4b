// libFuzzer target over a whole link session: link establishment on a fake
// line driven by the input, so the unit's replies to the reset, the chain scan,
// the version query, the remote-password records, the logon reads and the
// status poll hand-over all come from the fuzzer, mixed with ticks and line
// errors; then the command-list reply check of every list type on the rest.
//
// Input: one byte of set-up (connection, remote session, login, chain scan),
// then steps. A step byte s: s % 8 == 0 a tick, 1 a line error, otherwise a
// chunk of (s >> 3) bytes of the input delivered as received text, with the
// prompt added when s % 8 == 7.

#include "connection/Scrambler.h"
#include "link/CommandListTask.h"
#include "link/LinkLoss.h"
#include "link/LinkTask.h"
#include "support/Fakes.h"

#include <cstdint>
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
    kv::LinkLoss loss(engine);
    loss.install();
    kv::LinkTaskHooks hooks;
    hooks.unscrambleRecord = [&state](const QByteArray& digits) { return kv::UnscrambleRecord(digits, state.scrambler); };
    kv::LinkTask task(engine, loss, hooks);
    task.install();
    kv::MailboxRegistry mailboxes;
    kv::CommandListTask lists(engine, mailboxes);
    lists.Install();

    const bool tcp = setup & 1;
    if (tcp) {
        state.port.ConnectionType = 100;
        socket.socketState = kv::SocketState::Connected;
    } else {
        state.port.ConnectionType = 1;
        state.port.SerialDevices[1] = "/dev/ttyS0";
        serial.openState = true;
    }
    state.access.DialUpSession = setup & 2;
    state.access.RemoteLoginRequired = setup & 4;
    state.logon.ScanSitesPending = setup & 8;
    state.logon.SelectedSite = (setup >> 4) & 7;

    engine.StartTask(kv::Task::Link);
    std::size_t at = 1;
    QByteArray rest;
    while (at < size) {
        const std::uint8_t step = data[at++];
        const int kind = step % 8;
        if (kind == 0) {
            engine.OnTick();
        } else if (kind == 1) {
            serial.lineError(kv::CommEvent::Framing);
        } else {
            const std::size_t n = std::min<std::size_t>(step >> 3, size - at);
            QByteArray chunk(reinterpret_cast<const char*>(data + at), qsizetype(n));
            at += n;
            rest += chunk;
            if (kind == 7)
                chunk += "\r\n>";
            tcp ? socket.receive(chunk) : serial.receive(chunk);
        }
        if (state.logon.SiteCount < 0 || state.logon.SiteCount > 8 || state.events.EventCount < 0)
            std::abort();
    }
    for (int type = 0; type <= kv::ListType::Last + 1; ++type)
        (void)lists.CheckReply(type, rest.left(4), rest);
    return 0;
}
