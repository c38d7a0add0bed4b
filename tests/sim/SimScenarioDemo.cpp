/*
 * Builds the byte contents of the demo units' drive files and event memory. The capture file
 * replays demoCalls through CallScenario. The recording is a two-channel mu-law AU file made from
 * synthesized tones. The signaling and saved-results files come from the test generators with the
 * site name written in. demoFlashDrive puts all four on one drive with fixed FAT dates and times.
 */
#include "sim/SimScenarioDemo.h"

#include "livetests/SignalingCaptureGenerator.h"
#include "prifilters/CallScenario.h"
#include "priviewer/ToneTestUtil.h"
#include "results/SavedResultsGenerator.h"

#include <QDate>
#include <QTime>

namespace kvsim {

namespace {

using namespace kv::pri::testgen;

// G.711 mu-law of a linear sample (the segment search of the standard encoder).
std::uint8_t muLaw(std::int16_t sample)
{
    // Clip plus Bias is 32767, so the segment search never needs a bit above 0x4000. Sample 0
    // becomes 132; the search ends at exponent 0 with mantissa 0, and the inverted result is 0xFF.
    constexpr int Bias = 0x84, Clip = 32635;
    int s = sample;
    const int sign = s < 0 ? 0x80 : 0;
    if (s < 0)
        s = -s;
    s = std::min(s, Clip) + Bias;
    int exponent = 7;
    for (int mask = 0x4000; !(s & mask) && exponent > 0; mask >>= 1)
        --exponent;
    const int mantissa = (s >> (exponent + 3)) & 0x0F;
    return std::uint8_t(~(sign | (exponent << 4) | mantissa));
}

void be32(QByteArray& out, std::uint32_t v)
{
    // Most significant byte first: 8000 becomes 00 00 1F 40.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
}

// Keys 100 ms on and 100 ms off, each tone of the pair at -10 dBFS.
void dtmf(kv::tone::test::Signal& s, const QByteArray& keys)
{
    for (char k : keys) {
        // Keys index a 4x4 grid row by row, with the row picking the low tone and the column the
        // high one: "5" at index 5 is row 1, column 1.
        const int i = QByteArray("123A456B789C*0#D").indexOf(k);
        s.tone({{kv::tone::DtmfLowGroup[i / 4], -10}, {kv::tone::DtmfHighGroup[i % 4], -10}}, 100).silence(100);
    }
}

} // namespace

const QList<DemoCall>& demoCalls()
{
    static const QList<DemoCall> calls = {
        {1, "2125550142", "3125550199", 45, 16},   // answered, normal clearing
        {2, "6175550123", "3125550100", -1, 17},   // user busy
        {3, "4155550175", "3125550142", 132, 16},  // answered, normal clearing
        {4, "2025550110", "3125550999", -1, 1},    // unallocated number
        {5, "3125550142", "7185550160", 20, 31},   // from the site, normal unspecified
    };
    return calls;
}

QByteArray demoCaptureFile(const QByteArray& siteName)
{
    // The scenario starts from a fixed UTC time, so the file comes out the same on every run.
    CallScenario s(QDateTime(QDate(2011, 3, 15), QTime(10, 2, 0), Qt::UTC));
    s.supervisory();
    for (const DemoCall& c : demoCalls()) {
        // Answered calls come whole from wholeCall. The others are built message by message:
        // setup, then proceeding one second later on channel 1 + callRef % 23 (call 2 gets channel
        // 3), then two seconds later disconnect, release and release complete with the call's
        // cause.
        if (c.connectedSeconds >= 0) {
            s.wholeCall(c.callRef, c.calling, c.called, c.connectedSeconds, c.cause);
        } else {
            s.setup(c.callRef, c.calling, c.called);
            s.wait(1);
            s.message(c.callRef, msg::Proceeding, ChannelElement(1 + c.callRef % 23), false);
            s.wait(2);
            s.message(c.callRef, msg::Disconnect, CauseElement(c.cause), false);
            s.message(c.callRef, msg::Release, CauseElement(c.cause));
            s.message(c.callRef, msg::ReleaseComplete, CauseElement(c.cause), false);
        }
        // After each call: 7 s, supervisory(), then 23 s more before the next call.
        s.wait(7);
        s.supervisory();
        s.wait(23);
    }
    return s.capture(siteName);
}

QByteArray demoRecordingFile()
{
    using kv::tone::test::Signal;
    // The network side: ringback, the keys, then a busy tone; the site side:
    // its own keys while the network rings.
    Signal network;
    network.silence(200).tone({{440, -19}, {480, -19}}, 2000).silence(1000);
    dtmf(network, DemoNetworkDigits);
    network.silence(300);
    for (int i = 0; i < 3; ++i)
        network.tone({{480, -24}, {620, -24}}, 500).silence(500);
    Signal site;
    site.silence(600);
    dtmf(site, DemoSiteDigits);
    // The two sides are synthesized separately, and the shorter one is padded with zero samples up
    // to n.
    const std::vector<std::int16_t> a = network.samples(), b = site.samples();
    const std::size_t n = std::max(a.size(), b.size());

    QByteArray out(".snd");
    // AU header, big-endian: magic, data offset, data size (two channels of one byte per sample,
    // so 2n), encoding, sample rate and channel count.
    be32(out, kv::tone::AuHeaderSize);
    be32(out, std::uint32_t(2 * n));
    be32(out, 1);      // 8-bit mu-law
    be32(out, 8000);
    be32(out, 2);
    out.reserve(out.size() + int(2 * n));
    // Each frame interleaves the channels, network first, then site.
    for (std::size_t i = 0; i < n; ++i) {
        out += char(muLaw(i < a.size() ? a[i] : 0));
        out += char(muLaw(i < b.size() ? b[i] : 0));
    }
    return out;
}

QByteArray demoSignalingFile(const QByteArray& siteName)
{
    return kv::sigtestgen::File(siteName, " ESF", kv::sigtestgen::Events(40));
}

QByteArray demoSavedResultsFile(const QByteArray& siteName)
{
    kvtest::SavedResultsSpec s = kvtest::SimSavedResultsSpec();
    // The site name fills 15 bytes at offset 281. At most 14 characters are kept and the rest is
    // NUL, so at least one NUL always follows the name.
    s.image.replace(281, 15, siteName.left(14).leftJustified(15, '\0'));
    // Three more closed quarters of that evening and two more events.
    constexpr std::pair<int, int> quarters[] = {{0x15, 0x23}, {0x00, 0x23}, {0x45, 0x22}};
    // Each pair's minute and hour become the first two bytes of a closed-quarter record, followed
    // by the same fixed bytes and counts.
    for (const auto& [minute, hour] : quarters)
        s.history15 << kvtest::SavedRecord(QByteArray(1, char(minute)) + char(hour) + QByteArray("\xA9\x02\x01\x11", 4),
                                           {3, 1, 0, 0, 2, 1, 0, 0, 0}, {0, 0, 0, 0, 1, 1, 0, 0, 0}, 0, 0, 0);
    s.events << QByteArray("\x00\x42\x31\x21\x01\x02\x01\x11", 8) << QByteArray("\x00\x05\x33\x21\x02\x02\x01\x11", 8);
    return kvtest::BuildSavedResults(s);
}

std::shared_ptr<SimFlash> demoFlashDrive(const QByteArray& siteName)
{
    auto flash = std::make_shared<SimFlash>();
    // The drive's existing files are cleared first, so it holds only these four.
    flash->files.clear();
    const std::uint16_t march15 = FatDate(2011, 3, 15);
    // The saved-results file alone carries an earlier date than the other three.
    flash->files << SimFlashFile{"KVA_0001.DAT", demoCaptureFile(siteName), FatTime(10, 7, 30), march15}
                 << SimFlashFile{"KVA_0001.AU", demoRecordingFile(), FatTime(10, 7, 32), march15}
                 << SimFlashFile{"KVB_0001.DAT", demoSignalingFile(siteName), FatTime(11, 40, 10), march15}
                 << SimFlashFile{"KVC_0001.DAT", demoSavedResultsFile(siteName), FatTime(23, 59, 58),
                                 FatDate(2011, 1, 2)};
    return flash;
}

QList<QByteArray> demoEventRecords()
{
    // Undisplayed byte, seconds, minutes, hours, code, day, month, year.
    return {"0000580705140311", "0015120901150311", "0042130902150311"};
}

} // namespace kvsim
