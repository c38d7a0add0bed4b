#pragma once
// The relay-server tasks of the link engine: connect (task 9) and disconnect
// (task 7). The program reaches the relay server over TCP, proves itself with
// the validation line, names the unit and, once the server has joined the two,
// talks to the unit over the same socket.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace kv {

class LinkEngine;
class DialView;

// The relay server's address: "host" or "host:port" (port 23 when none).
// Returns false when the port is not 1 to 65535 or the host is empty.
bool ParseRelayAddress(const QString& address, QString* host, int* port);

// The text that names the unit: "C:" + the number when it is exactly five
// ASCII digits, else the text unchanged.
QByteArray RelayUnitId(const QString& dialSequence);

struct RelayTaskHooks {
    // Seconds since midnight, rounded to a whole second (the system clock by default).
    std::function<std::int32_t()> secondsSinceMidnight;
    // A new remote session begins (remote login required, attempts refilled,
    // old-firmware flags reset).
    std::function<void()> startRemoteSession;
};

class RelayTasks {
public:
    RelayTasks(LinkEngine& engine, RelayTaskHooks hooks = {});

    // Registers tasks 9 and 7 with the engine.
    void install();
    void setDialView(DialView* view) { view_ = view; }

    void ServerConnectTask(int flags);
    void ServerDisconnectTask(int flags);

    static QString NotConfiguredText() { return "Relay server not configured."; }
    static QString UnsendableText() { return "Unit number or validation line holds a control character."; }

private:
    void status(const QString& text, bool alarm = false);
    void refuse(const QString& text);
    void tidyUp();

    // The steps of ServerConnectTask.
    void startConnect();
    void resetConnectAttempt();
    // False, with the attempt refused and the reason shown, when the relay
    // settings cannot be used; otherwise the server's host and port.
    bool checkRelaySettings(QString* host, int* port);
    void takeServerText();
    // The server's prompt is in: the validation line, then the unit, then its answer.
    void answerServerPrompt(QByteArray& gathered);
    void readConnectOutcome(const QByteArray& gathered);
    void connectTick();
    void giveUpConnect();
    void showTimeRemaining(int left);

    LinkEngine& engine_;
    RelayTaskHooks hooks_;
    DialView* view_ = nullptr;
    // Connect task scratch.
    int step_ = 0;
    QByteArray unitId_;
    int allowance_ = 60;
    std::int32_t start_ = 0;
    int connectedCountdown_ = 0;
    // Disconnect task scratch.
    int discState_ = 0;
    int discCount_ = 0;
};

} // namespace kv
