#pragma once
// "Primary Rate ISDN D-Channel": the unit's PRI D-channel capture. Its capture
// layout reads and writes the capture settings, starts and stops the capture
// and shows the capture status of every status poll; its view layout lists
// the unit's line per captured frame and the unit's expanded text of the
// frame chosen. The window decodes nothing: all frame text comes from the unit.

#include "livetests/ListingStream.h"
#include "livetests/PriMonitorRules.h"
#include "core/Mailbox.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace kv {

class LinkEngine;
class UiServices;
struct ProgramState;

class PRIMon : public QDialog, public MailboxWindow {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> beep;            // the platform beep
        std::function<void()> print;           // the print dialog, report type already chosen
        std::function<int(QDialog&)> runModal; // runs the window modally while it is registered
    };

    PRIMon(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner, Hooks hooks);
    ~PRIMon() override;

    // Shows the window modally; the settings are read once it is shown. The
    // closing steps have run when it returns.
    void runModal();
    void onMailbox(const QString& code) override;
    void done(int result) override;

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
    QLabel* lblMailbox = nullptr;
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
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void activate();
    void settingsRead();
    void statusArrived();
    void listingPiece();
    void expandedPiece();
    void writeAcknowledged();
    void failed();
    void closingSteps();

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
    void loading(bool on);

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

    LinkEngine& engine_;
    ProgramState& state_;
    UiServices& ui_;
    MailboxRegistry& mailboxes_;
    QWidget* owner_;
    Hooks hooks_;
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
    bool activated_ = false;
    bool closing_ = false;
    bool entering_ = false; // a number box's Enter is writing (its refusal may take the focus)
    bool unloaded_ = false;
};

} // namespace kv
