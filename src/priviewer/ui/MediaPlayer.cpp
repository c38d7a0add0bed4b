#include "priviewer/ui/MediaPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

namespace kv {

QtAudioPlayer::QtAudioPlayer()
    : output_(std::make_unique<QAudioOutput>()), player_(std::make_unique<QMediaPlayer>())
{
    output_->setVolume(0.5f);
    player_->setAudioOutput(output_.get());
    QObject::connect(player_.get(), &QMediaPlayer::playbackStateChanged, player_.get(), [this] { update(); });
    QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, player_.get(), [this] { update(); });
    QObject::connect(player_.get(), &QMediaPlayer::positionChanged, player_.get(), [this] {
        if (onProgress)
            onProgress();
    });
    QObject::connect(player_.get(), &QMediaPlayer::durationChanged, player_.get(), [this] {
        if (onProgress)
            onProgress();
    });
}

QtAudioPlayer::~QtAudioPlayer()
{
    // No state reports while the player goes away.
    onPlayStateChange = {};
    onProgress = {};
    player_->disconnect();
    player_->stop();
}

void QtAudioPlayer::setSource(const QString& path)
{
    source_ = path;
    player_->setSource(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
    update();
}

void QtAudioPlayer::play()
{
    if (!source_.isEmpty())
        player_->play();
}

void QtAudioPlayer::pause()
{
    player_->pause();
}

void QtAudioPlayer::stop()
{
    player_->stop();
}

qint64 QtAudioPlayer::position() const
{
    return player_->position();
}

qint64 QtAudioPlayer::duration() const
{
    return player_->duration();
}

void QtAudioPlayer::update()
{
    PlayState s = PlayState::Stopped;
    switch (player_->playbackState()) {
    case QMediaPlayer::PlayingState:
        s = PlayState::Playing;
        break;
    case QMediaPlayer::PausedState:
        s = PlayState::Paused;
        break;
    case QMediaPlayer::StoppedState:
        switch (player_->mediaStatus()) {
        case QMediaPlayer::LoadingMedia:
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::StalledMedia:
            s = PlayState::Transitioning;
            break;
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferedMedia:
            s = PlayState::Ready;
            break;
        default:
            s = PlayState::Stopped;
            break;
        }
        break;
    }
    if (s == state_)
        return;
    state_ = s;
    if (onPlayStateChange)
        onPlayStateChange(s);
}

std::unique_ptr<AudioPlayer> MakeSystemAudioPlayer()
{
    // Without an output some backends never leave "playing": no player then.
    if (QMediaDevices::audioOutputs().isEmpty())
        return nullptr;
    return std::make_unique<QtAudioPlayer>();
}

namespace {
QString clock(qint64 ms)
{
    const qint64 s = ms / 1000;
    return QString("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
}
} // namespace

AudioStrip::AudioStrip(AudioPlayer* player, QWidget* parent) : QFrame(parent), player_(player)
{
    setObjectName("WindowsMediaPlayer1");
    setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    auto button = [this, row](const char* name, QStyle::StandardPixmap icon, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    butPlay = button("butPlay", QStyle::SP_MediaPlay, "Play");
    butPause = button("butPause", QStyle::SP_MediaPause, "Pause");
    butStop = button("butStop", QStyle::SP_MediaStop, "Stop");
    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setTextFormat(Qt::PlainText);
    row->addWidget(lblStatus, 1);
    if (player_) {
        connect(butPlay, &QToolButton::clicked, this, [this] { player_->play(); });
        connect(butPause, &QToolButton::clicked, this, [this] { player_->pause(); });
        connect(butStop, &QToolButton::clicked, this, [this] { player_->stop(); });
    } else {
        setEnabled(false);
    }
    refresh();
}

void AudioStrip::refresh()
{
    if (!player_) {
        lblStatus->setText("No audio output");
        return;
    }
    QString state;
    switch (player_->playState()) {
    case PlayState::Playing: state = "Playing"; break;
    case PlayState::Paused: state = "Paused"; break;
    case PlayState::Ready: state = "Ready"; break;
    case PlayState::Transitioning: state = "Loading"; break;
    default: state = player_->source().isEmpty() ? QString() : QString("Stopped"); break;
    }
    const qint64 total = player_->duration();
    QString text = state;
    if (total > 0)
        text += QString("  %1 / %2").arg(clock(player_->position()), clock(total));
    lblStatus->setText(text);
}

} // namespace kv
