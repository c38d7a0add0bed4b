#pragma once
// A simulated relay server on 127.0.0.1: greets with ">", checks the program's
// validation line exactly (the log never holds it), reads the unit id ("C:" +
// digits, or the text as sent), answers "FAILED>", "BUSY" CR LF ">" or, after
// a delay, "CONNECTED>", and then carries the bytes between the program and
// the unit chain registered under that id. ESC "disc" CR ends the session.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QThread>
#include <mutex>

namespace kvsim {

class SimHost;
class SimRelayWorker;

struct SimRelayKnobs {
    QByteArray banner;        // text sent before the greeting's ">"
    int splitChunk = 0;       // server texts in chunks of this many bytes (0: whole)
    int connectDelayMs = 200; // from the unit id to "CONNECTED>"
    bool silent = false;      // no greeting at all
    bool discIgnored = false; // ESC "disc" CR is logged, but never answered nor the connection closed
};

class SimRelay {
public:
    explicit SimRelay(QByteArray validationLine);
    ~SimRelay();
    SimRelay(const SimRelay&) = delete;
    SimRelay& operator=(const SimRelay&) = delete;

    // Listens on 127.0.0.1; returns the port.
    quint16 start();
    // The unit reached under the id ("C:10001" or the raw text).
    void attach(const QByteArray& unitId, SimHost& chain);
    // The id answers "BUSY" CR LF ">".
    void setBusy(const QByteArray& unitId);
    void setKnobs(const SimRelayKnobs& knobs);

    // "connection", "validation accepted", "validation refused", "unit C:10001",
    // "FAILED>", "BUSY", "CONNECTED>", "rx ~", "disc", "closed".
    QStringList log();
    int connectionCount();

private:
    friend class SimRelayWorker;
    std::mutex mutex_;
    QByteArray validation_;
    QHash<QByteArray, SimHost*> units_;
    QList<QByteArray> busy_;
    SimRelayKnobs knobs_;
    QStringList log_;
    QThread thread_;
    SimRelayWorker* worker_ = nullptr;
};

} // namespace kvsim
