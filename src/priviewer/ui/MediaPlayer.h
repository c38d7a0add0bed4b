#pragma once
// The viewer's media player: the Qt Multimedia adapter of the AudioPlayer
// interface, and the control strip drawn in the viewer (play, pause, stop,
// position). The adapter is made only when the system has an audio output;
// without one the strip stays disabled and says so.

#include "priviewer/AudioPlayer.h"

#include <QFrame>
#include <memory>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QToolButton;

namespace kv {

// QMediaPlayer and QAudioOutput at volume 50, never playing by itself. Play
// states: playing and paused as such, a file being loaded "transitioning",
// a loaded file that is not playing "ready", anything else "stopped".
class QtAudioPlayer : public AudioPlayer {
public:
    QtAudioPlayer();
    ~QtAudioPlayer() override;

    void setSource(const QString& path) override;
    QString source() const override { return source_; }
    void play() override;
    void pause() override;
    void stop() override;
    PlayState playState() const override { return state_; }
    qint64 position() const override;
    qint64 duration() const override;

private:
    void update();
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
    QString source_;
    PlayState state_ = PlayState::Stopped;
};

// The player for the program: the Qt Multimedia adapter when an audio output
// exists, none otherwise (the program then works silently).
std::unique_ptr<AudioPlayer> MakeSystemAudioPlayer();

// The control strip of the player ("WindowsMediaPlayer1").
class AudioStrip : public QFrame {
    Q_OBJECT
public:
    // player may be null: the strip then reads "No audio output".
    AudioStrip(AudioPlayer* player, QWidget* parent);

    // Shows the player's state and position.
    void refresh();

    QToolButton* butPlay = nullptr;
    QToolButton* butPause = nullptr;
    QToolButton* butStop = nullptr;
    QLabel* lblStatus = nullptr;

private:
    AudioPlayer* player_;
};

} // namespace kv
