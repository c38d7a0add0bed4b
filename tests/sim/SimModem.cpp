#include "sim/SimModem.h"

#include "sim/SimHost.h"

#include "sim/SimPty.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

namespace kvsim {

namespace {
QString printable(const QByteArray& bytes)
{
    QString out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r')
            out += "<CR>";
        else if (c == '\n')
            out += "<LF>";
        else if (c == 0x1b)
            out += "<ESC>";
        else if (c < 0x20 || c >= 0x7F)
            out += QString("<%1>").arg(c, 2, 16, QChar('0'));
        else
            out += QChar(c);
    }
    return out;
}
} // namespace

class SimModemWorker : public QObject {
public:
    explicit SimModemWorker(SimModem& modem) : modem_(modem)
    {
        clock_.start();
        escapeTimer_.setSingleShot(true);
        escapeTimer_.setTimerType(Qt::PreciseTimer);
        escapeTimer_.setParent(this);
        QObject::connect(&escapeTimer_, &QTimer::timeout, this, [this] { escapeGuardOver(); });
    }

    QString openPty()
    {
        if (!pty_) {
            pty_ = new SimPty(this);
            pty_->onReceived = [this](const QByteArray& data) { received(data); };
        }
        // The program gets a link of its own: a freed /dev/pts/N is soon given
        // to another process.
        return pty_->open("modem");
    }

    void closePtyNow()
    {
        if (pty_)
            pty_->close();
    }

    // ---- settings, under the modem's lock
    QHash<QByteArray, DialAnswer> table;
    DialAnswer defaultAnswer;
    int guardMs = 1000;
    QList<ModemLogLine> logLines;
    bool online = false;
    bool callUp = false;

private:
    qint64 now() const { return clock_.elapsed(); }
    void log(const QString& text)
    {
        std::lock_guard<std::mutex> lock(modem_.mutex_);
        logLines.append({now(), text});
        if (logLines.size() > 20000)
            logLines.erase(logLines.begin(), logLines.begin() + 10000);
    }
    int guard()
    {
        std::lock_guard<std::mutex> lock(modem_.mutex_);
        return guardMs;
    }

    void write(const QByteArray& bytes, int delayMs = 0)
    {
        // Keep output in order: each piece goes out after the one before it.
        const qint64 t = now();
        nextFree_ = std::max(nextFree_, t) + delayMs;
        auto send = [this, bytes] {
            if (pty_)
                pty_->write(bytes);
        };
        if (nextFree_ <= t)
            send();
        else
            QTimer::singleShot(int(nextFree_ - t), this, send);
    }

    void result(const QByteArray& text, int code)
    {
        log("result " + QString::fromLatin1(text));
        write(verbose_ ? "\r\n" + text + "\r\n" : QByteArray::number(code) + "\r");
    }

    void received(const QByteArray& data)
    {
        log("rx " + printable(data));
        QByteArray toChain;
        for (char c : data) {
            const qint64 t = now();
            if (isOnline()) {
                onlineByte(c, t, toChain);
            } else {
                commandByte(c);
            }
            lastRx_ = t;
        }
        forward(toChain);
    }

    bool isOnline()
    {
        std::lock_guard<std::mutex> lock(modem_.mutex_);
        return online;
    }
    void setOnline(bool on, bool call)
    {
        std::lock_guard<std::mutex> lock(modem_.mutex_);
        online = on;
        callUp = call;
    }

    // ---- online: bytes to the chain, and the escape
    void onlineByte(char c, qint64 t, QByteArray& toChain)
    {
        const int g = guard();
        const bool quietBefore = lastRx_ < 0 || t - lastRx_ >= g;
        if (c == '+' && ((plusCount_ == 0 && quietBefore) || (plusCount_ > 0 && plusCount_ < 3 && t - lastRx_ < g))) {
            ++plusCount_;
            if (plusCount_ == 3)
                escapeTimer_.start(g);
            return;
        }
        if (plusCount_ > 0) {
            toChain += QByteArray(plusCount_, '+');
            plusCount_ = 0;
            escapeTimer_.stop();
        }
        toChain += c;
    }

    void escapeGuardOver()
    {
        // Any byte after the third "+" stopped the timer.
        if (plusCount_ != 3)
            return;
        plusCount_ = 0;
        setOnline(false, true);
        log("escape");
        result("OK", 0);
    }

    void forward(const QByteArray& bytes)
    {
        if (bytes.isEmpty() || !chain_)
            return;
        const QList<SimOutput> outputs = chain_->withChain([&](SimChain& chain) { return chain.feed(bytes); });
        for (const SimOutput& o : outputs)
            write(o.bytes, o.delayMs);
    }

    // ---- command mode
    void commandByte(char c)
    {
        if (dialling_)
            return;
        if (echo_)
            write(QByteArray(1, c));
        if (c == '\r') {
            const QByteArray line = line_;
            line_.clear();
            commandLine(line);
        } else if (c == '\b' || c == 0x7F) {
            line_.chop(1);
        } else if (line_.size() < 256) {
            line_ += c;
        }
    }

