#pragma once
// Simulated units with a local password or with remote-password records. The
// records are scrambled with the tests' own key and position permutation,
// which the program under test is given as its settings.

#include "sim/SimUnit.h"

#include <QByteArray>
#include <QString>
#include <array>

namespace kvsim {

struct SimScramblerKey {
    QByteArray key;
    std::array<int, 26> permutation{};
    QString permutationText; // as the program's setting holds it
};
const SimScramblerKey& testScramblerKey();

// The 52 digits of a record with the two rights and the password.
QByteArray scrambledTestRecord(bool mayChange, bool mayAccessData, const QByteArray& password);

// Unit i of the chain reports this local password in "iopt".
void installLocalPassword(SimChain& chain, int unit, const QByteArray& password);
// Unit i reports these records to "rmpw" and "rmp2".
void installRemoteRecords(SimChain& chain, int unit, const QByteArray& record1, const QByteArray& record2);
// Fault knob: unit i takes the next write of `word` ("rmpw" or "rmp2"),
// answers it, and then the line drops.
void dropLineAfterRecordWrite(SimChain& chain, int unit, const QByteArray& word);

} // namespace kvsim
