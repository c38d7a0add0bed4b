#include "core/ui/StandIns.h"

#include "core/ProgramState.h"
#include "core/Twips.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kv {

QString WindowCaption(const QString& name)
{
    static const QHash<QString, QString> captions = {
        {"PortConfig", "Communication Settings"},
        {"ModemCntl", "Modem Settings"},
        {"DialDataBase", "Site Database"},
        {"DialEntry", "Dial Entry"},
        {"DialProc", "Dialing"},
        {"History", "History"},
        {"Graph", "Graph"},
        {"PrintFrm", "Print"},
        {"PRIMon", "Primary Rate ISDN D-Channel - Capture"},
        {"BERTesting", "Bit Error Rate Testing"},
        {"FuncTraf", "24 Channel Signaling"},
        {"FuncTrafE1", "30 Channel Signaling"},
        {"CaptSig", "Capture Signaling"},
        {"SigCapt", "Single Channel Capture Signaling"},
        {"ChanScan", "Channel Scan"},
        {"FlashDrive", "Flash Drive Information"},
        {"RemoteDirForm", "Remote Data Files"},
        {"NewPassword", "Local Password Setup"},
        {"UnitPassword", "Local Password Login"},
        {"RemotePass", "Remote Access Password"},
        {"OpenFile", "View Captured ISDN Data"},
        {"DTMFDecode", "Tone Decoder and Analysis"},
        {"FilterCauseCode", "Filter on Cause Code"},
        {"FilterCnctTime", "Filter on Connect Time"},
        {"FilterCalledNumber", "Filter on Called Number"},
        {"FilterCallingNumber", "Filter on Calling Number"},
        {"FilterCRValue", "Filter on Call Reference Value"},
        {"OpenCaptSig", "View Captured Signaling Data"},
        {"OpenResults", "View Saved Results"},
        {"SetupSite", "Site Events"},
        {"SetupNetwork", "Network Events"},
        {"SetupMisc", "Miscellaneous Events"},
        {"SetupCall", "Call Operation"},
        {"SetupHrdw", "Miscellaneous Options"},
        {"SetupGPRS", "GPRS Settings"},
        {"SetupIP", "Ethernet Settings"},
        {"SetupWIFI", "Wireless Settings"},
        {"ModemInit", "Initialize Modem"},
        {"ModemHangup", "Hangup"},
        {"ServerDisconnect", "Disconnect"},
        {"HelpAbout", "About Kelvara II"},
        {"Support", "Kelvara II Support"},
    };
    return captions.value(name, name);
}

StandInWindow::StandInWindow(const QString& windowName, QWidget* parent) : QDialog(parent), name_(windowName)
{
    setObjectName(windowName);
    setWindowTitle(WindowCaption(windowName));
    auto* layout = new QVBoxLayout(this);
    lblMessage = new QLabel(QString("\"%1\" is not available in this version of Kelvara Desktop.")
                                .arg(WindowCaption(windowName)),
                            this);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setWordWrap(true);
    layout->addWidget(lblMessage);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(twipsToPixels(5400), twipsToPixels(1600));
}

namespace {
class CaptionBar : public QWidget {
public:
    CaptionBar(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, caption_);
    }

private:
    QString caption_;
};
} // namespace

PanelStandIn::PanelStandIn(const QString& name, const QString& caption, int widthTwips, int heightTwips,
                           QWidget* parent)
    : QWidget(parent)
{
    setObjectName(name);
    setFixedSize(twipsToPixels(widthTwips), twipsToPixels(heightTwips));
    auto* bar = new CaptionBar(caption, this);
    bar->setGeometry(0, 0, width(), twipsToPixels(315));
}

// ---------------------------------------------------------------- communication settings

