#pragma once
// "Flash Drive Information": the volume label, capacity, used and free space
// of the unit's flash drive, with a chart of free against used space. While
// the unit still works out the free space, the window says so; the status
// poll closes and reopens it when the unit is done.

#include "core/Mailbox.h"
#include "remotefiles/RemoteFileReplies.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QChartView;
class QPieSeries;

namespace kv {

class LinkEngine;
class UiServices;
struct ProgramState;

class FlashDrive : public QDialog, public MailboxWindow {
    Q_OBJECT
public:
    FlashDrive(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner);
    ~FlashDrive() override;

    // Shows the window modally; the drive information is asked for once it is shown.
    void runModal();
    void onMailbox(const QString& code) override;
    void done(int result) override;

    QLabel* lblVolLabelResp = nullptr;
    QLabel* lblCapacityResp = nullptr;
    QLabel* lblCapM = nullptr;
    QLabel* lblCapMUnits = nullptr;
    QLabel* lblUsedResp = nullptr;
    QLabel* lblUsedM = nullptr;
    QLabel* lblUsedMUnits = nullptr;
    QLabel* lblFreeResp = nullptr;
    QLabel* lblFreeM = nullptr;
    QLabel* lblFreeMUnits = nullptr;
    QLabel* lblCalculating = nullptr;
    QPushButton* butClose = nullptr;
    QLabel* lblMailbox = nullptr;
    QChartView* MSChart1 = nullptr;
    QPieSeries* chartSeries = nullptr;

private:
    void activate();
    void readReply();
    void showSize(QLabel* bytes, QLabel* scaled, QLabel* unit, std::int64_t value, bool usedSpace);
    void unloadStep();

    LinkEngine& engine_;
    ProgramState& state_;
    UiServices& ui_;
    MailboxRegistry& mailboxes_;
    DriveInfo info_;
    bool closing_ = false;
    bool unloaded_ = false;
};

} // namespace kv
