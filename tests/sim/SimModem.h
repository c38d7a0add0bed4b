#pragma once
// A simulated Hayes-compatible modem on a pseudo-terminal, in front of
// simulated unit chains: command mode with echo and verbose or numeric result
// codes (AT, AT&F, ATZ, ATE, ATV, ATD/ATDT/ATDP, ATH, ATO; anything else is
// ERROR), a dial table (number -> CONNECT to a chain, BUSY, NO DIALTONE,
// NO CARRIER, NO ANSWER, silence or line noise, each after a delay), online
// mode carrying the bytes to and from the chain, the "+++" escape with guard
// times, and a log with times in milliseconds.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <memory>
#include <mutex>

namespace kvsim {

class SimHost;
class SimModemWorker;

// What a dialled number answers.
struct DialAnswer {
    enum Kind { Connect, Busy, NoDialtone, NoCarrier, NoAnswer, Silence, Noise };
    Kind kind = NoCarrier;
    int delayMs = 300;             // from the dial command to the result
    SimHost* chain = nullptr;      // Connect: the units the call reaches
    QByteArray connectText = "CONNECT 9600";
    int connectCode = 12;          // the numeric form of connectText
    int noiseBytes = 0;            // Noise: this much line noise, then BUSY

    static DialAnswer connectTo(SimHost& chain, int delayMs = 300)
    {
        DialAnswer a;
        a.kind = Connect;
        a.chain = &chain;
        a.delayMs = delayMs;
        return a;
    }
    static DialAnswer result(Kind kind, int delayMs = 300)
    {
        DialAnswer a;
        a.kind = kind;
        a.delayMs = delayMs;
        return a;
    }
};

struct ModemLogLine {
    qint64 ms;     // since the modem started
    QString text;  // "rx ...", "cmd ...", "result ...", "dial ...", "online", "escape", "hangup"
};

class SimModem {
public:
    SimModem();
    ~SimModem();
    SimModem(const SimModem&) = delete;
    SimModem& operator=(const SimModem&) = delete;

    // Opens the pseudo-terminal and returns the path of a link to the side the
    // program opens; the link is removed when the pseudo-terminal closes.
    QString startPty();
    void closePty();

    // The dial table; numbers not in it get the default answer (NO CARRIER).
    void setDialAnswer(const QByteArray& number, const DialAnswer& answer);
    void setDefaultAnswer(const DialAnswer& answer);
    // The escape guard time (the modem's S12); 1000 ms unless set.
    void setGuardMs(int ms);

    bool online();      // carrying bytes to a chain
    bool callUp();      // a call is connected (online, or escaped to command mode)
    QList<ModemLogLine> log();
    QStringList logTexts();
    void clearLog();

private:
    friend class SimModemWorker;
    std::mutex mutex_;
    QThread thread_;
    SimModemWorker* worker_ = nullptr;
};

} // namespace kvsim
