#pragma once
// Small helpers of the PRI decoder tests: octets from hexadecimal text,
// expected texts from lines, and records around a LAPD frame.

#include "PriCaptureGenerator.h"
#include "pricapture/PriFrameDecoder.h"

#include <QByteArray>
#include <initializer_list>
#include <string>

namespace kv::pri::test {

// "0F 01 78" -> the three octets; blanks are ignored.
inline QByteArray Hex(const char* text)
{
    QByteArray digits(text);
    digits.replace(' ', "");
    return QByteArray::fromHex(digits);
}

// Each line followed by CR LF, as in an expanded text.
inline std::string Lines(std::initializer_list<std::string> lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\r\n";
    return out;
}

// A record around a LAPD frame: frame 7, from the network, 03/09/11 12:34:56.78.
inline QByteArray Record(const QByteArray& lapd, int number = 7, std::uint8_t direction = 1)
{
    testgen::Frame f;
    f.lapd = lapd;
    f.number = number;
    f.direction = direction;
    f.year = 11;
    f.month = 3;
    f.day = 9;
    f.hour = 12;
    f.minute = 34;
    f.second = 56;
    f.hundredths = 78;
    return testgen::CaptureRecord(f);
}

// An I frame (SAPI 0, C/R 1, TEI 0, N(s) 1, N(r) 1, P/F 1) carrying `layer3`.
inline QByteArray IRecord(const QByteArray& layer3, int number = 7, std::uint8_t direction = 1)
{
    return Record(Hex("02 01 02 03") + layer3, number, direction);
}

inline std::string Condensed(const QByteArray& data, qsizetype r = 0)
{
    return DecodeCaptureRecord(data, r).condensedLine.toStdString();
}
inline std::string Expanded(const QByteArray& data, qsizetype r = 0)
{
    return DecodeCaptureRecord(data, r).expandedText.toStdString();
}

// The lines of the layer-3 block: from the "L3:" line up to, not including,
// the "L3HEX: " line.
inline std::string Layer3Block(const std::string& expanded)
{
    const auto begin = expanded.find("L3:");
    const auto end = expanded.find("L3HEX: ");
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    return expanded.substr(begin, end - begin);
}

} // namespace kv::pri::test
