// libFuzzer target over the reply-reading helpers every reader uses to take
// the unit's replies apart: fields, dates, times, dial strings and addresses.
//
// The helpers' source is compiled into this target so that libFuzzer sees its
// coverage. The first byte chooses the separator and the field asked for.

#include "link/ReplyFields.cpp"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const QByteArray separators[] = {",", ";", " ", "\r\n"};
    const QByteArray& separator = separators[data[0] & 0x03];
    const int n = (data[0] >> 2) - 8; // also zero and negative field numbers
    const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    const int count = kv::CountFields(text, separator);
    if (count < 0)
        std::abort();
    if (kv::GetField(text, n, separator).size() > text.size())
        std::abort();
    (void)kv::IsValidDate(text);
    (void)kv::IsValidTime(text);
    (void)kv::IsValidDialString(text);
    (void)kv::FormatIpAddressLine(text);
    return 0;
}
