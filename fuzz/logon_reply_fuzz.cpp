// libFuzzer target over the readers of the unit's identification and logon
// replies: the version check and the "site", "iopt" and "waev" readers.
//
// The readers' own source is compiled into this target so that libFuzzer sees
// its coverage. The first byte of the input chooses the reader; the rest is the
// reply, handed over as an exactly sized buffer so that AddressSanitizer
// catches a read past its end.

#include "link/UnitIdentification.cpp"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray reply(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    kv::ProgramState state;
    state.port.ConnectionType = (data[0] & 0x10) ? 100 : 1;
    const int choice = data[0] % 4;
    if (choice == 0) {
        const int result = kv::CheckVersionReply(state, reply);
        if (result < -5 || result > 0)
            std::abort();
        (void)kv::RefusalMessage(state.logon, result);
        return 0;
    }
    static const char* const words[] = {"site", "iopt", "waev"};
    const int result = kv::ParseLogonReply(state, nullptr, words[choice - 1], reply);
    if (result < -2 || result > 0 || state.events.EventCount < 0 || state.events.EventCount > 200
        || state.logon.SiteName.size() > reply.size())
        std::abort();
    return 0;
}
