#pragma once
// The tone decoder's player on the system's default audio output (Qt
// Multimedia, 8000 Hz mono 16-bit, pull mode). The sink pulls large pieces
// (PulseAudio about a second at a time), so the player keeps about two
// seconds of blocks buffered and asks for them one block at a time through
// queued signals. Without an audio output, or when the sink does not start,
// it works as the silent player: analysis goes on as fast as the event loop
// allows.

#include "priviewer/TonePlayer.h"

#include <QByteArray>
#include <QIODevice>
#include <QTimer>
#include <memory>

class QAudioSink;

namespace kv::tone {

class AudioSinkPlayer : public BlockPlayer {
    Q_OBJECT
public:
    explicit AudioSinkPlayer(QObject* parent = nullptr);
    ~AudioSinkPlayer() override;

    void start() override;
    bool isPlaying() const override { return playing_; }
    void queueBlock(const QByteArray& block) override;
    void stop(bool playQueued) override;

    // True while the blocks go to a real output (false: silent).
    bool audible() const { return sink_ != nullptr; }
    // Audio is wanted only when an output exists; tests can turn it off.
    static bool AudioOutputAvailable();

private:
    class Feed;
    void topUp();
    void checkDrained();
    void finish();
    void releaseSink();

    SilentBlockPlayer silent_;
    bool useSilent_ = false;
    QAudioSink* sink_ = nullptr;
    std::unique_ptr<Feed> feed_;
    bool playing_ = false;
    bool ended_ = false;
    bool draining_ = false;
    int outstanding_ = 0;
    quint64 run_ = 0;
    qint64 queuedBytes_ = 0;
    qint64 lastProcessed_ = -1;
    int stalledChecks_ = 0;
    QTimer drainTimer_;
};

} // namespace kv::tone
