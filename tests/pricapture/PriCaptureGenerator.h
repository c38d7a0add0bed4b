/*
 * Builds random but well-formed D-channel frames and writes them out twice, once as capture
 * records and once as a pcap. Generate seeds a FrameGenerator, sets how often a direction is
 * unknown, and calls next once per frame. Each call advances a shared clock and frame counter and
 * takes every choice from one xorshift state, so each frame depends on all the draws made before
 * it. The resulting Frame values hold separate time fields and the LAPD octets, which CaptureFile
 * and Pcap write independently; given the same vector, both outputs hold the same frames in the
 * same order.
 */
#pragma once
// Test generator of PRI D-channel frames: writes the same frames as a capture
// file in the unit's binary format and as a pcap of link type 177
// (LINKTYPE_LINUX_LAPD, whose pseudo-header carries the direction) for
// Wireshark's tshark. Header-only, so the benchmark can use it too.
//
// The frames are random but well formed: I frames on SAPI 0 carry a Q.931
// message with the information elements its type usually holds, S and U
// frames cover RR/RNR/REJ and SABME/UA/DM/DISC/FRMR, and TEI management
// goes in UI frames on SAPI 63.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace kv::pri::testgen {

// One frame as both writers need it: the time is kept as separate two-digit fields so
// CaptureRecord can BCD-encode each one, and EpochMicroseconds can rebuild a UTC time from them.
struct Frame {
    std::uint8_t direction = 1; // 1 from the network, 2 from the site (others: unknown)
    // year is two digits counted from 2000 and hundredths runs 0..99; both feed BCD octets and the
    // pcap time stamp.
    int year = 24, month = 3, day = 9, hour = 12, minute = 0, second = 0, hundredths = 0;
    int number = 1;   // frame number, 0..9999
    QByteArray lapd;  // address, control and information field
};

// Packs the last two decimal digits of v into one octet: 59 gives 0x59, and 123 gives 0x23 because
// the tens digit is taken modulo 10.
inline std::uint8_t Bcd(int v) { return static_cast<std::uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }

// One capture record: length, direction, time stamp, frame number, LAPD frame.
inline QByteArray CaptureRecord(const Frame& f)
{
    QByteArray r;
    r.reserve(11 + f.lapd.size());
    // The length octet counts itself, the direction octet and the nine BCD octets, so a 4-octet
    // LAPD frame gives 15.
    r.append(static_cast<char>(11 + f.lapd.size()));
    r.append(static_cast<char>(f.direction));
    // Hundredths come first and year last, then the frame number split low pair first: number 1234
    // writes 0x34 then 0x12.
    for (int v : {f.hundredths, f.second, f.minute, f.hour, f.day, f.month, f.year, f.number % 100, f.number / 100})
        r.append(static_cast<char>(Bcd(v)));
    r.append(f.lapd);
    return r;
}

inline QByteArray CaptureFile(const QByteArray& siteLine, const std::vector<Frame>& frames)
{
    // The site line ends in CR LF and the records follow with no separator, so a reader can only
    // find each record's end from its length octet.
    QByteArray out = siteLine + "\r\n";
    for (const Frame& f : frames)
        out.append(CaptureRecord(f));
    return out;
}

inline qint64 EpochMicroseconds(const Frame& f)
{
    // Two-digit year 24 becomes 2024, read as UTC so the pcap time does not depend on the local
    // zone.
    const QDateTime t(QDate(2000 + f.year, f.month, f.day), QTime(f.hour, f.minute, f.second), Qt::UTC);
    // Hundredths become microseconds: 37 hundredths adds 370000.
    return t.toSecsSinceEpoch() * 1000000 + f.hundredths * 10000;
}

