#pragma once
// The media player of the capture viewer, as the viewer drives it: the file
// to play (loaded, never started by itself), the three transport commands of
// its control strip, and its play state. The program plays through Qt
// Multimedia when an audio output exists; tests use a fake.

#include <QString>
#include <functional>

namespace kv {

// Play states with the numbers the viewer's rules use: 1 stopped and 10 ready
// (a file loaded and waiting) let the content filters open; every other state
// counts as busy.
enum class PlayState {
    Undefined = 0,
    Stopped = 1,
    Paused = 2,
    Playing = 3,
    Transitioning = 9,
    Ready = 10,
};

// True for the states in which the player holds nothing back (stopped, ready).
constexpr bool PlayerIdle(PlayState s)
{
    return s == PlayState::Stopped || s == PlayState::Ready;
}

class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // Loads the file without playing it; an empty path unloads.
    virtual void setSource(const QString& path) = 0;
    virtual QString source() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual PlayState playState() const = 0;
    // Position in the loaded file, in milliseconds, and its length (0 unknown).
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;

    // Raised on every change of the play state, with the new state.
    std::function<void(PlayState)> onPlayStateChange;
    // Raised when the position or the length changes.
    std::function<void()> onProgress;
};

} // namespace kv
