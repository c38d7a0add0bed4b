#pragma once
// Coherent calls for the content filters' tests and benchmark: SETUP with
// calling and called numbers, CALL PROCEEDING, ALERTING, CONNECT, DISCONNECT,
// RELEASE and RELEASE COMPLETE with causes, S and U frames between, on a
// clock that the script moves. Each frame carries its ground truth (what the
// filters must read of it); the frames give the capture file, its pcap and
// a frame set decoded in memory.

#include "pricapture/CaptureLoadingRun.h"
#include "pricapture/PriCaptureGenerator.h"

#include <QByteArray>
#include <QDateTime>
#include <memory>
#include <vector>

namespace kv::pri::testgen {

// What a filter must read of a frame (-1, empty: absent).
struct FrameTruth {
    int callRef = -1;
    int flag = -1;
    int messageType = -1;
    int cause = -1;
    int timeOfDay = -1;
    int connectTime = -1; // on the release frame that ends a measured call
    QByteArray calling;
    QByteArray called;
};

namespace msg {
constexpr std::uint8_t Alerting = 0x01, Proceeding = 0x02, Connect = 0x07, Setup = 0x05, Disconnect = 0x45,
                       Release = 0x4D, ReleaseComplete = 0x5A, Status = 0x7D;
}

inline QByteArray CauseElement(int value) { return Element(0x08, {0x81, 0x80 | value}); }
inline QByteArray CallingElement(const QByteArray& digits) { return Element(0x6C, QByteArray("\x21\x83") + digits); }
inline QByteArray CalledElement(const QByteArray& digits) { return Element(0x70, QByteArray("\xA1") + digits); }
inline QByteArray DisplayElement(const QByteArray& text) { return Element(0x28, QByteArray("\xB1") + text); }
inline QByteArray ChannelElement(int channel) { return Element(0x18, {0xA9, 0x83, 0x80 | channel}); }

// The number a filter reads of a digits line as received: none when it
// starts with "*" or "#", else the digits with "*" and "#" left out.
inline QByteArray ExpectedNumber(const QByteArray& received)
{
    if (received.isEmpty() || received[0] < '0' || received[0] > '9')
        return {};
    QByteArray out;
    for (char c : received)
        if (c != '*' && c != '#')
            out += c;
    return out;
}

class CallScenario {
public:
    std::vector<Frame> frames;
    std::vector<FrameTruth> truth;

    explicit CallScenario(QDateTime start = QDateTime(QDate(2024, 3, 9), QTime(12, 0, 0), Qt::UTC)) : clock_(start) {}

    void at(int hour, int minute, int second) { clock_.setTime(QTime(hour, minute, second)); }
    void wait(int seconds) { clock_ = clock_.addSecs(seconds); }
    // The next frame's record holds no valid time (hour 99).
    void nextWithoutTime() { noTime_ = true; }
    qsizetype size() const { return qsizetype(frames.size()); }

    // A Q.931 message of a call; `fromOriginator` sets the flag bit clear.
    qsizetype message(int crv, std::uint8_t type, const QByteArray& elements = {}, bool fromOriginator = true)
    {
        QByteArray l3;
        l3.append('\x08');
        l3.append('\x01');
        l3.append(char((fromOriginator ? 0x00 : 0x80) | (crv & 0x7F)));
        l3.append(char(type));
        l3.append(elements);
        FrameTruth t;
        t.callRef = crv & 0x7F;
        t.flag = fromOriginator ? 0 : 1;
        t.messageType = type;
        readElements(elements, t);
        QByteArray lapd;
        lapd.append(char(fromOriginator ? 0x00 : 0x02));
        lapd.append('\x01');
        lapd.append(char((ns_++ & 0x7F) << 1));
        lapd.append(char((nr_ & 0x7F) << 1));
        return add(lapd + l3, fromOriginator ? 2 : 1, t);
    }
    qsizetype setup(int crv, const QByteArray& calling, const QByteArray& called, const QByteArray& extra = {})
    {
        QByteArray e = Element(0x04, {0x80, 0x90, 0xA2}) + ChannelElement(1 + crv % 23) + extra;
        if (!calling.isNull())
            e += CallingElement(calling);
        if (!called.isNull())
            e += CalledElement(called);
        return message(crv, msg::Setup, e);
    }
    qsizetype supervisory() { return add(QByteArray::fromHex("02010101") + char((nr_++ & 0x7F) << 1), 1, {}); }
    qsizetype unnumbered() { return add(QByteArray::fromHex("0001") + char(0x73), 2, {}); }

