#include "priviewer/ToneDecodeSession.h"

#include "core/NumberText.h"

#include <cmath>

namespace kv::tone {

namespace {
QString wholeNumber(int v)
{
    return QString::number(v);
}
} // namespace

ToneDecodeSession::ToneDecodeSession(ToneAnalyzer& detector, BlockPlayer& player, DecodeView view, QObject* parent)
    : QObject(parent), detector_(detector), player_(&player), view_(std::move(view))
{
    detector_.setListener(this);
    connect(&player, &BlockPlayer::blockRequested, this, &ToneDecodeSession::onBlockRequested);
    connect(&player, &BlockPlayer::stopped, this, &ToneDecodeSession::onPlayerStopped);
    connect(&player, &BlockPlayer::done, this, &ToneDecodeSession::onPlayerDone);
}

ToneDecodeSession::~ToneDecodeSession()
{
    detector_.setListener(nullptr);
}

bool ToneDecodeSession::start(const QString& audioPath)
{
    if (state_ != DecodeState::Idle)
        return false;
    if (!reader_.open(audioPath)) {
        if (view_.warnCannotOpen)
            view_.warnCannotOpen(audioPath);
        return false;
    }
    header_ = reader_.header();
    detector_.begin();
    for (auto& b : chain_)
        b.fill(0);
    valid_.fill(0);
    newest_ = ChainBlocks - 1;
    count_ = 0;
    pendingKey_.clear();
    pendingDuration_ = 0;
    dtmfLinePrinted_ = false;
    text_.clear();
    if (view_.clearText)
        view_.clearText();
    setState(DecodeState::Running);
    if (player_)
        player_->start();
    return true;
}

void ToneDecodeSession::stop()
{
    if (state_ == DecodeState::Running)
        endRun(false);
}

void ToneDecodeSession::onBlockRequested()
{
    if (state_ != DecodeState::Running || !player_ || !player_->isPlaying())
        return;
    const QByteArray pairs = reader_.readBlock();
    const int samples = int(pairs.size() / 2);
    if (samples > 0) {
        newest_ = (newest_ + 1) % ChainBlocks;
        ExpandBlock(pairs, side_, header_.law(), chain_[newest_].data());
        valid_[newest_] = samples;
        count_ = std::min(count_ + 1, ChainBlocks);
        // A full chain hands its oldest block (buffer 1) to the detector; the
        // next request overwrites that slot.
        if (count_ == ChainBlocks)
            analyseSlot((newest_ + 1) % ChainBlocks, valid_[(newest_ + 1) % ChainBlocks]);
        player_->queueBlock(QByteArray(reinterpret_cast<const char*>(chain_[newest_].data()), AuBlockBytes));
        if (count_ == ChainBlocks)
            --count_;
    }
    if (samples < AuBlockSamples)
        endRun(true);
}

void ToneDecodeSession::analyseSlot(int slot, int validSamples)
{
    detector_.analyse(chain_[slot].data(), AuBlockSamples, validSamples);
    if (view_.blockAnalysed)
        view_.blockAnalysed(chain_[slot].data(), AuBlockSamples);
}

void ToneDecodeSession::endRun(bool playQueued)
{
    if (state_ != DecodeState::Running)
        return;
    setState(DecodeState::Stopping);
    // The blocks still in the chain, oldest first.
    for (int i = count_ - 1; i >= 0; --i) {
        const int slot = ((newest_ - i) % ChainBlocks + ChainBlocks) % ChainBlocks;
        analyseSlot(slot, valid_[slot]);
    }
    count_ = 0;
    detector_.end();
    reader_.close();
    if (player_) {
        player_->queueBlock(QByteArray());
        player_->stop(playQueued);
    }
}

void ToneDecodeSession::onPlayerStopped()
{
    // A player that stops by itself (its output failed) ends the run too.
    endRun(true);
}

void ToneDecodeSession::onPlayerDone()
{
    endRun(true);
    if (state_ != DecodeState::Idle)
        setState(DecodeState::Idle);
}

void ToneDecodeSession::setState(DecodeState s)
{
    state_ = s;
    if (view_.stateChanged)
        view_.stateChanged(s);
}

void ToneDecodeSession::append(const QString& s)
{
    text_ += s;
    if (view_.append)
        view_.append(s);
}

void ToneDecodeSession::onStatus(const DetectorStatus& status)
{
    pendingDuration_ = status.durationMs;
    if (!status.key.isNull())
        pendingKey_ = QString(status.key);
    if (!status.sitName.isEmpty())
        append(QStringLiteral("SIT Tone:  ") + status.sitName + QStringLiteral("\r\n"));
}

void ToneDecodeSession::onTone(double f1, double f2)
{
    const auto q1 = detector_.levelAt(f1);
    const auto q2 = detector_.levelAt(f2);
    if (!q1 || !q2)
        return;
    const int correction = header_.levelCorrectionDb();
    const int l1 = int(std::nearbyint(*q1 + correction));
    const int l2 = int(std::nearbyint(*q2 + correction));
    if (!pendingKey_.isEmpty()) {
        append(QStringLiteral("DTMF: ") + pendingKey_ + QStringLiteral(", Duration: ")
               + GroupedRounded(pendingDuration_ + 24) + QStringLiteral(" ms.\r\n"));
        append(QStringLiteral("     Freqs: ") + GroupedRounded(f1) + QStringLiteral(" Hz  ") + wholeNumber(l1)
               + QStringLiteral("dB,  ") + GroupedRounded(f2) + QStringLiteral(" Hz  ") + wholeNumber(l2)
               + QStringLiteral("dB, Twist: ") + wholeNumber(l2 - l1) + QStringLiteral("\r\n"));
        pendingKey_.clear();
        dtmfLinePrinted_ = true;
        return;
    }
    const bool sitSecond = (f1 > 1365 && f1 < 1375) || (f1 > 1423 && f1 < 1434);
    const bool sitThird = f2 == -1 || (f2 > 1771 && f2 < 1782);
    if (!(sitSecond && sitThird)) {
        const bool first = f2 == -1 || l1 > l2;
        append(QStringLiteral("Fixed Tone: ") + GroupedRounded(first ? f1 : f2) + QStringLiteral(" Hz  ")
               + wholeNumber(first ? l1 : l2) + QStringLiteral("dB\r\n"));
    }
    dtmfLinePrinted_ = false;
}

void ToneDecodeSession::onPause(int milliseconds)
{
    if (dtmfLinePrinted_)
        append(QStringLiteral("Pause: ") + GroupedRounded(milliseconds) + QStringLiteral(" ms.\r\n\r\n"));
    dtmfLinePrinted_ = false;
}

} // namespace kv::tone
