#pragma once
// What the dialogue fuzz targets share: an engine on fake lines with a clock
// the input moves, and the step language that drives a task. A step byte s:
// s % 8 == 0 a tick, 1 a line error, 2 the clock moves on by (s >> 3) seconds,
// 3 the task is started again when it has ended, otherwise a chunk of (s >> 3)
// bytes of the input delivered as received text (with CR LF added when
// s % 8 == 7). After every step the gathered modem or server text must be
// within its limit.

#include "connection/DialView.h"
#include "connection/ModemTasks.h"
#include "state/ProgramState.h"
#include "link/LinkEngine.h"
#include "support/Fakes.h"

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace kvfuzz {

struct NullDialView : kv::DialView {
    void setStatus(const QString&) override {}
    void setTimeRemaining(const QString&, const QString&) override {}
    void showContinue() override {}
    void closeWindow() override {}
};

struct DialogueRig {
    kv::ProgramState state;
    kvtest::FakeSerialLine serial;
    kvtest::FakeSocketLine socket;
    kvtest::RecordingUi ui;
    kvtest::FakeDisplay display;
    kv::LinkEngine engine{state, serial, socket, ui};
    std::int32_t clock = 43200;
    NullDialView view;

    DialogueRig() { engine.setDisplay(&display); }
    std::function<std::int32_t()> clockHook() { return [this] { return clock; }; }

    // Runs the steps from data[at]; `start` (re)starts the task when the
    // engine is not running it.
    void run(const std::uint8_t* data, std::size_t size, std::size_t at, int task, const std::function<void()>& start,
             const std::function<void()>& lineError, const std::function<void(const QByteArray&)>& receive)
    {
        engine.StartTaskTimer();
        start();
        while (at < size) {
            const std::uint8_t step = data[at++];
            switch (step % 8) {
            case 0: engine.OnTick(); break;
            case 1: lineError(); break;
            case 2: clock = (clock + (step >> 3)) % 86400; break;
            case 3:
                if (engine.CurrentTask != task)
                    start();
                break;
            default: {
                const std::size_t n = std::min<std::size_t>(step >> 3, size - at);
                QByteArray chunk(reinterpret_cast<const char*>(data + at), qsizetype(n));
                at += n;
                if (step % 8 == 7)
                    chunk += "\r\n";
                receive(chunk);
            }
            }
            if (state.connection.ModemReplyBuffer.size() > kv::ModemReplyLimit)
                std::abort();
        }
    }
};

} // namespace kvfuzz
