#pragma once
// The scrambler's tables: the installation's key and position permutation for
// the unit's remote-password records (connection/Scrambler fills and uses them).

#include <QByteArray>
#include <array>

namespace kv {

struct ScramblerTables {
    QByteArray ScramblerKey;                    // 26 printable ASCII characters
    std::array<int, 26> PositionPermutation{};  // entry n-1: input position (1..26) for output position n
    bool ready = false;
};

} // namespace kv
