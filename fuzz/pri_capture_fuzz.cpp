// libFuzzer target over the PRI capture-file reader and the record decoder.
//
// The decoder's own sources are compiled into this target (rather than taken
// from kelvara_core) so that libFuzzer sees their coverage. Every record is
// decoded in place, straight from the fuzzer's exactly sized buffer, so that
// AddressSanitizer catches a read past the data; a complete record is also
// decoded from an exactly sized copy of itself, and both decodes must agree,
// which shows that nothing past the record's own end was read. The input is
// also taken as one information element, whose lines must stay the same
// whatever follows it.

#include "pricapture/PriCaptureFile.cpp"
#include "pricapture/PriDecodeTables.cpp"
#include "pricapture/PriElementDecoders.cpp"
#include "pricapture/PriFrameDecoder.cpp"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <memory>

namespace {

using kv::pri::DecodeCaptureRecord;

// The layer-3 lines of an I frame carrying a SETUP with `element` followed by
// four single-octet elements `tail`, without the tail's four title lines.
std::string elementLines(const QByteArray& element, const char* tail)
{
    QByteArray record = QByteArray::fromHex("00 01 78 56 34 12 09 03 11 07 00 02 01 02 03 08 02 00 01 05");
    record += element;
    record += tail;
    record[0] = static_cast<char>(record.size());
    QByteArray condensed, expanded;
    DecodeCaptureRecord(record, 0, condensed, expanded);
    std::string text = expanded.toStdString();
    text.resize(text.find("L3HEX: "));
    for (int i = 0; i < 4; ++i)
        text.resize(text.rfind("\r\n", text.size() - 3) + 2);
    return text;
}

// One information element from the input: an identifier chosen by the first
// octet, the rest as its contents. Its lines must not depend on what follows.
void checkElement(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kIds[] = {0x01, 0x04, 0x08, 0x0C, 0x14, 0x18, 0x1C, 0x20,
                                        0x28, 0x6C, 0x70, 0x73, 0x76, 0x78, 0x79};
    const std::size_t length = std::min<std::size_t>(size - 1, 200);
    QByteArray element;
    element.append(static_cast<char>(kIds[data[0] % sizeof kIds]));
    element.append(static_cast<char>(length));
    element.append(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(length));
    if (elementLines(element, "\xA1\xA1\xA1\xA1") != elementLines(element, "\xFF\x83\xC0\x8B"))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kv::pri;
    if (size >= 1)
        checkElement(data, size);

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const PriCaptureFile file = ParseCaptureFile(bytes);
    if (file.variant == CaptureVariant::Text) {
        const TextListing listing = SplitTextListing(file.listingText());
        (void)listing;
        return 0;
    }
    if (file.variant != CaptureVariant::Binary)
        return 0;

    const QByteArrayView records(reinterpret_cast<const char*>(data) + file.dataStart,
                                 static_cast<qsizetype>(size) - file.dataStart);
    const qsizetype count = CountCaptureRecords(records);
    qsizetype walked = 0;
    QByteArray condensed, expanded, aloneCondensed, aloneExpanded;
    for (qsizetype r = 0; CaptureRecordAt(records, r); r = NextCaptureRecord(records, r)) {
        ++walked;
        DecodeCaptureRecord(records, r, condensed, expanded);
        if (expanded.isEmpty() || !expanded.endsWith("\r\n"))
            std::abort();
        const int length = static_cast<std::uint8_t>(records[r]);
        if (r + length <= records.size()) {
            std::unique_ptr<char[]> own(new char[static_cast<std::size_t>(length)]);
            std::memcpy(own.get(), records.data() + r, static_cast<std::size_t>(length));
            DecodeCaptureRecord(QByteArrayView(own.get(), length), 0, aloneCondensed, aloneExpanded);
            if (aloneCondensed != condensed || aloneExpanded != expanded)
                std::abort();
        }
    }
    if (walked != count)
        std::abort();
    return 0;
}