    void commandLine(const QByteArray& text)
    {
        // Anything before "AT" is line noise.
        const qsizetype at = text.toUpper().indexOf("AT");
        if (at < 0)
            return;
        const QByteArray line = text.mid(at);
        log("cmd " + printable(line));
        const QByteArray upper = line.toUpper();
        qsizetype i = 2;
        auto digit = [&](int fallback) {
            if (i < upper.size() && upper[i] >= '0' && upper[i] <= '9')
                return upper[i++] - '0';
            return fallback;
        };
        while (i < upper.size()) {
            const char c = upper[i++];
            if (c == ' ')
                continue;
            if (c == 'E') {
                echo_ = digit(0) != 0;
            } else if (c == 'V') {
                verbose_ = digit(0) != 0;
            } else if (c == 'Z' || (c == '&' && i < upper.size() && upper[i] == 'F')) {
                if (c == '&')
                    ++i;
                else
                    digit(0);
                echo_ = verbose_ = true;
            } else if (c == 'H') {
                if (digit(0) != 0) {
                    result("ERROR", 4);
                    return;
                }
                hangUp();
            } else if (c == 'O') {
                digit(0);
                bool call = false;
                {
                    std::lock_guard<std::mutex> lock(modem_.mutex_);
                    call = callUp;
                }
                if (!call) {
                    result("NO CARRIER", 3);
                    return;
                }
                setOnline(true, true);
                log("online");
                result(connectText_, connectCode_);
                return;
            } else if (c == 'D') {
                QByteArray number = line.mid(i).trimmed();
                if (!number.isEmpty() && (number[0] == 'T' || number[0] == 'P' || number[0] == 't' || number[0] == 'p'))
                    number = number.mid(1);
                dial(number);
                return;
            } else {
                result("ERROR", 4);
                return;
            }
        }
        result("OK", 0);
    }

    void hangUp()
    {
        bool call = false;
        {
            std::lock_guard<std::mutex> lock(modem_.mutex_);
            call = callUp;
        }
        setOnline(false, false);
        chain_ = nullptr;
        if (call)
            log("hangup");
    }

    void dial(const QByteArray& number)
    {
        log("dial " + QString::fromLatin1(number));
        DialAnswer answer;
        {
            std::lock_guard<std::mutex> lock(modem_.mutex_);
            answer = table.value(number, defaultAnswer);
        }
        dialling_ = true;
        const int call = ++callSerial_;
        QTimer::singleShot(answer.delayMs, this, [this, answer, call] {
            if (call != callSerial_)
                return;
            dialling_ = false;
            switch (answer.kind) {
            case DialAnswer::Connect:
                chain_ = answer.chain;
                connectText_ = answer.connectText;
                connectCode_ = answer.connectCode;
                setOnline(true, true);
                log("online");
                result(answer.connectText, answer.connectCode);
                break;
            case DialAnswer::Busy: result("BUSY", 7); break;
            case DialAnswer::NoDialtone: result("NO DIALTONE", 6); break;
            case DialAnswer::NoCarrier: result("NO CARRIER", 3); break;
            case DialAnswer::NoAnswer: result("NO ANSWER", 8); break;
            case DialAnswer::Silence: log("silence"); break;
            case DialAnswer::Noise: noise(answer.noiseBytes); break;
            }
        });
    }

    // Line noise in pieces, a few milliseconds apart, then BUSY.
    void noise(int bytes)
    {
        log(QString("noise %1 bytes").arg(bytes));
        QByteArray piece(4096, '\0');
        for (int i = 0; i < piece.size(); ++i)
            piece[i] = char((i * 37 + 11) % 256 == '\r' ? 'x' : (i * 37 + 11) % 256);
        for (int sent = 0; sent < bytes; sent += int(piece.size()))
            write(piece.left(std::min<int>(int(piece.size()), bytes - sent)), 2);
        result("BUSY", 7);
    }

    SimModem& modem_;
    QElapsedTimer clock_;
    QTimer escapeTimer_;
    SimPty* pty_ = nullptr;
    qint64 nextFree_ = 0;
    qint64 lastRx_ = -1;
    int plusCount_ = 0;
    bool echo_ = true;
    bool verbose_ = true;
    bool dialling_ = false;
    int callSerial_ = 0;
    QByteArray line_;
    SimHost* chain_ = nullptr;
    QByteArray connectText_ = "CONNECT 9600";
    int connectCode_ = 12;
};

SimModem::SimModem()
{
    worker_ = new SimModemWorker(*this);
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

SimModem::~SimModem()
{
    closePty();
    thread_.quit();
    thread_.wait();
}

QString SimModem::startPty()
{
    QString path;
    QMetaObject::invokeMethod(worker_, [&] { path = worker_->openPty(); }, Qt::BlockingQueuedConnection);
    return path;
}

void SimModem::closePty()
{
    QMetaObject::invokeMethod(worker_, [this] { worker_->closePtyNow(); }, Qt::BlockingQueuedConnection);
}

void SimModem::setDialAnswer(const QByteArray& number, const DialAnswer& answer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    worker_->table.insert(number, answer);
}

void SimModem::setDefaultAnswer(const DialAnswer& answer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    worker_->defaultAnswer = answer;
}

void SimModem::setGuardMs(int ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    worker_->guardMs = ms;
}

bool SimModem::online()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return worker_->online;
}

bool SimModem::callUp()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return worker_->callUp;
}

QList<ModemLogLine> SimModem::log()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return worker_->logLines;
}

QStringList SimModem::logTexts()
{
    QStringList out;
    for (const ModemLogLine& l : log())
        out << QString("%1 %2").arg(l.ms / 1000.0, 0, 'f', 3).arg(l.text);
    return out;
}

void SimModem::clearLog()
{
    std::lock_guard<std::mutex> lock(mutex_);
    worker_->logLines.clear();
}

} // namespace kvsim
