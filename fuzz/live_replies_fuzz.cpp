// libFuzzer target over the live-test readers: the feature reply branches
// ("prim", the single PRI settings, "sigm", "scap"/"capt", "scan"), the PRI
// capture status line, the listing stream fed in pieces, the bit-error-rate
// status and counter lines, the channel signaling line, the single-channel
// events, their listing and the channel scan status line.
//
// The readers' source is compiled into this target so that libFuzzer sees its
// coverage. The first byte chooses the reader (and the word, framing and cut).

#include "livetests/ListingStream.cpp"
#include "livetests/LiveReplies.cpp"
#include "livetests/SignalingDisplayRules.cpp"
#include "livetests/SingleChannelRules.cpp"

#include <cstdint>
#include <cstdlib>

namespace {

void feature(std::uint8_t selector, const QByteArray& text)
{
    const QList<QByteArray>& words = kv::LiveFeatureWords();
    const QByteArray word = words[(selector >> 2) % words.size()];
    const int framing = selector & 0x80 ? 1 : 0;
    const QByteArray received = selector & 0x40 ? text + "\r\n>" : text;
    kv::LiveTestState live;
    live.pri.CalledNumberFilter = "KEEP";
    const kv::LiveTestState before = live;
    const int result = kv::ParseLiveFeatureReply(word, received, framing, live);
    if (result != 0 && result != -1 && result != -2)
        std::abort();
    const kv::PriMonitorSettings& p = live.pri;
    if (result == -1 && (p.CalledNumberFilter != before.pri.CalledNumberFilter || live.ChannelMask != before.ChannelMask))
        std::abort(); // a refusal stores nothing
    if (p.TimeSlotIndex < 0 || p.TimeSlotIndex > (framing ? 31 : 23) || p.LayerFilter < 0 || p.LayerFilter > 1
        || p.CrvFilter < 0 || p.CrvFilter > 127 || p.Layer3Filter < 0 || p.Layer3Filter > 3 || p.CaptureToFlash < 0
        || p.CaptureToFlash > 1 || live.DwellTimeIndex < 0 || live.DwellTimeIndex > 3)
        std::abort();
    if (word == "prim" && result == 0 && (p.CalledNumberFilter.size() > 30 || p.CallingNumberFilter.size() > 30))
        std::abort();
    if (!live.ChannelMask.isEmpty() && live.ChannelMask.size() != 16)
        std::abort();
}

void status(const QByteArray& text)
{
    const auto s = kv::ReadPriCaptureStatus(text);
    if (!s)
        return;
    if (s->State < 0 || s->State > 9 || s->Elapsed.contains(';') || s->Elapsed.size() > text.size())
        std::abort();
}

// The text cut into pieces at the positions the selector's bits give; every
// complete non-empty line comes out once, in order, and nothing else.
void stream(std::uint8_t selector, const QByteArray& text)
{
    kv::ListingStream s(selector & 0x80 ? kv::ListingStream::Kind::ExpandedText : kv::ListingStream::Kind::Listing);
    QByteArray buffer;
    QList<QByteArray> taken;
    const int step = 1 + (selector & 0x3F);
    for (qsizetype at = 0; at < text.size(); at += step) {
        buffer += text.mid(at, step);
        const kv::ListingStream::Piece piece = s.take(buffer);
        for (const QByteArray& line : piece.lines) {
            if (line.isEmpty() || line.contains("\r\n"))
                std::abort();
            taken << line;
        }
    }
    QList<QByteArray> expected;
    qsizetype from = 0;
    for (qsizetype end; (end = text.indexOf("\r\n", from)) >= 0; from = end + 2)
        if (end > from)
            expected << text.mid(from, end - from);
    if (taken != expected)
        std::abort();
}

// One BER side: a pattern stays in the list, counters show only when read.
void ber(std::uint8_t selector, const QByteArray& text)
{
    const qsizetype cut = text.isEmpty() ? 0 : (selector >> 3) % (text.size() + 1);
    int pattern = (selector >> 3) % 16;
    const kv::BerSidePoll poll = kv::ApplyBerPoll(pattern, text.left(cut), text.mid(cut));
    if (pattern < 0 || pattern > 15)
        std::abort();
    if (poll.show && (text.mid(cut).size() != 12 || poll.show->seconds.size() > 8 || poll.show->errors.size() > 8))
        std::abort();
}

// A signaling line: a nibble per channel (-1 for a bad digit) or nothing.
void signaling(std::uint8_t selector, const QByteArray& text)
{
    const int channels = selector & 0x80 ? kv::E1Channels : kv::T1Channels;
    const auto nibbles = kv::ReadChannelSignalingLine(text, channels);
    if (!nibbles)
        return;
    if (text.size() != channels || nibbles->size() != channels)
        std::abort();
    for (int n : *nibbles)
        if (n < -1 || n > 15)
            std::abort();
}

// Events, mode-5 lines and the scan status line: whatever reads, reads in range.
void singleChannel(std::uint8_t selector, const QByteArray& text)
{
    if (const auto e = kv::ReadSignalingEvent(text)) {
        if (text.size() != 10 || e->network < 0 || e->network > 15 || e->site < 0 || e->site > 15)
            std::abort();
        const QString row = kv::SignalingEventRow(*e, QDateTime(), selector & 0x80, selector & 0x40);
        if (row.size() < 26 || row.contains(QChar('\n')))
            std::abort();
    }
    if (const auto s = kv::ReadScanStatus(text)) {
        if (text.size() != 6 || s->state < 0 || s->state > 99 || (s->channel && (*s->channel < 0 || *s->channel > 255)))
            std::abort();
        (void)kv::DwellStatusText(selector & 3, s->seconds.value_or(0));
    }
    kv::SignalingEventListing listing;
    QList<QByteArray> events;
    QByteArray buffer;
    const int step = 1 + (selector & 0x1F);
    for (qsizetype at = 0; at < text.size(); at += step) {
        buffer += text.mid(at, step);
        listing.take(buffer, events);
    }
    for (const QByteArray& e : events)
        if (!kv::ReadSignalingEvent(e))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    switch (data[0] & 0x07) {
    case 0:
    case 1: feature(data[0], text); break;
    case 2: status(text); break;
    case 3: stream(data[0], text); break;
    case 4: ber(data[0], text); break;
    case 5: signaling(data[0], text); break;
    default: singleChannel(data[0], text); break;
    }
    return 0;
}
