#pragma once
// The tone decoder's logic without widgets: one run over one side of the
// companion audio recording. Start opens the file and the player; each block
// request reads a 128-ms block, expands the chosen side and moves it through
// the chain of twelve converted blocks (the player gets the newest, the
// detector the oldest, so the text follows what is heard); the detector's
// reports become the lines of the analysis text.
//
// The chain is cleared at Start and flushed to the detector when the run
// ends, by the end of the file or by Stop, so every block is analysed once
// and in order; a final short block is padded with silence, played and
// analysed.

#include "priviewer/AuFile.h"
#include "priviewer/ToneDetector.h"
#include "priviewer/TonePlayer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace kv::tone {

enum class DecodeState { Idle, Running, Stopping };

constexpr int ChainBlocks = 12;

// What the window shows of the session.
struct DecodeView {
    std::function<void(const QString&)> append;          // text to add at the end
    std::function<void()> clearText;
    std::function<void(DecodeState)> stateChanged;       // captions, enabling, pointer
    std::function<void(const QString&)> warnCannotOpen;  // the file's path
    std::function<void(const std::int16_t*, int)> blockAnalysed; // for the spectrum
};

class ToneDecodeSession : public QObject, private ToneEvents {
    Q_OBJECT
public:
    ToneDecodeSession(ToneAnalyzer& detector, BlockPlayer& player, DecodeView view, QObject* parent = nullptr);
    ~ToneDecodeSession() override;

    DecodeState state() const { return state_; }
    // 0 network (first octet of each pair), 1 site (second).
    int side() const { return side_; }
    void setSide(int side) { side_ = side == 1 ? 1 : 0; }

    // Start: false when the file could not be opened (the view was warned and
    // the session stays idle).
    bool start(const QString& audioPath);
    // Stop asked by the user while running.
    void stop();
    // The encoding byte of the file in this run and its level correction.
    const AuHeader& header() const { return header_; }
    const QString& text() const { return text_; }

private:
    void onBlockRequested();
    void onPlayerStopped();
    void onPlayerDone();
    void endRun(bool playQueued);
    void analyseSlot(int slot, int validSamples);
    void setState(DecodeState s);
    void append(const QString& s);

    void onStatus(const DetectorStatus& status) override;
    void onTone(double f1, double f2) override;
    void onPause(int milliseconds) override;

    ToneAnalyzer& detector_;
    QPointer<BlockPlayer> player_;
    DecodeView view_;
    AuReader reader_;
    AuHeader header_;
    DecodeState state_ = DecodeState::Idle;
    int side_ = 0;
    // The chain as a ring: `newest_` is buffer 12, the slot after it buffer 1.
    std::array<std::array<std::int16_t, AuBlockSamples>, ChainBlocks> chain_{};
    std::array<int, ChainBlocks> valid_{};
    int newest_ = ChainBlocks - 1;
    int count_ = 0;
    QString pendingKey_;
    int pendingDuration_ = 0;
    bool dtmfLinePrinted_ = false;
    QString text_;
};

} // namespace kv::tone
