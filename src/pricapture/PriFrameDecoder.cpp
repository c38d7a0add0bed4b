#include "pricapture/PriFrameDecoder.h"

#include "core/NumberText.h"
#include "pricapture/PriDecodeTables.h"
#include "pricapture/PriElementView.h"
#include "pricapture/PriTextWriter.h"

#include <algorithm>

namespace kv::pri {

namespace {

// The octets of one record that lie inside both the record and the data.
struct Record {
    const std::uint8_t* d = nullptr;
    int length = 0;  // the length octet L
    int present = 0; // octets 0..present-1 may be read
    bool has(int k) const { return k < present; }
};

Record recordAt(QByteArrayView data, qsizetype r)
{
    Record rec;
    if (r < 0 || r >= data.size())
        return rec;
    rec.d = reinterpret_cast<const std::uint8_t*>(data.data()) + r;
    rec.length = rec.d[0];
    rec.present = static_cast<int>(std::min<qsizetype>(rec.length, data.size() - r));
    return rec;
}

// Packed BCD, nibbles taken as they are (0x1A gives 20, 0xFF gives 165).
unsigned bcd(std::uint8_t v) { return 10u * (v >> 4) + (v & 0x0Fu); }

void writeLine(TextWriter& w, std::string_view text)
{
    w.put(text);
    w.crlf();
}

void hexDump(TextWriter& w, const std::uint8_t* d, int first, int last, bool block)
{
    int inLine = 0;
    for (int i = first; i <= last; ++i) {
        if (block && inLine == 8) {
            w.crlf();
            w.blanks(7);
            inLine = 0;
        }
        w.hex2(d[i]);
        w.put(' ');
        ++inLine;
    }
}

// Which lines of the expanded text are written: all of them, or only those
// the content filters read their keys from.
enum class Lines { All, Keys };

// Elements whose detail lines hold a key: cause, calling and called number.
bool detailsHoldKeys(std::uint8_t id) { return id == 0x08 || id == 0x6C || id == 0x70; }

// One information element: its title line, its detail lines, and the
// position of the next element.
int decodeInformationElement(const Record& rec, int p, TextWriter& x, Lines lines)
{
    const std::uint8_t id = rec.d[p];
    x.put('I');
    x.hex2(id);
    x.lit(": ");
    writeLine(x, LookupName(InformationElementNames, id));
    if (id & 0x80)
        return p + 1; // single-octet element
    if (!rec.has(p + 1)) {
        writeLine(x, kElementIncompleteMarker);
        return rec.present;
    }
    const int length = rec.d[p + 1];
    const int next = p + 2 + length;
    if (lines == Lines::Keys && !detailsHoldKeys(id))
        return next;
    ElementView el(rec.d + p, length, std::min(next, rec.present) - p);
    DecodeElementDetails(id, el, x);
    if (el.incomplete || next > rec.present)
        writeLine(x, kElementIncompleteMarker);
    return next;
}

// The Q.931 message header of an information frame: absent when the record
// ends before the message type.
struct MessageHeader {
    std::uint8_t pd = 0;
    int crl = 0;
    bool flag = false;
    std::uint8_t type = 0;
    unsigned callRef = 0;
    std::string_view name;
};

bool messageHeader(const Record& rec, MessageHeader& h)
{
    if (!rec.has(17) || !rec.has(17 + rec.d[16]))
        return false;
    h.pd = rec.d[15];
    h.crl = rec.d[16];
    h.flag = (rec.d[17] & 0x80) != 0;
    h.type = rec.d[17 + h.crl];
    h.callRef = rec.d[16 + h.crl] & 0x7Fu;
    h.name = LookupName(h.pd == 0x03 ? MaintenanceMessageNames : MessageTypeNames, h.type);
    return true;
}

// The layer-3 block of an information frame's Q.931 message.
void decodeQ931Message(const Record& rec, TextWriter& x, Lines lines)
{
    MessageHeader h;
    if (!messageHeader(rec, h)) {
        writeLine(x, kHeaderIncompleteMarker);
        return;
    }
    x.lit("L3:  PD: ");
    x.put(LookupName(ProtocolDiscriminatorNames, h.pd));
    if (h.flag)
        x.lit("CR(DEST): ");
    else
        x.lit("CR(ORIG): ");
    x.dec(h.callRef);
    x.crlf();
    x.put('M');
    x.hex2(h.type);
    x.lit(": ");
    writeLine(x, h.name);

    for (int p = 18 + h.crl; p < rec.present;)
        p = decodeInformationElement(rec, p, x, lines);
}

// The time stamp: month/day/year hours:minutes:seconds.hundredths.
void timeStamp(const Record& rec, TextWriter& x)
{
    // The octet of each field, in the order written, and the separator
    // after each but the last.
    static constexpr int kOctets[] = {7, 6, 8, 5, 4, 3, 2};
    static constexpr char kAfter[] = "// ::.";
    for (int k = 0; k < 7; ++k) {
        x.dec2(bcd(rec.d[kOctets[k]]));
        if (k < 6)
            x.put(kAfter[k]);
    }
}

// The condensed line: frame number, direction and frame or message name,
// with an information frame's call reference from column 31.
void condensedLineOf(const Record& rec, TextWriter& c)
{
    const std::uint8_t* d = rec.d;
    const qsizetype lineStart = c.size();
    if (rec.has(10)) {
        const unsigned number = 100u * bcd(d[10]) + bcd(d[9]);
        if (number < 1000) {
            c.blanks(number < 10 ? 3 : number < 100 ? 2 : 1);
            c.dec(number);
            c.blanks(3);
        } else {
            const GroupedDigits grouped = GroupDigits(number);
            c.put(grouped.view());
            c.blanks(2);
        }
    } else {
        c.blanks(7);
    }
    const std::uint8_t direction = rec.has(1) ? (d[1] & 0x03) : 0;
    if (direction == 1)
        c.lit("NETWORK  ");
    else if (direction == 2)
        c.lit("SITE     ");
    else
        c.lit("--");
    if (!rec.has(13)) {
        c.lit("--");
        return;
    }
    const std::uint8_t control = d[13];
    if ((control & 0x01) == 0) {
        MessageHeader h;
        if (messageHeader(rec, h)) {
            c.put(h.name);
            c.blanks(15);
            if (c.size() > lineStart + 30)
                c.truncate(lineStart + 30);
            c.dec(h.callRef);
        } else {
            c.lit("INFO");
        }
    } else {
        c.put(LookupName(LapdControlNames, control & 0xEF));
    }
}

// The expanded text: every line ended by CR LF. With Lines::Keys only the
// lines that hold a key: the time stamp, the layer-3 header and message
// lines, and the title line of each element with the detail lines of those
// that hold a key.
void expandedTextOf(const Record& rec, TextWriter& x, Lines lines = Lines::All)
{
    const std::uint8_t* d = rec.d;
    if (lines == Lines::Keys) {
        x.lit("DATE/TIME: ");
        if (rec.has(8))
            timeStamp(rec, x);
        x.crlf();
        if (rec.has(13) && (d[13] & 0x01) == 0)
            decodeQ931Message(rec, x, lines);
        return;
    }
    bool incomplete = rec.present < rec.length || rec.present == 0;

    // Frame number.
    x.lit("FRAME: ");
    if (rec.has(10)) {
        const unsigned number = 100u * bcd(d[10]) + bcd(d[9]);
        if (number < 1000) {
            const int lead = number < 10 ? 3 : number < 100 ? 2 : 1;
            x.dec(number);
            x.blanks(3 + lead);
        } else {
            const GroupedDigits grouped = GroupDigits(number);
            x.put(grouped.view());
            x.blanks(2);
        }
    } else {
        x.blanks(7);
    }

    // Direction.
    const std::uint8_t direction = rec.has(1) ? (d[1] & 0x03) : 0;
    x.lit("SRC: ");
    writeLine(x, LookupName(DirectionNames, direction));

    // Time stamp: month/day/year hours:minutes:seconds.hundredths.
    x.lit("DATE/TIME: ");
    if (rec.has(8))
        timeStamp(rec, x);
    x.crlf();

    // Address: SAPI, TEI and C/R; the C/R digit stands in column 31.
    x.lit("L2:  Sapi: ");
    if (rec.has(11))
        x.decField(d[11] >> 2, 3);
    else
        x.blanks(3);
    x.lit("  Tei: ");
    if (rec.has(12))
        x.decField(d[12] >> 1, 3);
    else
        x.blanks(3);
    x.lit("  C/R=");
    if (rec.has(11))
        x.put((d[11] & 0x02) ? '1' : '0');
    x.crlf();

    if (!rec.has(13)) {
        // No control field: the frame kind is unknown.
        writeLine(x, "     --");
        x.lit("L2HEX: ");
        hexDump(x, d, 11, rec.present - 1, false);
        x.crlf();
        writeLine(x, kRecordIncompleteMarker);
        return;
    }

    const std::uint8_t control = d[13];
    // N(r) and P/F from the second control octet, then the layer-2 dump.
    auto receiveSequenceAndL2Hex = [&] {
        x.lit("N(r): ");
        if (rec.has(14)) {
            x.decField(d[14] >> 1, 5);
            x.lit("P/F=");
            x.put((d[14] & 0x01) ? '1' : '0');
        } else {
            x.blanks(5);
            x.lit("P/F=");
            incomplete = true;
        }
        x.crlf();
        x.lit("L2HEX: ");
        hexDump(x, d, 11, std::min(14, rec.present - 1), false);
        x.crlf();
    };
    if ((control & 0x01) == 0) {
        // Information frame.
        writeLine(x, "     INFO");
        x.blanks(5);
        x.lit("N(s): ");
        x.decField(control >> 1, 4);
        receiveSequenceAndL2Hex();
        decodeQ931Message(rec, x, lines);
        x.lit("L3HEX: ");
        hexDump(x, d, 15, rec.present - 1, true);
        x.crlf();
    } else {
        // Supervisory or unnumbered frame, named with the P/F bit cleared.
        x.blanks(5);
        writeLine(x, LookupName(LapdControlNames, control & 0xEF));
        if ((control & 0x03) == 0x03) {
            x.blanks(26);
            x.lit("P/F=");
            x.put((control & 0x10) ? '1' : '0');
            x.crlf();
            x.lit("L2HEX: ");
            hexDump(x, d, 11, 13, false);
            x.crlf();
        } else {
            x.blanks(15);
            receiveSequenceAndL2Hex();
        }
    }

    if (incomplete)
        writeLine(x, kRecordIncompleteMarker);
}

} // namespace

void DecodeCaptureRecord(QByteArrayView data, qsizetype r, QByteArray& condensedLine,
                         QByteArray& expandedText)
{
    condensedLine.resize(0);
    expandedText.resize(0);
    const Record rec = recordAt(data, r);
    {
        TextWriter c(condensedLine, 64);
        condensedLineOf(rec, c);
    }
    TextWriter x(expandedText, 2048);
    expandedTextOf(rec, x);
}

void DecodeCondensedLine(QByteArrayView data, qsizetype r, QByteArray& condensedLine)
{
    condensedLine.resize(0);
    TextWriter c(condensedLine, 64);
    condensedLineOf(recordAt(data, r), c);
}

void DecodeExpandedText(QByteArrayView data, qsizetype r, QByteArray& expandedText)
{
    expandedText.resize(0);
    TextWriter x(expandedText, 2048);
    expandedTextOf(recordAt(data, r), x);
}

void DecodeKeyLines(QByteArrayView data, qsizetype r, QByteArray& keyLines)
{
    keyLines.resize(0);
    TextWriter x(keyLines, 512);
    expandedTextOf(recordAt(data, r), x, Lines::Keys);
}

DecodedFrame DecodeCaptureRecord(QByteArrayView data, qsizetype r)
{
    DecodedFrame frame;
    DecodeCaptureRecord(data, r, frame.condensedLine, frame.expandedText);
    frame.condensedLine.squeeze();
    frame.expandedText.squeeze();
    return frame;
}

void FormatHexDump(QByteArray& text, QByteArrayView data, qsizetype first, qsizetype last, bool block)
{
    first = std::max<qsizetype>(first, 0);
    last = std::min<qsizetype>(last, data.size() - 1);
    if (first > last)
        return;
    TextWriter w(text, 3 * (last - first + 1) + 8 * ((last - first) / 8 + 1));
    hexDump(w, reinterpret_cast<const std::uint8_t*>(data.data()), int(first), int(last), block);
}

QByteArray FormatFrameNumber(int number)
{
    const GroupedDigits grouped = GroupDigits(number); // the text lives in it
    const std::string_view text = grouped.view();
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace kv::pri
