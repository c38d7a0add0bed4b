// The simulated unit's PRI capture words, fed directly: settings read and
// written (out of range refused), the capture running poll by poll into a
// full memory and onto the flash drive, and the listing paged by LF, cut
// between CR and LF, ended by the prompt or stopped by ESC.

#include "sim/SimFlash.h"
#include "sim/SimLive.h"
#include "sim/SimScenario.h"

#include <gtest/gtest.h>

namespace {

// Every piece of the running stream, with a lone LF whenever it waits.
QByteArray drain(kvsim::SimChain& chain, QList<QByteArray>* pieces = nullptr)
{
    QByteArray all;
    for (int guard = 0; guard < 100000; ++guard) {
        const QByteArray piece = chain.streamChunk();
        if (piece.isEmpty()) {
            if (!chain.streamWaiting())
                break;
            chain.answer("\n");
            continue;
        }
        if (pieces)
            *pieces << piece;
        all += piece;
    }
    return all;
}

QByteArray statusLine(kvsim::SimChain& chain)
{
    const QByteArray reply = chain.answer("winr 10\r");
    return reply.split('\n').value(13).trimmed();
}

} // namespace

TEST(SimLive, SettingsAreReadAndWrittenWithinRange)
{
    kvsim::SimChain chain(1);
    kvsim::installDefaultUnits(chain);
    EXPECT_EQ(chain.answer("prim\r"), "24\r\n00\r\n000\r\n00\r\n\r\n\r\n00\r\n>");
    struct Case { const char* command; const char* reply; };
    const Case cases[] = {
        {"dchn 16\r", "\r\n>"}, {"dchn 25\r", "dchn?\r\n>"}, {"dchn\r", "16\r\n>"},
        {"layf 3 only\r", "\r\n>"}, {"layf 2\r", "layf?\r\n>"}, {"layf\r", "01\r\n>"},
        {"l3fi calling number\r", "\r\n>"}, {"l3fi\r", "03\r\n>"},
        {"crvv 0127\r", "\r\n>"}, {"crvv 0128\r", "crvv?\r\n>"}, {"crvv 127\r", "crvv?\r\n>"}, {"crvv\r", "127\r\n>"},
        {"cpnu 5551234#\r", "\r\n>"}, {"cpnu 55A\r", "cpnu?\r\n>"}, {"cpnu\r", "5551234#\r\n>"},
        {"ctfl enable\r", "\r\n>"}, {"ctfl on\r", "ctfl?\r\n>"}, {"ctfl\r", "1\r\n>"},
        {"tst1\r", "TEST DONE\r\n>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chain.answer(c.command), c.reply) << c.command;
    EXPECT_EQ(chain.answer("prim\r"), "16\r\n01\r\n127\r\n03\r\n5551234#\r\n\r\n01\r\n>");
}

TEST(SimLive, CaptureFillsTheMemoryAndLandsOnTheFlashDrive)
{
    kvsim::SimChain chain(1);
    kvsim::installDefaultUnits(chain);
    kvsim::SimLiveModel& live = *kvsim::unitLive(chain.unit(0));
    live.pri.capacity = 500;
    EXPECT_EQ(statusLine(chain), "0;0;0;00:00:00");
    EXPECT_EQ(chain.answer("ctfl enable\r"), "\r\n>");
    EXPECT_EQ(chain.answer("capt\r"), "\r\n>");
    EXPECT_EQ(statusLine(chain), "6;250;0;00:00:01;1;0");
    EXPECT_EQ(statusLine(chain), "5;500;0;00:00:02;2;0") << "full, writing the flash drive";
    EXPECT_EQ(chain.answer("capt\r"), "capt?\r\n>") << "no capture while writing";
    EXPECT_EQ(statusLine(chain), "5;500;0;00:00:02;2;0");
    EXPECT_EQ(statusLine(chain), "1;500;0;00:00:02;2;0");
    EXPECT_EQ(chain.answer("fdir\r").count("KVA_0003"), 2) << "KVA_0003.DAT and its .AU";
}

TEST(SimLive, ListingIsPagedCutBetweenCrAndLfAndEndsWithThePrompt)
{
    kvsim::SimChain chain(1);
    kvsim::installDefaultUnits(chain);
    kvsim::SimLiveModel& live = *kvsim::unitLive(chain.unit(0));
    live.viewLines = 300;
    live.pageBytes = 4000;
    live.splitCrLf = true;
    chain.knobs.streamChunkBytes = 1000;
    chain.answer("winr 10\r");
    EXPECT_EQ(chain.answer("view\r"), "") << "the listing comes as a stream";
    QList<QByteArray> pieces;
    const QByteArray all = drain(chain, &pieces);
    EXPECT_EQ(all.count("\r\n"), 300);
    EXPECT_TRUE(all.endsWith("\r\n>"));
    EXPECT_TRUE(all.startsWith(live.viewLine(0) + "\r\n"));
    EXPECT_GT(live.pagesWaited, 3);
    const auto betweenCrAndLf = std::count_if(pieces.begin(), pieces.end(), [](const QByteArray& p) { return p.endsWith('\r'); });
    EXPECT_GT(betweenCrAndLf, pieces.size() / 2) << "pieces cut at a page end may end anywhere";

    // ESC stops a listing and brings the prompt; an empty listing is the prompt alone.
    chain.answer("view\r");
    chain.streamChunk();
    EXPECT_EQ(chain.answer("\x1b"), "\r\n>");
    EXPECT_FALSE(chain.streaming());
    live.viewLines = 0;
    chain.answer("view\r");
    EXPECT_EQ(drain(chain), ">");
    EXPECT_EQ(chain.answer("vexp 0000\r"), "vexp?\r\n>") << "no frame held";
}
