// libFuzzer target over the segmented download's readers: the strict block
// reader (exactly twice the asked length of hexadecimal digits, in either case,
// then CR LF ">"), the stray-prompt trimming, and the classification of the
// "fget" and "fsiz" replies the download task makes.
//
// The reader's source is compiled into this target so that libFuzzer sees its
// coverage. The first byte chooses the reader, the next two the block's
// length and request.

#include "remotefiles/SegmentedDownload.cpp"

#include "remotefiles/RemoteFileReplies.h"

#include <cstdint>
#include <cstdlib>

namespace {
const QByteArray FuzzPrompt("\r\n>");

void checkBlock(const QByteArray& text, std::int64_t length, std::int64_t request)
{
    const QByteArray trimmed = kv::WithoutStrayPrompts(text);
    if (trimmed.size() > text.size() || !text.contains(trimmed))
        std::abort(); // trimming only takes prompts off the ends
    if (kv::WithoutStrayPrompts(trimmed) != trimmed || trimmed.startsWith(FuzzPrompt))
        std::abort(); // one pass takes every stray prompt
    const auto bytes = kv::DecodeBlock(text, length, request);
    if (!bytes)
        return;
    if (length < 0 || request < length || bytes->size() != length)
        std::abort();
    // What was taken must be the digits of the reply, in order, whichever
    // case the unit wrote them in.
    const QByteArray digits = trimmed.left(2 * request);
    if (trimmed != digits + FuzzPrompt)
        std::abort();
    if (bytes->toHex() != digits.left(2 * length).toLower())
        std::abort();
    for (char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            std::abort();
}

void checkShortReply(const QByteArray& text, bool sizeReply)
{
    const QByteArray cleaned = text.size() <= 3 ? QByteArray() : kv::CleanFileReply(text, "KVA_0001.DAT");
    if (cleaned.contains('>'))
        std::abort();
    (void)kv::IsFileErrorReply(cleaned, !sizeReply);
    if (sizeReply) {
        const auto size = kv::FileSizeOf(cleaned);
        if (size && *size < 0)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint8_t mode = data[0];
    // Small lengths, so that the fuzzer can meet them; a negative or
    // inconsistent pair now and then.
    std::int64_t request = data[1] & 0x3F;
    std::int64_t length = data[2] & 0x3F;
    if (mode & 0x10)
        length = -length;
    const QByteArray text(reinterpret_cast<const char*>(data + 3), static_cast<qsizetype>(size - 3));
    switch (mode & 0x03) {
    case 0:
        checkBlock(text, length, request);
        break;
    case 1: {
        // A block reply built to fit the request, the fuzzer's bytes as digits.
        QByteArray reply = text.left(2 * request);
        if (mode & 0x04)
            reply.prepend(FuzzPrompt);
        reply += FuzzPrompt;
        if (mode & 0x08)
            reply += FuzzPrompt;
        checkBlock(reply, length, request);
        break;
    }
    case 2:
        checkShortReply(text, false);
        break;
    default:
        checkShortReply(text, true);
        break;
    }
    return 0;
}
