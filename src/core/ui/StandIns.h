#pragma once
// Stand-in windows for menu entries whose windows are not part of this version
// of the program yet, and a small communication settings dialog that serves
// until the full one exists.

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace kv {

struct PortSettings;

// The caption a window is known by, for its stand-in.
QString WindowCaption(const QString& windowName);

// A modal note: "<caption>" is not available in this version.
class StandInWindow : public QDialog {
    Q_OBJECT
public:
    explicit StandInWindow(const QString& windowName, QWidget* parent = nullptr);
    QString windowName() const { return name_; }
    QLabel* lblMessage = nullptr;

private:
    QString name_;
};

// A fixed panel of the main window drawn as its caption bar only.
class PanelStandIn : public QWidget {
    Q_OBJECT
public:
    PanelStandIn(const QString& name, const QString& caption, int widthTwips, int heightTwips,
                 QWidget* parent = nullptr);
};

// The communication settings: no connection, a serial port number with its
// device path, or TCP/IP (the unit's address and port, or the relay server).
class PortConfigStandIn : public QDialog {
    Q_OBJECT
public:
    explicit PortConfigStandIn(const PortSettings& current, QWidget* parent = nullptr);

    QRadioButton* optNone = nullptr;
    QRadioButton* optSerial = nullptr;
    QRadioButton* optTcp = nullptr;
    QSpinBox* spnPort = nullptr;
    QLineEdit* txtDevice = nullptr;
    QLineEdit* txtAddress = nullptr;
    QSpinBox* spnRemotePort = nullptr;
    QCheckBox* chkUseServer = nullptr;
    QLabel* lblError = nullptr;

    // The settings chosen; valid after accept().
    int connectionType() const { return connectionType_; }
    QString devicePath() const { return txtDevice->text().trimmed(); }
    QString remoteAddr() const { return remoteAddr_; }
    int remotePort() const { return spnRemotePort->value(); }
    QString useServer() const { return chkUseServer->isChecked() ? "YES" : "NO"; }

    // "10.0.0.1" -> "010.000.000.001"; "" when it is not an IPv4 address.
    static QString paddedAddress(const QString& typed);

    void accept() override;

private:
    void updateEnabled();
    const PortSettings& current_;
    int connectionType_ = 0;
    QString remoteAddr_;
};

} // namespace kv