// pcap, link type 177. The 16-octet pseudo-header: packet type (4 "sent by
// us", 0 "received", 3 "other host"), ARPHRD_LAPD, address length 1, the
// address whose first octet 1 says "we are the network", protocol ETH_P_LAPD.
// With "we are the network", a frame sent by the network is ours (4) and a
// frame from the site is received (0); an unknown direction is written as 3.
inline QByteArray Pcap(const std::vector<Frame>& frames)
{
    QByteArray out;
    auto le32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.append(static_cast<char>(v >> (8 * i)));
    };
    auto le16 = [&out](std::uint16_t v) {
        out.append(static_cast<char>(v));
        out.append(static_cast<char>(v >> 8));
    };
    auto be16 = [&out](std::uint16_t v) {
        out.append(static_cast<char>(v >> 8));
        out.append(static_cast<char>(v));
    };
    // Standard pcap global header: magic, version 2.4, zero zone offset and accuracy, snapshot
    // length 65535, link type 177, all little-endian so the magic reads in native order.
    le32(0xA1B2C3D4);
    le16(2);
    le16(4);
    le32(0);
    le32(0);
    le32(65535);
    le32(177);
    for (const Frame& f : frames) {
        const qint64 us = EpochMicroseconds(f);
        // Captured and original lengths both count the 16-octet pseudo-header in front of the LAPD
        // octets.
        const auto length = static_cast<std::uint32_t>(16 + f.lapd.size());
        // Seconds and microseconds are split from the single epoch value, so the hundredths land
        // in the microsecond field.
        le32(static_cast<std::uint32_t>(us / 1000000));
        le32(static_cast<std::uint32_t>(us % 1000000));
        le32(length);
        le32(length);
        // Pseudo-header fields are big-endian, unlike the little-endian record header above them.
        be16(f.direction == 1 ? 4 : f.direction == 2 ? 0 : 3);
        be16(8445);
        be16(1);
        // The eight-octet address field: the one octet the address length names, then seven zero
        // octets.
        out.append('\x01');
        out.append(QByteArray(7, '\0'));
        be16(0x0030);
        out.append(f.lapd);
    }
    return out;
}

// Q.931 element builders.
inline QByteArray Element(std::uint8_t id, std::initializer_list<int> contents)
{
    QByteArray e;
    e.append(static_cast<char>(id));
    e.append(static_cast<char>(contents.size()));
    for (int v : contents)
        e.append(static_cast<char>(v));
    return e;
}
inline QByteArray Element(std::uint8_t id, const QByteArray& contents)
{
    QByteArray e;
    e.append(static_cast<char>(id));
    e.append(static_cast<char>(contents.size()));
    e.append(contents);
    return e;
}

class FrameGenerator {
public:
    // Multiplying spreads nearby seeds apart, and the +1 keeps seed 0 from starting xorshift at
    // zero, where it would stay.
    explicit FrameGenerator(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}

    // Frames with an unknown direction (code 0 or 3) once in `every` frames;
    // 0 never.
    void setUnknownDirectionEvery(int every) { unknownEvery_ = every; }

    Frame next()
    {
        Frame f;
        // The clock moves first and only ever forward, so each frame is later than the one before.
        advanceClock();
        f.year = clock_.date().year() % 100;
        f.month = clock_.date().month();
        f.day = clock_.date().day();
        f.hour = clock_.time().hour();
        f.minute = clock_.time().minute();
        f.second = clock_.time().second();
        f.hundredths = clock_.time().msec() / 10;
        f.number = number_;
        // Numbers run 1..9999, then wrap to 0 to fit the four BCD digits.
        number_ = (number_ + 1) % 10000;
        // count_ is increased before the test, so with every = 3 the 3rd, 6th and 9th frames get
        // an unknown direction.
        ++count_;
        f.direction = pick(2) == 0 ? 1 : 2;
        if (unknownEvery_ > 0 && count_ % unknownEvery_ == 0)
            f.direction = pick(2) == 0 ? 0 : 3;

        const int kind = static_cast<int>(pick(100));
        if (kind < 62)
            f.lapd = informationFrame(f.direction);
        else if (kind < 87)
            f.lapd = supervisoryFrame(f.direction);
        else
            f.lapd = unnumberedFrame(f.direction);
        return f;
    }

