#include "priviewer/AuFile.h"

namespace kv::tone {

AuHeader ParseAuHeader(QByteArrayView bytes)
{
    AuHeader h;
    if (bytes.size() < AuHeaderSize)
        return h;
    h.valid = true;
    h.encodingByte = std::uint8_t(bytes[15]);
    const std::uint32_t offset = (std::uint32_t(std::uint8_t(bytes[4])) << 24)
        | (std::uint32_t(std::uint8_t(bytes[5])) << 16) | (std::uint32_t(std::uint8_t(bytes[6])) << 8)
        | std::uint32_t(std::uint8_t(bytes[7]));
    h.dataOffset = offset >= std::uint32_t(AuHeaderSize) ? qint64(offset) : qint64(AuHeaderSize);
    return h;
}

void ExpandBlock(QByteArrayView pairs, int side, G711Law law, std::int16_t* samples, int count)
{
    const auto& table = ExpansionTable(law);
    const qsizetype whole = pairs.size() / 2;
    const int n = int(std::min<qsizetype>(whole, count));
    const auto* p = reinterpret_cast<const std::uint8_t*>(pairs.data()) + (side ? 1 : 0);
    for (int k = 0; k < n; ++k)
        samples[k] = table[p[2 * k]];
    for (int k = n; k < count; ++k)
        samples[k] = 0;
}

bool AuReader::open(const QString& path)
{
    close();
    file_ = std::make_unique<QFile>(path);
    if (!file_->open(QIODevice::ReadOnly)) {
        file_.reset();
        return false;
    }
    header_ = ParseAuHeader(file_->read(AuHeaderSize));
    if (header_.valid && !file_->seek(header_.dataOffset))
        header_.valid = false;
    return true;
}

void AuReader::close()
{
    if (file_)
        file_->close();
    file_.reset();
    header_ = AuHeader{};
}

QByteArray AuReader::readBlock()
{
    if (!isOpen() || !header_.valid)
        return {};
    QByteArray block = file_->read(AuBlockBytes);
    return block;
}

} // namespace kv::tone
