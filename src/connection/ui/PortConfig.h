#pragma once
// The communication settings dialog PortConfig ("Communication Settings"):
// no connection, a serial port (each one's device path shown and editable),
// or TCP/IP, straight to a unit's address and port or through the relay
// server, whose answer the dialog probes with a socket of its own.

#include "connection/PortConfigModel.h"

#include <QColor>
#include <QDialog>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv {

struct ProgramState;
class LinkEngine;
class UiServices;

struct PortConfigServices {
    ProgramState& state;
    LinkEngine& engine;
    UiServices& ui;
    QWidget* mainWindow = nullptr;
    // Opens a serial device and closes it again (see PortConfigModel).
    PortConfigModel::Examiner examine{};
    // unloadRemoteLogin and recaptionEntries; the dialog adds holdControls.
    PortApplyHooks hooks{};
    // The program is ending: a probe the window stops brings no old link back.
    std::function<bool()> ending{};
};

// Opens a serial device at 19200 bit/s on a port of its own and closes it:
// 0, or the open error number.
int ExamineSerialDevice(const QString& device);

class PortConfig : public QDialog {
    Q_OBJECT
public:
    explicit PortConfig(PortConfigServices services);
    ~PortConfig() override;

    PortConfigModel& model() { return model_; }

    QLabel* Label1 = nullptr;
    QComboBox* cboCommPort = nullptr;
    QLabel* lblDevice = nullptr;
    QLineEdit* txtDevice = nullptr;
    QRadioButton* ssoUseServer0 = nullptr; // " Connect Using Dravenholt Server"
    QRadioButton* ssoUseServer1 = nullptr; // "Direct Connect:"
    QGroupBox* frmRemote = nullptr;
    QLabel* lblAddress = nullptr;
    QLineEdit* mskRmtAddr = nullptr;
    QLabel* lblPort = nullptr;
    QLineEdit* mskRmtPort = nullptr;
    QGroupBox* ssfTestConnection = nullptr;
    QLabel* lblConnectivity = nullptr;
    QPushButton* butOK = nullptr;
    QPushButton* butCancel = nullptr;

    // The probe's time-out and socket.
    QTimer& probeTimer() { return timer_; }
    // How long the server probe waits for the greeting before it says "No
    // Connectivity" (a greeting that comes later still counts): 3 s, or what
    // a test sets before the probe starts.
    static constexpr int ServerProbeTimeoutMs = 3000;
    void setServerProbeTimeout(int ms) { serverProbeTimeoutMs_ = ms; }
    // OK's serial probe (or the old link's, after a failure) runs.
    bool busy() const { return held_; }
    QTcpSocket& probeSocket() { return socket_; }
    QColor connectivityColour() const { return connectivityColour_; }

    void listSelected(int row);
    void serverClicked();
    void directClicked();
    // Leaving the boxes.
    void addressLeft();
    // False when the typed port was refused (the saved one is back).
    bool portLeft();
    void deviceLeft();
    void okClicked();
    void cancelClicked() { done(QDialog::Rejected); }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillList();
    void showBoxes();
    void setConnectivity(const QString& text, const QColor& colour);
    void setRemotePartEnabled(bool on);
    void startProbe();
    void probeAnswered();
    void probeFailed();
    void setHeld(bool held);
    QList<QWidget*> heldControls() const;
    void applyEnded(PortConfigModel::Outcome outcome);
    // Said for OK or Enter while a serial probe owns the line.
    void probeRunningSaid();

    PortConfigServices s_;
    PortConfigModel model_;
    QTimer timer_;
    QTcpSocket socket_;
    QColor connectivityColour_;
    bool filling_ = false;
    int serverProbeTimeoutMs_ = ServerProbeTimeoutMs;
    bool held_ = false;
    QList<bool> enabledBefore_;
};

} // namespace kv
