#include "priviewer/ui/AudioSinkPlayer.h"

#include "priviewer/AuFile.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <cstring>

namespace kv::tone {

namespace {
// Blocks kept ahead of the sink: 32000 bytes, two seconds of audio.
constexpr qint64 BufferedBytes = 32000;
constexpr qint64 BytesPerSecond = 16000;
constexpr int DrainPollMs = 50;
// Polls without progress after which the drained audio counts as played.
constexpr int StalledLimit = 40;
} // namespace

// The sink's pull device: the blocks queued so far, read in whatever pieces
// the sink asks for.
class AudioSinkPlayer::Feed : public QIODevice {
public:
    explicit Feed(AudioSinkPlayer& owner) : owner_(owner) {}
    QByteArray data;
    bool ended = false;
    qint64 bytesAvailable() const override { return data.size() + QIODevice::bytesAvailable(); }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return ended && data.isEmpty(); }

protected:
    qint64 readData(char* out, qint64 maxlen) override
    {
        const qint64 n = std::min<qint64>(maxlen, data.size());
        if (n > 0) {
            std::memcpy(out, data.constData(), size_t(n));
            data.remove(0, n);
        }
        owner_.topUp();
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    AudioSinkPlayer& owner_;
};

AudioSinkPlayer::AudioSinkPlayer(QObject* parent) : BlockPlayer(parent)
{
    connect(&silent_, &BlockPlayer::blockRequested, this, &BlockPlayer::blockRequested);
    connect(&silent_, &BlockPlayer::stopped, this, &BlockPlayer::stopped);
    connect(&silent_, &BlockPlayer::done, this, &BlockPlayer::done);
    drainTimer_.setInterval(DrainPollMs);
    connect(&drainTimer_, &QTimer::timeout, this, &AudioSinkPlayer::checkDrained);
}

AudioSinkPlayer::~AudioSinkPlayer()
{
    releaseSink();
}

bool AudioSinkPlayer::AudioOutputAvailable()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

void AudioSinkPlayer::start()
{
    releaseSink();
    ++run_;
    useSilent_ = true;
    playing_ = true;
    ended_ = false;
    draining_ = false;
    outstanding_ = 0;
    queuedBytes_ = 0;
    lastProcessed_ = -1;
    stalledChecks_ = 0;
    if (AudioOutputAvailable()) {
        QAudioFormat format;
        format.setSampleRate(8000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (!device.isNull() && device.isFormatSupported(format)) {
            feed_ = std::make_unique<Feed>(*this);
            feed_->open(QIODevice::ReadOnly);
            sink_ = new QAudioSink(device, format, this);
            connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State s) {
                if (s == QAudio::StoppedState && sink_ && sink_->error() != QAudio::NoError && playing_) {
                    // The output failed under way: end the run like a stop.
                    playing_ = false;
                    emit stopped();
                    finish();
                }
            });
            // Two seconds of blocks are asked for before the sink's first pull.
            useSilent_ = false;
            topUp();
            sink_->start(feed_.get());
            if (sink_->error() != QAudio::NoError || sink_->state() == QAudio::StoppedState) {
                useSilent_ = true;
                outstanding_ = 0;
                releaseSink();
            }
        }
    }
    if (useSilent_)
        silent_.start();
}

void AudioSinkPlayer::topUp()
{
    if (!playing_ || useSilent_ || !feed_)
        return;
    while (feed_->data.size() + qint64(outstanding_) * AuBlockBytes < BufferedBytes) {
        ++outstanding_;
        const quint64 run = run_;
        QMetaObject::invokeMethod(
            this, [this, run] {
                if (playing_ && !useSilent_ && run == run_)
                    emit blockRequested();
            },
            Qt::QueuedConnection);
    }
}

void AudioSinkPlayer::queueBlock(const QByteArray& block)
{
    if (useSilent_) {
        silent_.queueBlock(block);
        return;
    }
    if (!feed_)
        return;
    if (block.isEmpty()) {
        ended_ = true;
        feed_->ended = true;
        return;
    }
    outstanding_ = std::max(0, outstanding_ - 1);
    feed_->data.append(block);
    queuedBytes_ += block.size();
    topUp();
}

void AudioSinkPlayer::stop(bool playQueued)
{
    if (useSilent_) {
        playing_ = false;
        silent_.stop(playQueued);
        return;
    }
    if (!playing_)
        return;
    playing_ = false;
    emit stopped();
    if (playQueued && sink_) {
        draining_ = true;
        drainTimer_.start();
    } else {
        finish();
    }
}

void AudioSinkPlayer::checkDrained()
{
    if (!sink_) {
        finish();
        return;
    }
    const qint64 processed = sink_->processedUSecs();
    const qint64 total = queuedBytes_ * 1000000 / BytesPerSecond;
    if (processed >= total || (feed_ && feed_->data.isEmpty() && sink_->state() == QAudio::IdleState)) {
        finish();
        return;
    }
    stalledChecks_ = processed == lastProcessed_ ? stalledChecks_ + 1 : 0;
    lastProcessed_ = processed;
    if (stalledChecks_ >= StalledLimit)
        finish();
}

void AudioSinkPlayer::finish()
{
    drainTimer_.stop();
    draining_ = false;
    releaseSink();
    QMetaObject::invokeMethod(this, [this] { emit done(); }, Qt::QueuedConnection);
}

void AudioSinkPlayer::releaseSink()
{
    if (sink_) {
        sink_->disconnect(this);
        sink_->stop();
        sink_->deleteLater();
        sink_ = nullptr;
    }
    if (feed_) {
        feed_->close();
        feed_.reset();
    }
}

} // namespace kv::tone
