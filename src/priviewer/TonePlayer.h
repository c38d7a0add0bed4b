#pragma once
// The block pump of the tone decoder: a player asks for 128-ms blocks of
// 16-bit mono samples at 8000 a second while it plays, and says when it has
// stopped taking them and when its audio has finished.
//
// Kinds: the audio-output player (Qt Multimedia, in the window layer), the
// silent player below (no audio output, or the output failed: the blocks are
// asked for as fast as the event loop allows), and a manual one in the tests.

#include <QByteArray>
#include <QObject>

namespace kv::tone {

class BlockPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Begins asking for blocks (blockRequested), through the event loop.
    virtual void start() = 0;
    virtual bool isPlaying() const = 0;
    // A block to play (copied); an empty one ends the stream.
    virtual void queueBlock(const QByteArray& block) = 0;
    // Stops asking for blocks: `stopped` at once, `done` once the audio given
    // so far has played (at once when it is cut off).
    virtual void stop(bool playQueued) = 0;

signals:
    void blockRequested();
    void stopped();
    void done();
};

class SilentBlockPlayer : public BlockPlayer {
    Q_OBJECT
public:
    using BlockPlayer::BlockPlayer;
    void start() override;
    bool isPlaying() const override { return playing_; }
    void queueBlock(const QByteArray& block) override;
    void stop(bool playQueued) override;

private:
    void requestNext();
    static constexpr int BlocksPerTurn = 8;
    bool playing_ = false;
    bool pending_ = false;
    bool inTurn_ = false;   // blocks are being asked for in a turn
    bool wanted_ = false;   // the last block was taken: ask for another
    quint64 run_ = 0;
};

} // namespace kv::tone