    std::uint32_t pick(std::uint32_t n)
    {
        // xorshift32: the same sequence on every platform.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The state advances even when n is 0, which returns 0; otherwise the result is the state
        // modulo n, in 0..n-1.
        return n == 0 ? 0 : state_ % n;
    }

    // Q.931 information elements with varied contents.
    QByteArray bearerCapability()
    {
        // Nine forms, each with chance 1/9; cases 5 and 6 take one more draw for their last octet,
        // which spans 0x82..0x9E in case 6.
        switch (pick(9)) {
        case 0: return Element(0x04, {0x80, 0x90, 0xA2});
        case 1: return Element(0x04, {0x80, 0x90, 0xA3});
        case 2: return Element(0x04, {0x90, 0x90, 0xA3});
        case 3: return Element(0x04, {0x90, 0x90, 0xA2});
        case 4: return Element(0x04, {0x88, 0x90});
        case 5: return Element(0x04, {0x88, 0x90, 0x21, pick(2) ? 0x8F : 0x8E});
        case 6: return Element(0x04, {0x88, 0x98, 0x80 | static_cast<int>(2 + pick(29))});
        case 7: return Element(0x04, {0x88, 0x95});
        default: return Element(0x04, {0x89, 0x90, 0xA2});
        }
    }
    QByteArray channelIdentification()
    {
        // Exclusivity is always drawn first, so it costs a draw even for the slot map form.
        const int exclusive = pick(2) ? 0x08 : 0x00;
        // Slot map 1/8, interface identifier 7/64, plain channel 49/64; channels are 1..23 and the
        // interface number 0..3.
        if (pick(8) == 0) // slot map
            return Element(0x18, {0xA1 | exclusive, 0x93, int(pick(256)), int(pick(256)), int(pick(256))});
        if (pick(8) == 0) // explicit interface identifier
            return Element(0x18, {0xE1 | exclusive, 0x80 | int(pick(4)), 0x83, 0x80 | int(1 + pick(23))});
        return Element(0x18, {0xA1 | exclusive, 0x83, 0x80 | int(1 + pick(23))});
    }
    QByteArray cause()
    {
        static constexpr int kCauses[] = {0x01, 0x03, 0x10, 0x11, 0x12, 0x13, 0x15, 0x1B, 0x1C, 0x1F,
                                          0x22, 0x29, 0x2A, 0x2C, 0x31, 0x3A, 0x41, 0x51, 0x58, 0x60,
                                          0x64, 0x66, 0x6F, 0x7F, 0x0B, 0x2D};
        static constexpr int kLocations[] = {0, 1, 2, 3, 4, 5, 7, 10};
        // Location comes from the eight listed values and the cause from the 26-entry list, both
        // with bit 8 set.
        const int location = 0x80 | kLocations[pick(8)];
        const int value = 0x80 | kCauses[pick(std::size(kCauses))];
        // Octet count by draw: 0..2 gives two octets, 3..4 one diagnostic, 5..6 two diagnostics,
        // and 7 the extended form.
        switch (pick(8)) {
        case 0:
        case 1:
        case 2: return Element(0x08, {location, value});
        case 3:
        case 4: return Element(0x08, {location, value, int(pick(128))});
        case 5:
        case 6: return Element(0x08, {location, value, 0x80 | int(pick(128)), int(pick(128))});
        // With bit 8 of the location octet cleared, another octet follows it before the cause
        // value.
        default: return Element(0x08, {location & 0x7F, 0x80 | int(pick(8)), value}); // with octet 3a
        }
    }
    QByteArray digits(int count)
    {
        QByteArray d;
        // Each digit appears four times and * and # once, so a digit has chance 4/42 and a symbol
        // 1/42; sizeof less one leaves out the terminating NUL.
        static constexpr char kDigits[] = "0123456789012345678901234567890123456789*#";
        for (int i = 0; i < count; ++i)
            d.append(kDigits[pick(sizeof kDigits - 1)]);
        return d;
    }
    QByteArray numberElement(std::uint8_t id)
    {
        // Every type and plan of the tables, and one of each that is not listed.
        static constexpr int kTypes[] = {0x00, 0x10, 0x20, 0x20, 0x30, 0x40, 0x50, 0x60};
        static constexpr int kPlans[] = {0x00, 0x01, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09};
        static constexpr int kPresentations[] = {0x00, 0x20, 0x40};
        QByteArray c;
        // Type and plan share octet 3; a value listed twice in its table is twice as likely.
        const int octet3 = kTypes[pick(std::size(kTypes))] | kPlans[pick(std::size(kPlans))];
        // Called party number (0x70) never carries the presentation octet; other numbers carry it
        // two times in three.
        const bool hasPresentation = id != 0x70 && pick(3) != 0;
        // Without a presentation octet, bit 8 of octet 3 is set so the octet group ends there.
        c.append(static_cast<char>(hasPresentation ? octet3 : (0x80 | octet3)));
        if (hasPresentation)
            c.append(static_cast<char>(0x80 | kPresentations[pick(3)] | int(pick(4))));
        // Redirecting numbers (0x73, 0x76) may add a reason octet, and half of those two more
        // octets.
        if ((id == 0x73 || id == 0x76) && hasPresentation && pick(2)) {
            static constexpr int kReasons[] = {0x00, 0x01, 0x02, 0x0D, 0x0E, 0x0F, 0x09};
            c.append(static_cast<char>(0x80 | kReasons[pick(7)]));
            if (pick(2)) {
                c.append(static_cast<char>(0x80 | (pick(2) ? 0x40 : 0)));
                c.append(static_cast<char>(pick(256)));
            }
        }
        // Digit count is 0..19 for a called number and 0..11 otherwise; zero digits gives an
        // element with no digits.
        c.append(digits(static_cast<int>(pick(id == 0x70 ? 20 : 12))));
        return Element(id, c);
    }
    QByteArray facility()
    {
        // Six equally likely forms; case 1 is the only one with a random part, its low four bits.
        switch (pick(6)) {
        case 0: return Element(0x1C, {0x91, 0xA1, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00});
        case 1: return Element(0x1C, {0xF0 | static_cast<int>(pick(16))});
        case 2: return Element(0x1C, {0x9F, 0x8B, 0x01, 0x00, 0xA1, 0x0C, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00,
                                      0x80, 0x04, 'J', 'O', 'N', 'E'});
        case 3: return Element(0x1C, {0x9F, 0x8B, 0x01, 0x00, 0xA1, 0x0C, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00,
                                      0x87, 0x00});
        case 4: return Element(0x1C, {0x92});
        default: return Element(0x1C, {0x9F, 0xAA, 0x03, 0x80, 0x01, 0x00, 0x8B, 0x01, 0x00, 0xA1, 0x0C, 0x02,
                                       0x01, 0x01, 0x02, 0x01, 0x00, 0x84, 0x00});
        }
    }
    QByteArray networkSpecificFacilities()
    {
        // One time in three the short two-octet form; otherwise the fixed prefix, one random octet
        // 0..63 and 0..2 digits.
        if (pick(3) == 0)
            return Element(0x20, {0x00, 0x20 | int(pick(32))});
        return Element(0x20, QByteArray::fromHex("05A130323838") + char(pick(64)) + digits(int(pick(3))));
    }
    QByteArray display()
    {
        static const char* kNames[] = {"ACME CORP", "SMITH J", "HELPDESK", "O'BRIEN, PAT", "RECEPTION"};
        // The octet before the name is fixed; the name is one of the five listed, equally likely.
        return Element(0x28, QByteArray(1, char(0xB1)) + kNames[pick(5)]);
    }

private:
    void advanceClock()
    {
        // clock_ is invalid until the first frame, so the first call sets the start to 10 seconds
        // before midnight.
        if (!clock_.isValid())
            clock_ = QDateTime(QDate(2024, 3, 9), QTime(23, 59, 50), Qt::UTC);
        // Steps are 10..3000 ms in units of 10 ms, so hundredths stay exact and the date changes
        // after between 4 and 1000 frames.
        clock_ = clock_.addMSecs(10 * (1 + pick(300)));
    }

