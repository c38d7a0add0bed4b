#pragma once
// "24 Channel Signaling" (T1, J1) and "30 Channel Signaling" (E1): the A, B,
// C and D signaling bits of every channel of both sides, live from the status
// poll in application 2. One class in two configurations, registered as
// WindowName::FuncTraf and WindowName::FuncTrafE1.

#include "livetests/ui/LiveWindow.h"

#include <QList>
#include <cstdint>

class QGroupBox;
class QPushButton;

namespace kv {

class Lamp;

class FuncTraf : public LiveWindow {
    Q_OBJECT
public:
    FuncTraf(bool e1, LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner, Hooks hooks);

    QGroupBox* ssfLeft = nullptr;
    QGroupBox* ssfRight = nullptr;
    QPushButton* butClose = nullptr;
    // The headings "A" to "D" of the four columns (lblSigLEDA(0..3) and so on).
    QList<QLabel*> lblSigLED[4];

    int channels() const { return channels_; }
    // The lamp of LEDChan(index), 1 to 4 * channels on the network side, the
    // site side after it.
    Lamp* lamp(int index) const { return index > 0 && index < lamps_.size() ? lamps_[index] : nullptr; }
    std::uint32_t lampColour(int index) const;
    // The caption colour of a side's frame.
    QColor captionColour(bool site) const;

protected:
    void activate() override;
    void mailbox(const QString& code) override;
    void unload() override;

private:
    bool& openFlag();
    void paintSide(bool site);
    void setCaption(QGroupBox* frame, const QString& text, bool ok);

    bool e1_;
    int channels_;
    QList<Lamp*> lamps_;  // index 0 unused
};

} // namespace kv
