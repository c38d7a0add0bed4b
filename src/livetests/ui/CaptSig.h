#pragma once
// "Capture Signaling": the unit records the signaling changes of the chosen
// channels of both sides onto its USB flash drive. The window reads the held
// channel selection ("sigm"), starts ("sigc") and stops ("sigs") the
// recording, and shows the elapsed time and the number of captured events
// every status poll reports (application 4). After Capture or Stop the
// controls come back only when a poll shows the unit's new state; five polls
// without it give them back with a message.

#include "livetests/ui/LiveWindow.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace kv {

class CaptSig : public LiveWindow {
    Q_OBJECT
public:
    CaptSig(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner, Hooks hooks);

    // Polls that may pass after a Capture or Stop before the controls come
    // back without the unit's confirmation.
    static constexpr int ConfirmPolls = 5;
    static inline const QString NotStartedText = "The unit did not start the signaling capture.";
    static inline const QString NotStoppedText = "The unit did not stop the signaling capture.";
    static inline const QString NoDriveText = "No USB flash drive in the unit.";
    static inline const QString MaskUnreadText =
        "The unit's channel selection could not be read, so no channel is ticked. Tick the channels to "
        "record: Capture sends the selection shown.";
    static inline const QString SelectionNotSentText =
        "The channel selection was not sent to the unit; the unit keeps its previous selection.";

    QGroupBox* ssfNwrk = nullptr;
    QGroupBox* ssfSite = nullptr;
    QCheckBox* chkNChE[31] = {}; // indexes 1 to 30
    QCheckBox* chkSChE[31] = {};
    QLabel* lblNChE[31] = {};
    QLabel* lblSChE[31] = {};
    QPushButton* butNSlctAll = nullptr;
    QPushButton* butNClrAll = nullptr;
    QPushButton* butSSlctAll = nullptr;
    QPushButton* butSClrAll = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblTimeVal = nullptr;
    QLabel* lblEventsCaption = nullptr;
    QLabel* lblEvents = nullptr;
    QPushButton* butCapture = nullptr;
    QPushButton* butClose = nullptr;

    // The mask of the boxes as they stand.
    QByteArray channelMask() const;
    bool e1() const { return e1_; }

    void captureClicked();
    void closeClicked();
    void selectAll(bool site, bool on);

protected:
    void activate() override;
    void mailbox(const QString& code) override;
    void unload() override;

private:
    enum class Waiting { None, Sent, Confirming };

    void fillBoxes();
    void statusArrived();
    void failed();
    void setSelectionControls(bool on);
    void releaseControls();
    // The mask a changed selection is told by: the held one, or what the
    // boxes showed when they were filled when the held one is no mask.
    QByteArray heldMask() const;

    bool e1_ = false;
    int channels_ = 24;
    QByteArray filledMask_;
    Waiting waiting_ = Waiting::None;
    bool capturing_ = false; // the last click was Capture (else Stop)
    int unconfirmedPolls_ = 0;
};

} // namespace kv