    QByteArray address(std::uint8_t sapi, std::uint8_t tei, bool cr)
    {
        QByteArray a;
        // First address octet: SAPI in bits 3..8, C/R in bit 2, EA bit clear; SAPI 63 with C/R set
        // gives 0xFE.
        a.append(static_cast<char>(sapi << 2 | (cr ? 0x02 : 0x00)));
        // Second octet: the TEI shifted up with the EA bit set, ending the address; TEI 127 gives
        // 0xFF.
        a.append(static_cast<char>(tei << 1 | 0x01));
        return a;
    }

    QByteArray supervisoryFrame(std::uint8_t direction)
    {
        // The first type fills three of the six entries, so it is drawn half the time.
        static constexpr std::uint8_t kTypes[] = {0x01, 0x01, 0x01, 0x05, 0x09, 0x0D};
        QByteArray f = address(0, 0, pick(2) != 0);
        f.append(static_cast<char>(kTypes[pick(6)]));
        // Receive sequence number 0..127 shifted up, with the poll/final bit in bit 1.
        f.append(static_cast<char>(pick(128) << 1 | pick(2)));
        return f;
    }

    QByteArray unnumberedFrame(std::uint8_t direction)
    {
        static constexpr std::uint8_t kTypes[] = {0x6F, 0x63, 0x0F, 0x43, 0x87};
        // One unnumbered frame in four is TEI management on group TEI 127, with C/R set when the
        // frame comes from the network.
        if (pick(4) == 0) { // TEI management on SAPI 63
            QByteArray f = address(63, 127, direction == 1);
            f.append('\x03');
            f.append('\x0F');
            f.append(static_cast<char>(pick(256)));
            f.append(static_cast<char>(pick(256)));
            f.append(static_cast<char>(1 + pick(7)));
            f.append(static_cast<char>(pick(256) | 1));
            return f;
        }
        QByteArray f = address(0, 0, pick(2) != 0);
        // Bit 0x10 is the poll/final bit of a U-frame control octet, set half the time.
        f.append(static_cast<char>(kTypes[pick(5)] | (pick(2) ? 0x10 : 0x00)));
        return f;
    }

