#pragma once
// A media player for the viewer's tests: remembers every file it was given
// and lets the test set its play state.

#include "priviewer/AudioPlayer.h"

#include <QStringList>

namespace kvtest {

class FakeAudioPlayer : public kv::AudioPlayer {
public:
    QStringList sources; // every setSource, in order

    void setSource(const QString& path) override
    {
        sources << path;
        source_ = path;
        setState(path.isEmpty() ? kv::PlayState::Stopped : kv::PlayState::Ready);
    }
    QString source() const override { return source_; }
    void play() override { setState(kv::PlayState::Playing); }
    void pause() override { setState(kv::PlayState::Paused); }
    void stop() override { setState(kv::PlayState::Stopped); }
    kv::PlayState playState() const override { return state_; }
    qint64 position() const override { return 0; }
    qint64 duration() const override { return 0; }

    void setState(kv::PlayState s)
    {
        if (s == state_)
            return;
        state_ = s;
        if (onPlayStateChange)
            onPlayStateChange(s);
    }

private:
    QString source_;
    kv::PlayState state_ = kv::PlayState::Stopped;
};

} // namespace kvtest
