#pragma once
// The unit's event memory as the program holds it: up to 200 records of 16
// hexadecimal characters, oldest first, in entries 1 to EventCount. Entry 0 is a
// copy of entry 1, taken when the first record of an empty memory is stored; the
// Events panel reads it as the record before the first.

#include <QByteArray>
#include <array>

namespace kv {

struct EventMemoryState {
    std::array<QByteArray, 201> EventMemory;
    int EventCount = 0;
};

} // namespace kv
