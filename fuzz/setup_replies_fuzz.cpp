// libFuzzer target over the setup reply readers: the event lines ("iste",
// "intw", "imsc"), the call, interface and clock words.
//
// The readers' own source is compiled into this target so that libFuzzer sees
// its coverage. The first byte of the input chooses the word; the rest is the
// received text, handed over as an exactly sized buffer so that
// AddressSanitizer catches a read past its end.

#include "setup/SetupReplies.cpp"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const words[] = {"iste", "intw", "imsc", "ca1n", "ca2i", "apnn", "ipad", "maca",
                                        "port", "dhcp", "srvr", "scur", "ipin", "date", "time", "zzzz"};
    const QByteArray word = words[data[0] % 16];
    const QByteArray received(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    kv::UnitParameterSet set;
    int results[6] = {
        kv::ParseSiteEventsReply(set, word, received),
        kv::ParseNetworkEventsReply(set, word, received),
        kv::ParseMiscEventsReply(set, word, received),
        kv::ParseCallReply(set, word, received),
        kv::ParseInterfaceReply(set, word + ((data[0] & 0x10) ? " \r" : "\r"), received),
        kv::ParseClockReply(set, word, received),
    };
    for (int r : results)
        if (r < -2 || r > 0)
            std::abort();
    // What was stored keeps the readers' bounds.
    const kv::MiscEventSettings& m = set.MiscEvents;
    if (m.PowerFailureTarget < 0 || m.PowerFailureTarget > 7 || m.ExternalAlarmEnabled < 0
        || m.ExternalAlarmEnabled > 1 || set.CallOperation.CallNumber[0].size() > 44
        || set.CallOperation.PagerId[1].size() > 24 || set.Gprs.Apn.size() > 40 || set.Ethernet.IpAddress.size() > 15
        || set.Ethernet.IpPort < 0 || set.Ethernet.IpPort > 65535 || set.Wifi.SecurityMode < 0
        || set.Wifi.SecurityMode > 3)
        std::abort();
    for (int i = 0; i < 8; ++i)
        if (set.SiteEvents.LineTarget[i] < 0 || set.SiteEvents.LineTarget[i] > 7
            || set.SiteEvents.LineThreshold[i] < -32768 || set.SiteEvents.LineThreshold[i] > 32767)
            std::abort();
    return 0;
}