    // A whole call: SETUP .. RELEASE COMPLETE, `connected` seconds between
    // CONNECT and RELEASE, the cause on the three clearing messages.
    void wholeCall(int crv, const QByteArray& calling, const QByteArray& called, int connected, int cause)
    {
        setup(crv, calling, called);
        wait(1);
        message(crv, msg::Proceeding, ChannelElement(1), false);
        message(crv, msg::Alerting, {}, false);
        wait(2);
        message(crv, msg::Connect, {}, false);
        wait(connected);
        message(crv, msg::Disconnect, CauseElement(cause));
        const qsizetype release = message(crv, msg::Release, CauseElement(cause), false);
        truth[std::size_t(release)].connectTime = connected;
        message(crv, msg::ReleaseComplete, CauseElement(cause));
    }

    QByteArray capture(const QByteArray& site = "Scenario Site") const { return CaptureFile(site, frames); }
    QByteArray pcap() const { return Pcap(frames); }

    // The frames decoded in memory, as the viewer's loading run lists them.
    std::shared_ptr<PriFrameSet> frameSet() const
    {
        auto set = std::make_shared<PriFrameSet>();
        for (const Frame& f : frames) {
            const QByteArray record = CaptureRecord(f);
            set->texts.appendRecord(record, 0);
        }
        return set;
    }

private:
    static void readElements(const QByteArray& e, FrameTruth& t)
    {
        for (qsizetype p = 0; p + 1 < e.size();) {
            const auto id = quint8(e[p]);
            const int length = quint8(e[p + 1]);
            const QByteArray c = e.mid(p + 2, length);
            if (id == 0x08 && t.cause < 0 && c.size() >= 2 && (quint8(c[0]) & 0x80))
                t.cause = quint8(c[1]) & 0x7F;
            // The viewer shows 16 octets of a calling number element at most.
            if (id == 0x6C && t.calling.isEmpty() && c.size() >= 2)
                t.calling = ExpectedNumber(c.mid(2, 14));
            if (id == 0x70 && t.called.isEmpty() && c.size() >= 1)
                t.called = ExpectedNumber(c.mid(1));
            p += 2 + length;
        }
    }

    qsizetype add(const QByteArray& lapd, std::uint8_t direction, FrameTruth t)
    {
        Frame f;
        f.direction = direction;
        f.year = clock_.date().year() % 100;
        f.month = clock_.date().month();
        f.day = clock_.date().day();
        f.hour = clock_.time().hour();
        f.minute = clock_.time().minute();
        f.second = clock_.time().second();
        f.hundredths = 0;
        f.number = int(frames.size() + 1) % 10000;
        f.lapd = lapd;
        t.timeOfDay = clock_.time().msecsSinceStartOfDay() / 1000;
        if (noTime_) {
            f.hour = 99;
            t.timeOfDay = -1;
            noTime_ = false;
        }
        frames.push_back(f);
        truth.push_back(t);
        return qsizetype(frames.size()) - 1;
    }

    QDateTime clock_;
    bool noTime_ = false;
    int ns_ = 0;
    int nr_ = 0;
};

// Six frames whose call reference values are 5, 7, 5, 9, 9, 7, frames 2, 4
// and 5 being RELEASE COMPLETE messages.
inline CallScenario SixFrameScript()
{
    CallScenario s;
    s.message(5, msg::Setup);
    s.message(7, msg::Setup);
    s.message(5, msg::ReleaseComplete);
    s.message(9, msg::Setup);
    s.message(9, msg::ReleaseComplete);
    s.message(7, msg::ReleaseComplete);
    return s;
}

} // namespace kv::pri::testgen
