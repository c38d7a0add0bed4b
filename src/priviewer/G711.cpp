#include "priviewer/G711.h"

#include <cmath>

namespace kv::tone {

namespace {

constexpr int MuLawLargest = 8031;
constexpr int ALawLargest = 4032;
constexpr int FullScale = 32767;

std::array<std::int16_t, 128> buildMuLaw()
{
    std::array<std::int16_t, 128> t{};
    for (int i = 0; i < 128; ++i) {
        const int c = 127 - i;
        const int e = c / 16;
        const int m = c % 16;
        t[i] = std::int16_t((2 * m + 33) * (1 << e) - 33);
    }
    return t;
}

std::array<std::int16_t, 128> buildALaw()
{
    std::array<std::int16_t, 128> t{};
    for (int j = 0; j < 128; ++j) {
        const int s = j / 16;
        const int m = j % 16;
        t[j] = std::int16_t(s == 0 ? 2 * m + 1 : (2 * m + 33) * (1 << (s - 1)));
    }
    return t;
}

// magnitude x 32767 / largest, formed as a 32-bit product and rounded to the
// nearest whole number with ties to even (the default rounding mode).
std::int16_t scale(int magnitude, int largest)
{
    const std::int32_t product = std::int32_t(magnitude) * FullScale;
    return std::int16_t(std::nearbyint(double(product) / double(largest)));
}

std::array<std::int16_t, 256> buildExpansion(G711Law law)
{
    std::array<std::int16_t, 256> t{};
    for (int octet = 0; octet < 256; ++octet) {
        std::int16_t v;
        if (law == G711Law::MuLaw)
            v = scale(MuLawMagnitudes()[octet & 0x7F], MuLawLargest);
        else
            v = scale(ALawMagnitudes()[(octet & 0x7F) ^ 0x55], ALawLargest);
        t[octet] = (octet & 0x80) ? v : std::int16_t(-v);
    }
    return t;
}

} // namespace

const std::array<std::int16_t, 128>& MuLawMagnitudes()
{
    static const std::array<std::int16_t, 128> t = buildMuLaw();
    return t;
}

const std::array<std::int16_t, 128>& ALawMagnitudes()
{
    static const std::array<std::int16_t, 128> t = buildALaw();
    return t;
}

const std::array<std::int16_t, 256>& ExpansionTable(G711Law law)
{
    static const std::array<std::int16_t, 256> mu = buildExpansion(G711Law::MuLaw);
    static const std::array<std::int16_t, 256> a = buildExpansion(G711Law::ALaw);
    return law == G711Law::MuLaw ? mu : a;
}

std::int16_t ExpandMuLawSample(std::uint8_t octet)
{
    return ExpansionTable(G711Law::MuLaw)[octet];
}

std::int16_t ExpandALawSample(std::uint8_t octet)
{
    return ExpansionTable(G711Law::ALaw)[octet];
}

} // namespace kv::tone