PortConfigStandIn::PortConfigStandIn(const PortSettings& current, QWidget* parent)
    : QDialog(parent), current_(current)
{
    setObjectName("PortConfig");
    setWindowTitle("Communication Settings");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QButtonGroup(this);

    optNone = new QRadioButton("No connection", this);
    optNone->setObjectName("optNone");
    optSerial = new QRadioButton("Serial port", this);
    optSerial->setObjectName("optSerial");
    optTcp = new QRadioButton("TCP/IP", this);
    optTcp->setObjectName("optTcp");
    for (QRadioButton* b : {optNone, optSerial, optTcp})
        group->addButton(b);

    spnPort = new QSpinBox(this);
    spnPort->setObjectName("spnPort");
    spnPort->setRange(1, 99);
    spnPort->setPrefix("COM");
    txtDevice = new QLineEdit(this);
    txtDevice->setObjectName("txtDevice");
    txtDevice->setPlaceholderText("/dev/ttyS0");
    txtAddress = new QLineEdit(this);
    txtAddress->setObjectName("txtAddress");
    spnRemotePort = new QSpinBox(this);
    spnRemotePort->setObjectName("spnRemotePort");
    spnRemotePort->setRange(1, 65535);
    chkUseServer = new QCheckBox("Through the relay server", this);
    chkUseServer->setObjectName("chkUseServer");

    layout->addWidget(optNone);
    layout->addWidget(optSerial);
    auto* serialForm = new QFormLayout;
    serialForm->addRow("Port number:", spnPort);
    serialForm->addRow("Device:", txtDevice);
    layout->addLayout(serialForm);
    layout->addWidget(optTcp);
    auto* tcpForm = new QFormLayout;
    tcpForm->addRow("Address:", txtAddress);
    tcpForm->addRow("Port:", spnRemotePort);
    tcpForm->addRow(QString(), chkUseServer);
    layout->addLayout(tcpForm);
    lblError = new QLabel(this);
    lblError->setObjectName("lblError");
    lblError->setStyleSheet("color: rgb(192, 0, 0)");
    layout->addWidget(lblError);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PortConfigStandIn::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    const int type = current.ConnectionType;
    (type == 0 ? optNone : type == 100 ? optTcp : optSerial)->setChecked(true);
    spnPort->setValue(type >= 1 && type <= 99 ? type : (current.SerialDevices.isEmpty() ? 1 : current.SerialDevices.firstKey()));
    txtDevice->setText(current.devicePath(spnPort->value()));
    txtAddress->setText(current.RemoteAddr);
    spnRemotePort->setValue(current.RemotePort);
    chkUseServer->setChecked(current.UseServer == "YES");
    connect(spnPort, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int n) { txtDevice->setText(current_.devicePath(n)); });
    for (QRadioButton* b : {optNone, optSerial, optTcp})
        connect(b, &QRadioButton::toggled, this, [this] { updateEnabled(); });
    connect(chkUseServer, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    updateEnabled();
}

void PortConfigStandIn::updateEnabled()
{
    spnPort->setEnabled(optSerial->isChecked());
    txtDevice->setEnabled(optSerial->isChecked());
    txtAddress->setEnabled(optTcp->isChecked() && !chkUseServer->isChecked());
    spnRemotePort->setEnabled(optTcp->isChecked() && !chkUseServer->isChecked());
    chkUseServer->setEnabled(optTcp->isChecked());
}

QString PortConfigStandIn::paddedAddress(const QString& typed)
{
    const QStringList groups = typed.trimmed().split('.');
    if (groups.size() != 4)
        return {};
    QStringList out;
    for (const QString& g : groups) {
        bool ok = false;
        const int v = g.toInt(&ok, 10);
        if (!ok || g.isEmpty() || g.size() > 3 || v < 0 || v > 255)
            return {};
        out << QString("%1").arg(v, 3, 10, QChar('0'));
    }
    return out.join('.');
}

void PortConfigStandIn::accept()
{
    lblError->clear();
    if (optSerial->isChecked()) {
        if (devicePath().isEmpty()) {
            lblError->setText("Please enter the device of the serial port.");
            return;
        }
        connectionType_ = spnPort->value();
    } else if (optTcp->isChecked()) {
        remoteAddr_ = current_.RemoteAddr;
        if (!chkUseServer->isChecked()) {
            remoteAddr_ = paddedAddress(txtAddress->text());
            if (remoteAddr_.isEmpty()) {
                lblError->setText("Please enter an address such as 192.168.1.1.");
                return;
            }
        }
        connectionType_ = 100;
    } else {
        connectionType_ = 0;
    }
    QDialog::accept();
}

} // namespace kv
