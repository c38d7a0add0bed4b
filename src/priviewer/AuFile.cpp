#include "priviewer/AuFile.h"

#include "core/PlainFileReads.h"

#include <cerrno>
#include <sys/stat.h>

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

bool IsRecordingHeader(QByteArrayView header, qint64 fileSize)
{
    if (header.size() < AuHeaderSize || !header.startsWith(QByteArrayView(".snd")))
        return false;
    auto word = [&header](int at) {
        return (std::uint32_t(std::uint8_t(header[at])) << 24) | (std::uint32_t(std::uint8_t(header[at + 1])) << 16)
            | (std::uint32_t(std::uint8_t(header[at + 2])) << 8) | std::uint32_t(std::uint8_t(header[at + 3]));
    };
    const std::uint32_t offset = word(4);
    const std::uint32_t encoding = word(12);
    return offset >= std::uint32_t(AuHeaderSize) && qint64(offset) <= fileSize
        && (encoding == 1 || encoding == std::uint32_t(AuALawEncodingByte));
}

RecordingCheck OpenRecording(const QString& path, QFile& file)
{
    struct stat st {};
    if (!OpenPlainFile(path, file, &st))
        return errno == EINVAL ? RecordingCheck::NotARecording : RecordingCheck::Missing;
    const QByteArray header = file.read(AuHeaderSize);
    if (IsRecordingHeader(header, qint64(st.st_size)) && file.seek(0))
        return RecordingCheck::Recording;
    file.close();
    return RecordingCheck::NotARecording;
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
    file_ = std::make_unique<QFile>();
    if (!OpenPlainFile(path, *file_)) {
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
