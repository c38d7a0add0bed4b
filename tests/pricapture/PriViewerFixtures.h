#pragma once
// Capture files for the viewer's tests and benchmark: binary captures of
// generated frames, the same frames as a text-variant listing, and frames
// whose records have the greatest length a record can have (255 octets).

#include "PriCaptureGenerator.h"
#include "pricapture/PriFrameDecoder.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

namespace kv::pri::testgen {

// The frames numbered 1, 2, 3... (a text listing starts with frame 1).
inline std::vector<Frame> Numbered(std::vector<Frame> frames)
{
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i].number = static_cast<int>((i + 1) % 10000);
    return frames;
}

// The frames as a text-variant listing: the site line, every frame's
// condensed line, then every frame's expanded text.
inline QByteArray TextCapture(const QByteArray& siteLine, const std::vector<Frame>& frames)
{
    QByteArray condensed, expanded;
    for (const Frame& f : frames) {
        const QByteArray record = CaptureRecord(f);
        const DecodedFrame d = DecodeCaptureRecord(record, 0);
        condensed += d.condensedLine + "\r\n";
        expanded += d.expandedText;
    }
    return siteLine + "\r\n" + condensed + expanded;
}

// SETUP messages whose records are 255 octets long: bearer capability,
// channel, both numbers, and a display that fills the rest.
inline std::vector<Frame> MaximumSizeFrames(int count, std::uint32_t seed = 7)
{
    std::vector<Frame> frames = Generate(seed, count);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        Frame& f = frames[i];
        QByteArray l3 = QByteArray::fromHex("0802000105");
        l3[3] = static_cast<char>(i % 127 + 1);
        l3 += Element(0x04, {0x80, 0x90, 0xA2});
        l3 += Element(0x18, {0xA9, 0x83, 0x81 + static_cast<int>(i % 23)});
        l3 += Element(0x6C, QByteArray("\x21\x83") + QByteArray::number(9085550000LL + static_cast<long long>(i)));
        l3 += Element(0x70, QByteArray("\x81") + QByteArray::number(9737770000LL + static_cast<long long>(i)));
        const QByteArray lapd = QByteArray::fromHex("02010202") + l3;
        const int room = 255 - 11 - static_cast<int>(lapd.size()) - 2;
        QByteArray text(room, 'A');
        for (int k = 0; k < room; ++k)
            text[k] = static_cast<char>('A' + (k + static_cast<int>(i)) % 26);
        f.lapd = lapd + Element(0x28, text);
    }
    return frames;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace kv::pri::testgen
