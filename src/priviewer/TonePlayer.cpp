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
    if (!playing_ || pending_)
        return;
    pending_ = true;
    const quint64 run = run_;
    QTimer::singleShot(0, this, [this, run] {
        pending_ = false;
        if (playing_ && run == run_)
            emit blockRequested();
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
