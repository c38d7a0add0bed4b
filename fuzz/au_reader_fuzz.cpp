// libFuzzer target over the companion audio reader: the .au header read
// (encoding byte, data offset) and the expansion of both sides of every block,
// from the fuzzer's exactly sized buffer so that AddressSanitizer catches a
// read past the data; the same bytes read through the file reader must give
// the same blocks.

#include "priviewer/AuFile.cpp"
#include "priviewer/G711.cpp"

#include <QTemporaryFile>
#include <cstdint>
#include <cstdlib>

using namespace kv::tone;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const AuHeader header = ParseAuHeader(bytes);
    std::vector<QByteArray> inPlace;
    std::int16_t samples[AuBlockSamples];
    if (header.valid && header.dataOffset < qint64(size)) {
        for (qint64 at = header.dataOffset; at < qint64(size); at += AuBlockBytes) {
            const QByteArrayView block = bytes.sliced(at, std::min<qint64>(AuBlockBytes, qint64(size) - at));
            for (int side = 0; side < 2; ++side) {
                ExpandBlock(block, side, header.law(), samples);
                for (int k = int(block.size() / 2); k < AuBlockSamples; ++k)
                    if (samples[k] != 0)
                        std::abort(); // missing pairs are silence
            }
            inPlace.push_back(block.toByteArray());
        }
    }

    QTemporaryFile file;
    if (!file.open())
        return 0;
    file.write(bytes.toByteArray());
    file.flush();
    AuReader reader;
    if (!reader.open(file.fileName()))
        std::abort();
    if (reader.header().valid != header.valid || (header.valid && reader.header().law() != header.law()))
        std::abort();
    std::size_t i = 0;
    for (QByteArray block = reader.readBlock(); !block.isEmpty(); block = reader.readBlock(), ++i)
        if (i >= inPlace.size() || block != inPlace[i])
            std::abort();
    if (i != inPlace.size())
        std::abort();
    return 0;
}
