// G.711 expansion: the edge octets, and all 256 octets of both laws against
// sox's own decoder (its 14-bit mu-law and 13-bit A-law values, scaled to 32767).
#include "SoxTools.h"
#include "priviewer/G711.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv::tone;
using namespace kv::tone::test;

TEST(G711, EdgeOctetsAndTies)
{
    struct Case {
        G711Law law;
        std::uint8_t octet;
        int sample;
    };
    const Case cases[] = {
        {G711Law::MuLaw, 0x80, 32767}, {G711Law::MuLaw, 0x00, -32767}, {G711Law::MuLaw, 0xFF, 0},
        {G711Law::MuLaw, 0x7F, 0},     {G711Law::MuLaw, 0x8F, 17100},  {G711Law::MuLaw, 0x90, 16316},
        {G711Law::ALaw, 0xD5, 8},      {G711Law::ALaw, 0x55, -8},      {G711Law::ALaw, 0xAA, 32767},
        {G711Law::ALaw, 0x2A, -32767}, {G711Law::ALaw, 0xB3, 11702},   {G711Law::ALaw, 0xA4, 18204},
    };
    for (const Case& c : cases) {
        const int got = c.law == G711Law::MuLaw ? ExpandMuLawSample(c.octet) : ExpandALawSample(c.octet);
        EXPECT_EQ(got, c.sample) << int(c.octet);
    }
    // The table values the decoders are built from.
    EXPECT_EQ(MuLawMagnitudes()[0], 8031);
    EXPECT_EQ(MuLawMagnitudes()[15], 4191);
    EXPECT_EQ(MuLawMagnitudes()[16], 3999);
    EXPECT_EQ(MuLawMagnitudes()[111], 33);
    EXPECT_EQ(MuLawMagnitudes()[112], 30);
    EXPECT_EQ(MuLawMagnitudes()[127], 0);
    EXPECT_EQ(ALawMagnitudes()[0], 1);
    EXPECT_EQ(ALawMagnitudes()[16], 33);
    EXPECT_EQ(ALawMagnitudes()[32], 66);
    EXPECT_EQ(ALawMagnitudes()[112], 2112);
    EXPECT_EQ(ALawMagnitudes()[113], 2240);
    EXPECT_EQ(ALawMagnitudes()[127], 4032);
    // The second A-law tie (2016 -> 16383.5) goes to the even neighbour.
    int ties = 0;
    for (int o = 0x80; o < 0x100; ++o)
        if (ALawMagnitudes()[(o & 0x7F) ^ 0x55] == 2016) {
            EXPECT_EQ(ExpandALawSample(std::uint8_t(o)), 16384);
            ++ties;
        }
    EXPECT_EQ(ties, 1);
}

TEST(G711, AllOctetsAgreeWithSox)
{
    if (!HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    QTemporaryDir dir;
    QByteArray octets;
    for (int o = 0; o < 256; ++o)
        octets.append(char(o));
    struct Law {
        G711Law law;
        const char* soxEncoding;
        double soxLargest; // sox's 16-bit value of the largest magnitude
    };
    for (const Law& law : {Law{G711Law::MuLaw, "mu-law", 8031 * 4.0}, Law{G711Law::ALaw, "a-law", 4032 * 8.0}}) {
        QString error;
        const QByteArray raw = RunTool("sox", {"-t", "raw", "-e", law.soxEncoding, "-b", "8", "-r", "8000", "-c", "1",
                                               "-", "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-"},
                                       &error, octets);
        ASSERT_EQ(raw.size(), 512) << error.toStdString();
        for (int o = 0; o < 256; ++o) {
            const int sox = std::int16_t(std::uint8_t(raw[2 * o]) | (std::uint8_t(raw[2 * o + 1]) << 8));
            const int expected = int(std::nearbyint(sox * 32767.0 / law.soxLargest));
            EXPECT_EQ(ExpansionTable(law.law)[o], expected) << law.soxEncoding << " octet " << o;
        }
    }
}
