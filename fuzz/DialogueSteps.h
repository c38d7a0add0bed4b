#pragma once
// The step language shared by the dialogue fuzz targets: the input drives a
// task on a fake line. A step byte s: s % 8 == 0 a tick, 1 a line error,
// 2 the clock moves on by (s >> 3) seconds, 3 the task is started again when
// it has ended, otherwise a chunk of (s >> 3) bytes of the input delivered as
// received text (with CR LF added when s % 8 == 7).

#include "connection/DialView.h"

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace kvfuzz {

struct NullDialView : kv::DialView {
    void setStatus(const QString&) override {}
    void setTimeRemaining(const QString&, const QString&) override {}
    void showContinue() override {}
    void closeWindow() override {}
};

struct DialogueSteps {
    std::function<void()> tick;
    std::function<void()> lineError;
    std::function<void()> restart;
    std::function<void(const QByteArray&)> receive;
    std::function<void()> check; // after every step
    std::int32_t* clock = nullptr;

    void run(const std::uint8_t* data, std::size_t size, std::size_t at)
    {
        while (at < size) {
            const std::uint8_t step = data[at++];
            switch (step % 8) {
            case 0: tick(); break;
            case 1: lineError(); break;
            case 2: *clock = (*clock + (step >> 3)) % 86400; break;
            case 3: restart(); break;
            default: {
                const std::size_t n = std::min<std::size_t>(step >> 3, size - at);
                QByteArray chunk(reinterpret_cast<const char*>(data + at), qsizetype(n));
                at += n;
                if (step % 8 == 7)
                    chunk += "\r\n";
                receive(chunk);
            }
            }
            check();
        }
    }
};

} // namespace kvfuzz
