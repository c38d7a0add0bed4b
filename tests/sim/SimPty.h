#pragma once
// One pseudo-terminal of a simulator: the master side it reads and writes, the
// far side held open in raw mode (so the master never reads a hang-up while the
// program has the port closed), and optionally a link to the far side that is
// removed when the pseudo-terminal closes. Lives in the simulator's thread.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTemporaryDir;

namespace kvsim {

class SimPty : public QObject {
public:
    explicit SimPty(QObject* parent = nullptr);
    ~SimPty() override;

    // Opens it; returns the path the program opens: the far side itself, or a
    // link named linkName to it in a temporary folder ("" on failure).
    QString open(const QString& linkName = QString());
    void close();
    bool isOpen() const { return master_ >= 0; }
    // Sends the bytes in order after anything still waiting. What the far side
    // has no room for yet waits for room, however slow the program is to read;
    // nothing is dropped while the pseudo-terminal is open.
    void write(const QByteArray& bytes);

    std::function<void(const QByteArray&)> onReceived;

private:
    int master_ = -1;
    int slave_ = -1;
    void flush();

    QSocketNotifier* notifier_ = nullptr;
    QSocketNotifier* room_ = nullptr;
    QByteArray pending_;
    qsizetype sent_ = 0; // of pending_
    std::unique_ptr<QTemporaryDir> linkDir_;
    QString link_;
};

} // namespace kvsim
