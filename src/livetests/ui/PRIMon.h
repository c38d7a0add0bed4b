#pragma once
// "Primary Rate ISDN D-Channel": the unit's PRI D-channel capture. Its capture
// layout reads and writes the capture settings, starts and stops the capture
// and shows the capture status of every status poll; its view layout lists
// the unit's line per captured frame and the unit's expanded text of the
// frame chosen. The window decodes nothing: all frame text comes from the unit.

#include "livetests/ListingStream.h"
#include "livetests/PriMonitorRules.h"
#include "livetests/ui/LiveWindow.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace kv {

class PRIMon : public LiveWindow {
    Q_OBJECT
public:
    PRIMon(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner, Hooks hooks);

    // Capture layout.
    QGroupBox* ssfDchan = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* cbxDchan = nullptr;
    QGroupBox* ssfFilter = nullptr;
    QLabel* lblLayer = nullptr;
    QRadioButton* optLayer[2] = {};
    QRadioButton* optFilter[4] = {};
    QLabel* lblAll = nullptr;
    QLabel* lblCRV = nullptr;
    QLabel* LblCalled = nullptr;
    QLabel* lblCalling = nullptr;
    QLineEdit* mskCRV = nullptr;
    QLineEdit* tbxCalledParty = nullptr;
    QLineEdit* txtCallingParty = nullptr;
    QCheckBox* chkCTFL = nullptr;
    QGroupBox* ssfCapture = nullptr;
    QLabel* lblFrmCnt = nullptr;
    QLabel* lblFrmCntVal = nullptr;
    QLabel* lblFrmErr = nullptr;
    QLabel* lblFrmErrVal = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblTimeVal = nullptr;
    QLabel* lblWritten = nullptr;
    QLabel* lblWrittenVal = nullptr;
    QLabel* lblLost = nullptr;
    QLabel* lblLostVal = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* butCapture = nullptr;
    QPushButton* butView = nullptr;
    QPushButton* butPrint = nullptr;
    QPushButton* butClose = nullptr;
    QPushButton* butTest = nullptr;
    // View layout.
    QGroupBox* ssfCondensed = nullptr;
    QListWidget* listCondensed = nullptr;
    QGroupBox* ssfExpanded = nullptr;
    QPlainTextEdit* txtExpanded = nullptr;
    QPushButton* butClose2 = nullptr;

    // The list row whose expanded text was last asked for (-1 after a listing ended).
    int lastListRow() const { return lastListRow_; }

    // Button handlers (also reached by clicks).
    void captureClicked();
    void viewClicked();
    void printClicked();
    void closeViewClicked();
    void testClicked();

protected:
    // Reads the settings ("prim").
    void activate() override;
    void mailbox(const QString& code) override;
    void unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settingsRead();
    void statusArrived();
    void listingPiece();
    void expandedPiece();
    void writeAcknowledged();
    void failed();

    void fillFromSettings();
    // Marks each setting the unit holds out of range (and only those).
    void showOutOfRange();
    bool outOfRange(const char* word) const;
    // What the CRV and number boxes show when nothing is typed.
    QString shownCrv() const;
    QString shownNumber(bool called) const;
    void setSettingsEnabled(bool enabled);
    void setLayer3Enabled(bool enabled);
    void enableLayer3Entry();
    void setFlashLabels();
    void captureLayout();
    void chooseRow(int row);

    // A settings write of list type 28; false (and the user told) when refused.
    bool write(const CommandLine& line);
    void timeSlotChosen(int index);
    void flashClicked(bool ticked);
    void layerClicked(int index);
    void filterClicked(int index);
    void crvEdited();
    void crvEnter();
    void numberEnter(bool called);
    void numberLeft(bool called);
    void numberEscape(bool called);

    QButtonGroup* layerGroup_ = nullptr;
    QButtonGroup* filterGroup_ = nullptr;
    CaptureButtonState button_;
    ListingStream listing_{ListingStream::Kind::Listing};
    ListingStream expanded_{ListingStream::Kind::ExpandedText};
    QByteArray expandedFirstLine_;
    int expandedLines_ = 0;
    int lastListRow_ = 0;
    bool listingTruncated_ = false;
    QByteArray pendingWrite_;   // the word of the settings write in progress
    bool filling_ = false;      // controls are being filled from the settings: no writes
    bool settingsRead_ = false;
    bool entering_ = false; // a number box's Enter is writing (its refusal may take the focus)
};

} // namespace kv
