#pragma once
// Decoding of one binary capture record into the two texts under which the
// viewer keeps a frame: its condensed line (one column-aligned line, no line
// end) and its expanded text (every line ended by CR LF): record header, LAPD
// address and control fields, hexadecimal dumps and, for an information frame,
// the Q.931 message with its information elements.
//
// The decoder reads only the octets of the record itself and of the data it
// was given: a record cut short by the end of the data, a length octet too
// small for the frame's fields, or an element shorter than its layout shows
// what it has and carries a marker line (see the k...Marker strings below).
// Texts are single-octet characters (Windows-1252).

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <string_view>

namespace kv::pri {

// Marker lines (without CR LF) of frames whose octets end too early.
inline constexpr std::string_view kRecordIncompleteMarker = "** Record Incomplete **";
inline constexpr std::string_view kHeaderIncompleteMarker = "L3:  ** Message Header Incomplete **";
inline constexpr std::string_view kElementIncompleteMarker = "     ** Element Incomplete **";

// Decodes the record whose length octet is at position r of the capture bytes
// `data`. Both texts are replaced; their arrays keep their capacity, so a
// caller that reuses two arrays decodes without allocating.
void DecodeCaptureRecord(QByteArrayView data, qsizetype r, QByteArray& condensedLine,
                         QByteArray& expandedText);

// Each of the two texts alone, the same as DecodeCaptureRecord gives.
void DecodeCondensedLine(QByteArrayView data, qsizetype r, QByteArray& condensedLine);
void DecodeExpandedText(QByteArrayView data, qsizetype r, QByteArray& expandedText);

// The lines of the expanded text that the content filters read their keys
// from, as DecodeExpandedText writes them and in the same order: the
// "DATE/TIME: " line, the "L3:" and message lines, and each element's title
// line, with the detail lines of cause, calling and called number elements
// only. Every other line is left out, so no hexadecimal dump is formatted.
void DecodeKeyLines(QByteArrayView data, qsizetype r, QByteArray& keyLines);

struct DecodedFrame {
    QByteArray condensedLine;
    QByteArray expandedText;
};
DecodedFrame DecodeCaptureRecord(QByteArrayView data, qsizetype r);

// Appends the octets at positions first..last of `data` to `text`, each as two
// upper-case hexadecimal digits and a blank. With `block` set they are broken
// into lines of eight, each further line begun by CR LF and seven blanks (so
// that its digits stand under those of the "L3HEX: " line). Positions outside
// the data are left out.
void FormatHexDump(QByteArray& text, QByteArrayView data, qsizetype first, qsizetype last, bool block);

// The thousands-grouped form of a frame number ("1,234"): the separator is a
// comma whatever the locale, because the content filters parse it back.
QByteArray FormatFrameNumber(int number);

} // namespace kv::pri
