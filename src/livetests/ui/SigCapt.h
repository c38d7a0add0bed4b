#pragma once
// "Single Channel Capture Signaling": the unit's capture of one channel's
// signaling changes. While a capture runs the window shows the newest events
// of every status poll (application 5); when none runs it fetches every held
// event with "view" and lets the user browse, mark, time and print them.

#include "livetests/SingleChannelRules.h"
#include "livetests/ui/LiveWindow.h"

class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace kv {

class SpinButton;

class SigCapt : public LiveWindow {
    Q_OBJECT
public:
    SigCapt(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner, Hooks hooks);

    QLabel* lblDS1 = nullptr;
    QComboBox* cbxChNum = nullptr;
    SpinButton* spinChNum = nullptr;
    QGroupBox* ssfCapture = nullptr;
    QLabel* lblEventCntRslt = nullptr;
    QLabel* lblElapsedTimeRslt = nullptr;
    QLabel* lblChannelRslt = nullptr;
    QLabel* lblTime = nullptr;
    QListWidget* listCaptured = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* butCapture = nullptr;
    QPushButton* butMark = nullptr;
    QPushButton* butPrint = nullptr;
    QPushButton* butClose = nullptr;

    static inline const QString RetrievingText = "RETRIEVING CAPTURED SIGNALING";
    static inline const QString BufferFullText = "CAPTURE BUFFER FULL";

    int topEventIndex() const { return top_; }
    int markedEventIndex() const { return marked_; }
    int unitEventCount() const { return unitEventCount_; }

    void captureClicked();
    void markClicked();
    void printClicked();
    void channelChosen(int index);
    void spinStepped(int direction);

protected:
    void activate() override;
    void mailbox(const QString& code) override;
    void unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QByteArray>& events();
    void descriptionRead();
    void statusArrived();
    void listingPiece();
    void channelWritten();
    void failed();
    void startRetrieval();
    void showRows();
    void rowSelected(int row);
    void scrolled(int value);
    void showScrollBar(bool on);
    void setChannelControls(bool on);
    void selectChannel(int index);
    void setCaption(const QString& caption);

    SignalingEventListing listing_;
    int top_ = 0;
    int marked_ = -1;
    int unitEventCount_ = 0;
    int lastUnitEventCount_ = 0;
    bool fourBit_ = true;
    bool retrieving_ = false;
    bool awaitingToggle_ = false; // Capture or Stop sent: status data tell nothing until the unit answered
    bool scapFirst_ = false;     // a retrieval was cancelled: "scap" goes before the next "capt"
    bool selecting_ = false;     // the program moves a list or the bar: no command, no repaint
};

} // namespace kv
