#include "priviewer/TonePlayer.h"

#include <QMetaObject>
#include <QTimer>

namespace kv::tone {

void SilentBlockPlayer::start()
{
    playing_ = true;
    ++run_;
    pending_ = false;
    requestNext();
}

void SilentBlockPlayer::requestNext()
{
    if (!playing_)
        return;
    // Within a turn the next block is asked for by the turn's own loop.
    if (inTurn_) {
        wanted_ = true;
        return;
    }
    if (pending_)
        return;
    pending_ = true;
    const quint64 run = run_;
    QTimer::singleShot(0, this, [this, run] {
        if (run != run_)
            return; // a turn of an earlier run
        pending_ = false;
        // A few blocks a turn of the event loop, which goes on to anything
        // else that waits (a click on Stop, the display) between turns.
        inTurn_ = true;
        wanted_ = true;
        for (int i = 0; i < BlocksPerTurn && wanted_ && playing_ && run == run_; ++i) {
            wanted_ = false;
            emit blockRequested();
        }
        inTurn_ = false;
        // A run started within the turn wants its first block too.
        if (wanted_ && playing_) {
            wanted_ = false;
            requestNext();
        }
    });
}

void SilentBlockPlayer::queueBlock(const QByteArray& block)
{
    // Nothing is heard; each block taken lets the next one be asked for.
    if (!block.isEmpty())
        requestNext();
}

void SilentBlockPlayer::stop(bool)
{
    if (!playing_)
        return;
    playing_ = false;
    ++run_;
    emit stopped();
    QTimer::singleShot(0, this, [this] { emit done(); });
}

} // namespace kv::tone
