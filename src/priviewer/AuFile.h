#pragma once
// The companion audio recording (.au, Sun/NeXT) as the tone decoder reads it:
// a 24-byte header, then octet pairs, the first octet of each pair a G.711
// sample of the network side and the second one of the site side.

#include "priviewer/G711.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>

namespace kv::tone {

constexpr int AuHeaderSize = 24;
constexpr int AuBlockSamples = 1024;                 // 128 ms at 8000 samples a second
constexpr int AuBlockBytes = 2 * AuBlockSamples;     // octet pairs of one block
constexpr int AuALawEncodingByte = 27;

struct AuHeader {
    bool valid = false;          // at least 24 bytes were there
    int encodingByte = 0;        // byte 15: 27 A-law, anything else mu-law
    qint64 dataOffset = AuHeaderSize;
    G711Law law() const { return encodingByte == AuALawEncodingByte ? G711Law::ALaw : G711Law::MuLaw; }
    // Level correction of the tone reports: +3 dB for A-law, +4 dB for mu-law.
    int levelCorrectionDb() const { return law() == G711Law::ALaw ? 3 : 4; }
};

// Reads the header from its first bytes. The data offset of bytes 4 to 7 (most
// significant byte first) is honoured when it is 24 or more, so an annotation
// after the header is never played; below 24 the data start at byte 24. A
// header shorter than 24 bytes is not valid and has no data.
AuHeader ParseAuHeader(QByteArrayView bytes);

// Opens a companion recording into `file` when it is one: a plain file (a
// FIFO or a device is never opened) with a ".snd" header holding the magic, a
// data offset of 24 or more within the file, and encoding 1 (mu-law) or 27
// (A-law). A recording is left open at its start; anything else is closed.
enum class RecordingCheck { Missing, NotARecording, Recording };
RecordingCheck OpenRecording(const QString& path, QFile& file);
bool IsRecordingHeader(QByteArrayView header, qint64 fileSize);

// One side of a block of octet pairs, expanded: sample k from the octet at
// 2k + side (0 network, 1 site). Pairs missing at the end give silence (0).
void ExpandBlock(QByteArrayView pairs, int side, G711Law law, std::int16_t* samples, int count = AuBlockSamples);

// The open recording, read block by block.
class AuReader {
public:
    // Opens the file and reads its header; false when it cannot be opened or
    // is not a plain file.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return file_ && file_->isOpen(); }
    const AuHeader& header() const { return header_; }
    // The next block of octet pairs: up to AuBlockBytes; fewer at the end of
    // the file (none once it is exhausted or when the header was short).
    QByteArray readBlock();

private:
    std::unique_ptr<QFile> file_;
    AuHeader header_;
};

} // namespace kv::tone
