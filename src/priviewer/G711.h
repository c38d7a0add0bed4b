#pragma once
// G.711 expansion of the companion audio recording: each mu-law or A-law
// octet becomes a signed 16-bit sample, the largest magnitude of either law
// scaled to 32767.

#include <array>
#include <cstdint>

namespace kv::tone {

enum class G711Law { MuLaw, ALaw };

// Decoder output magnitudes of ITU-T G.711, indexed as the octets hold them:
// mu-law by the low seven bits as received (8031 down to 0), A-law by the low
// seven bits after the even-bit inversion (1 up to 4032).
const std::array<std::int16_t, 128>& MuLawMagnitudes();
const std::array<std::int16_t, 128>& ALawMagnitudes();

std::int16_t ExpandMuLawSample(std::uint8_t octet);
std::int16_t ExpandALawSample(std::uint8_t octet);

// The whole expansion of one law, all 256 octets.
const std::array<std::int16_t, 256>& ExpansionTable(G711Law law);

} // namespace kv::tone