    QByteArray informationFrame(std::uint8_t direction)
    {
        // C/R follows the direction: set from the network, clear from the site or when the
        // direction is unknown.
        QByteArray f = address(0, 0, direction == 1);
        f.append(static_cast<char>(pick(128) << 1));
        f.append(static_cast<char>(pick(128) << 1 | pick(2)));
        f.append(message());
        return f;
    }

    QByteArray message()
    {
        QByteArray m;
        // One message in 25 uses protocol discriminator 0x03 and the maintenance layout; the
        // others use 0x08.
        const bool maintenance = pick(25) == 0;
        m.append(maintenance ? '\x03' : '\x08');
        const std::uint32_t crlPick = pick(40);
        // Call reference length is 0 one time in 40, 1 three times in 40, and otherwise 2.
        const int crl = crlPick == 0 ? 0 : crlPick < 4 ? 1 : 2;
        m.append(static_cast<char>(crl));
        // flag is drawn whatever the length, so later draws do not depend on it; it sets bit 8 of
        // the first call reference octet.
        const bool flag = pick(2) != 0;
        if (crl == 1)
            m.append(static_cast<char>((flag ? 0x80 : 0) | pick(128)));
        if (crl == 2) {
            m.append(static_cast<char>((flag ? 0x80 : 0) | pick(128)));
            m.append(static_cast<char>(pick(256)));
        }
        if (maintenance) {
            const bool ack = pick(2) != 0;
            // Maintenance messages carry only change status and channel identification.
            m.append(ack ? '\x07' : '\x0F');
            m.append(Element(0x01, {0xC0 | int(pick(3))}));
            m.append(channelIdentification());
            return m;
        }
        static constexpr std::uint8_t kTypes[] = {0x05, 0x05, 0x05, 0x02, 0x01, 0x07, 0x0F, 0x03, 0x45,
                                                  0x4D, 0x5A, 0x46, 0x4E, 0x62, 0x72, 0x6E, 0x7D, 0x75,
                                                  0x7B, 0x25};
        // SETUP fills 3 of the 20 entries, so its chance is 3/20; types with no case below get no
        // elements.
        const std::uint8_t type = kTypes[pick(std::size(kTypes))];
        m.append(static_cast<char>(type));
        switch (type) {
        case 0x05: // SETUP
            m.append(bearerCapability());
            m.append(channelIdentification());
            if (pick(4) == 0)
                m.append(networkSpecificFacilities());
            if (pick(2))
                m.append(Element(0x1E, {0x82, 0x83}));
            if (pick(3))
                m.append(display());
            if (pick(4))
                m.append(numberElement(0x6C));
            // Called party number is the one element every SETUP carries besides bearer capability
            // and channel identification.
            m.append(numberElement(0x70));
            if (pick(6) == 0)
                m.append(numberElement(pick(2) ? 0x73 : 0x76));
            if (pick(6) == 0)
                m.append(Element(0x78, QByteArray(1, char(0xA1)) + digits(4)));
            break;
        case 0x02: // CALL PROCEEDING
            m.append(channelIdentification());
            break;
        case 0x07: // CONNECT
            m.append(channelIdentification());
            if (pick(3) == 0)
                m.append(numberElement(0x0C));
            break;
        case 0x62: // FACILITY
            m.append(facility());
            break;
        case 0x01: // ALERTING
        case 0x03: // PROGRESS
            m.append(Element(0x1E, {0x82, 0x88}));
            break;
        case 0x45: // DISCONNECT
        case 0x4D: // RELEASE
        case 0x5A: // RELEASE COMPLETE
            m.append(cause());
            break;
        case 0x7D: // STATUS
            m.append(cause());
            m.append(Element(0x14, {int(pick(64))}));
            break;
        case 0x46: // RESTART
        case 0x4E: // RESTART ACKNOWLEDGE
            m.append(channelIdentification());
            // Restart class 0x86, 0x87 or 0x80, each one time in three.
            m.append(Element(0x79, {0x80 | (pick(3) == 0 ? 0x06 : pick(2) ? 0x07 : 0x00)}));
            break;
        case 0x6E: // NOTIFY
            m.append(Element(0x27, {0x80 | int(pick(3))}));
            break;
        default:
            break;
        }
        return m;
    }

    // xorshift state; every draw for every frame comes from it.
    std::uint32_t state_;
    // Invalid until advanceClock first runs, then the time of the latest frame.
    QDateTime clock_;
    int number_ = 1;
    qint64 count_ = 0;
    // 0 turns unknown directions off; see setUnknownDirectionEvery.
    int unknownEvery_ = 0;
};

// A count of 0 gives an empty vector; frames are kept in the order next produced them.
inline std::vector<Frame> Generate(std::uint32_t seed, int count, int unknownDirectionEvery = 0)
{
    FrameGenerator g(seed);
    g.setUnknownDirectionEvery(unknownDirectionEvery);
    std::vector<Frame> frames;
    frames.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        frames.push_back(g.next());
    return frames;
}

} // namespace kv::pri::testgen
