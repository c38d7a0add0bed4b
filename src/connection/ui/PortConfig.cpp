/*
 * Runs the communication settings window by editing a PortConfigModel's pending copy of the port
 * settings and leaving the saving to the model's apply. The list picks the connection: values 1 to
 * 99 are serial lines with an editable device path. 100 is TCP/IP, where the user picks the relay
 * server or a direct address and port. Picking the server starts a probe, a TCP connection to the
 * relay address: ServerProbeAvailable on its first reply, or the timer, sets the connectivity
 * label. Applying may run its own asynchronous probe, during which setHeld disables the controls
 * and Enter only shows a message. applyEnded, reached directly or through the model's callback,
 * then closes the window or restores it.
 */
#include "connection/ui/PortConfig.h"
#include "core/WindowNames.h"

#include "connection/RelayTasks.h"
#include "state/ProgramState.h"
#include "core/UiServices.h"
#include "core/ui/ControlTable.h"
#include "core/ui/DialogSupport.h"
#include "link/LinkEngine.h"
#include "link/ui/QtLines.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace kv {

namespace {
const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);
const QString Unknown = "--";
const QString Available = "Server Available";
const QString NoConnectivity = "No Connectivity";
// The list's connection value for TCP/IP; values 1 to 99 are serial lines.
constexpr int TcpConnection = 100;
constexpr int ExamineBaud = 19200;

bool isEnter(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

// Opens the device at ExamineBaud and closes it at once, returning the open's error code
// unchanged.
int ExamineSerialDevice(const QString& device)
{
    QtSerialLine line;
    const int err = line.open(device, ExamineBaud);
    line.close();
    return err;
}

PortConfig::PortConfig(PortConfigServices services)
    : QDialog(services.mainWindow, fixedDialogFlags(true)), s_(std::move(services)),
      model_(s_.state.port, s_.examine)
{
    setObjectName(WindowName::PortConfig);
    setWindowTitle("Communication Settings");
    setFixedSizeTwips(this, 6480, 3420);
    // Disabled while being filled and enabled again at the end of loading.
    setEnabled(false);

    using enum ControlKind;
    using namespace RowFlag;
    const LabelLook look{dialogFont(8.25, false)};
    const LabelLook centred{look.font, Colours::Black, Qt::AlignCenter};
    placeControls(this, {
        {Label, Label1, "Label1", "Local Com Port:", {240, 180, 2400, 255}},
        {List, cboCommPort, "cboCommPort", "", {240, 450, 3720, 330}, {}, OwnFont},
        {Label, lblDevice, "lblDevice", "Device:", {240, 945, 720, 255}},
        {Entry, txtDevice, "txtDevice", "", {960, 915, 3000, 315}, {}, OwnFont},
        {Option, ssoUseServer0, "ssoUseServer(0)", " Connect Using Dravenholt Server", {240, 1395, 3720, 285}, {},
         OwnFont},
        {Option, ssoUseServer1, "ssoUseServer(1)", "Direct Connect:", {240, 1725, 1800, 285}, {}, OwnFont},
        {Group, frmRemote, "frmRemote", "  ", {480, 1980, 3480, 1200}, {}, OwnFont},
        {Label, lblAddress, "lblAddress", "Address:", {150, 330, 780, 255}, "frmRemote"},
        {Entry, mskRmtAddr, "mskRmtAddr", "", {960, 300, 2280, 315}, "frmRemote", OwnFont},
        {Label, lblPort, "lblPort", "Port:", {150, 750, 780, 255}, "frmRemote"},
        {Entry, mskRmtPort, "mskRmtPort", "", {960, 720, 900, 315}, "frmRemote", OwnFont},
        {Button, butOK, "butOK", "OK", {4680, 450, 1215, 375}, {}, OwnFont},
        {Button, butCancel, "butCancel", "Cancel", {4680, 915, 1215, 375}, {}, OwnFont},
        {Group, ssfTestConnection, "ssfTestConnection", "Dravenholt Server", {4200, 1980, 2040, 1200}, {}, OwnFont},
        {Label, lblConnectivity, "lblConnectivity", Unknown, {90, 540, 1860, 255}, "ssfTestConnection", 0,
         &centred},
    }, look);
    mskRmtAddr->setInputMask("000.000.000.000;_");
    mskRmtPort->setInputMask("00000; ");
    // The two ways are chosen by the window, not by Qt's own exclusion.
    ssoUseServer0->setAutoExclusive(false);
    ssoUseServer1->setAutoExclusive(false);

    // Repeating, but its handler stops it at the first timeout, which marks the server
    // unreachable.
    timer_.setSingleShot(false);
    connect(&timer_, &QTimer::timeout, this, [this] {
        timer_.stop();
        setConnectivity(NoConnectivity, Red);
    });
    connect(&socket_, &QTcpSocket::readyRead, this, &PortConfig::probeAnswered);
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this] { probeFailed(); });
    // filling_ keeps fillList's own index changes from reaching listSelected; fillList calls it
    // once at the end.
    connect(cboCommPort, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (!filling_)
            listSelected(row);
    });
    connect(ssoUseServer0, &QRadioButton::clicked, this, &PortConfig::serverClicked);
    connect(ssoUseServer1, &QRadioButton::clicked, this, &PortConfig::directClicked);
    connect(butOK, &QPushButton::clicked, this, &PortConfig::okClicked);
    connect(butCancel, &QPushButton::clicked, this, &PortConfig::cancelClicked);
    // Filtered for Enter and for focus leaving, which writes each box's value into the pending
    // settings.
    for (QLineEdit* e : {mskRmtAddr, mskRmtPort, txtDevice})
        e->installEventFilter(this);
    // Cancel is filtered too, so Enter during a held apply shows the message instead of pressing
    // it.
    butCancel->installEventFilter(this);

    // Load.
    PlaceDialog(this, s_.mainWindow);
    model_.load();
    // Only the exact string "YES" means the relay server; any other value selects direct.
    const bool server = model_.pending.UseServer == "YES";
    ssoUseServer0->setChecked(server);
    ssoUseServer1->setChecked(!server);
    fillList();
    showBoxes();
    setEnabled(true);
    // A link open failure left by start-up or an earlier open, shown once.
    if (model_.takeOpenError(s_.engine))
        cboCommPort->setCurrentIndex(0);
    s_.ui.SetPointer(Pointer::Default);
}

PortConfig::~PortConfig()
{
    timer_.stop();
    socket_.abort();
}

void PortConfig::fillList()
{
    filling_ = true;
    cboCommPort->clear();
    for (const PortListEntry& e : model_.entries())
        cboCommPort->addItem(e.text, e.connection);
    cboCommPort->setCurrentIndex(model_.selectedRow());
    filling_ = false;
    listSelected(cboCommPort->currentIndex());
}

void PortConfig::showBoxes()
{
    mskRmtPort->setText(QString::number(model_.pending.RemotePort));
    mskRmtAddr->setText(model_.pending.RemoteAddr);
}

void PortConfig::setConnectivity(const QString& text, const QColor& colour)
{
    lblConnectivity->setText(text);
    connectivityColour_ = colour;
    QPalette p = lblConnectivity->palette();
    p.setColor(QPalette::Active, QPalette::WindowText, colour);
    p.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    lblConnectivity->setPalette(p);
}

void PortConfig::setRemotePartEnabled(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(lblAddress), static_cast<QWidget*>(lblPort),
                       static_cast<QWidget*>(frmRemote), static_cast<QWidget*>(mskRmtAddr),
                       static_cast<QWidget*>(mskRmtPort)})
        w->setEnabled(on);
}

void PortConfig::listSelected(int row)
{
    model_.selectRow(row);
    const int c = model_.pending.ConnectionType;
    // The device box is usable only for serial connections, 1 to 99.
    const bool serial = c >= 1 && c <= 99;
    lblDevice->setEnabled(serial);
    txtDevice->setEnabled(serial);
    txtDevice->setText(serial ? model_.devicePath(c) : QString());
    setConnectivity(Unknown, Colours::Black);
    // Anything but TCP/IP disables the choice, the remote part and the probe, and stops any
    // running timer.
    if (c != TcpConnection) {
        for (QWidget* w : {static_cast<QWidget*>(ssoUseServer0), static_cast<QWidget*>(ssoUseServer1),
                           static_cast<QWidget*>(ssfTestConnection), static_cast<QWidget*>(lblConnectivity)})
            w->setEnabled(false);
        setRemotePartEnabled(false);
        timer_.stop();
        return;
    }
    ssoUseServer0->setEnabled(true);
    ssoUseServer1->setEnabled(true);
    const bool server = ssoUseServer0->isChecked();
    setRemotePartEnabled(!server);
    ssfTestConnection->setEnabled(server);
    lblConnectivity->setEnabled(server);
    if (server)
        startProbe();
    else
        timer_.stop();
}

void PortConfig::serverClicked()
{
    ssoUseServer0->setChecked(true);
    ssoUseServer1->setChecked(false);
    model_.pending.UseServer = "YES";
    setRemotePartEnabled(false);
    ssfTestConnection->setEnabled(true);
    // Enabled only if the window itself is, so not while it is still loading.
    lblConnectivity->setEnabled(isEnabled());
    setConnectivity(Unknown, Colours::Black);
    startProbe();
}

void PortConfig::directClicked()
{
    ssoUseServer1->setChecked(true);
    ssoUseServer0->setChecked(false);
    model_.pending.UseServer = "NO";
    setRemotePartEnabled(true);
    ssfTestConnection->setEnabled(false);
    lblConnectivity->setEnabled(false);
    setConnectivity(Unknown, Colours::Black);
    timer_.stop();
}

void PortConfig::startProbe()
{
    // The timer is started before connecting and any earlier socket is dropped, so a probe without
    // reply turns red after serverProbeTimeoutMs_.
    timer_.start(serverProbeTimeoutMs_);
    socket_.abort();
    QString host;
    int port = 0;
    if (!ParseRelayAddress(s_.state.shell.secrets.RelayServerAddress, &host, &port)) {
        // No relay server set up on this PC: nothing can answer.
        timer_.stop();
        setConnectivity(NoConnectivity, Red);
        return;
    }
    socket_.connectToHost(host, quint16(port));
}

void PortConfig::probeAnswered()
{
    // Only the data at hand at the first readyRead is judged; the socket is closed right after.
    const QByteArray first = socket_.readAll();
    const bool available = ServerProbeAvailable(first);
    setConnectivity(available ? Available : NoConnectivity, available ? Green : Red);
    timer_.stop();
    socket_.abort();
}

void PortConfig::probeFailed()
{
    setConnectivity(NoConnectivity, Red);
    timer_.stop();
    socket_.abort();
}

void PortConfig::addressLeft()
{
    // The saved address is given as the fallback; the box and the pending address both take the
    // result.
    const QString addr = AddressOnLeave(mskRmtAddr->text(), s_.state.port.RemoteAddr);
    mskRmtAddr->setText(addr);
    model_.pending.RemoteAddr = addr;
}

bool PortConfig::portLeft()
{
    // The box always shows the resulting port; a message means the entry was refused, and the
    // caller learns false.
    const PortOnLeave left = PortBoxOnLeave(mskRmtPort->text(), s_.state.port.RemotePort);
    mskRmtPort->setText(QString::number(left.port));
    model_.pending.RemotePort = left.port;
    if (left.message.isEmpty())
        return true;
    s_.ui.ShowPlatformMessage(MessageIcon::Exclamation, QString(), left.message);
    return false;
}

void PortConfig::deviceLeft()
{
    const int c = model_.pending.ConnectionType;
    // Only serial connections have a device path to store.
    if (c < 1 || c > 99)
        return;
    model_.setDevicePath(c, txtDevice->text());
    const int row = cboCommPort->currentIndex();
    filling_ = true;
    // Only the current row's text is rebuilt for its new path; filling_ stops that from
    // re-selecting the row.
    cboCommPort->setItemText(row, model_.entries().value(row).text);
    filling_ = false;
}

bool PortConfig::eventFilter(QObject* watched, QEvent* event)
{
    // Enter while the probe runs does what OK does then: it is refused with
    // the message, and never presses Cancel, which holds the focus.
    if (held_ && isEnter(event)) {
        probeRunningSaid();
        return true;
    }
    // Enter in the address box moves to OK without pressing it.
    if (watched == mskRmtAddr && isEnter(event)) {
        butOK->setFocus();
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        if (watched == mskRmtAddr)
            addressLeft();
        else if (watched == mskRmtPort)
            portLeft();
        else if (watched == txtDevice)
            deviceLeft();
    }
    return QDialog::eventFilter(watched, event);
}

void PortConfig::keyPressEvent(QKeyEvent* event)
{
    if (held_ && isEnter(event)) {
        probeRunningSaid();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PortConfig::probeRunningSaid()
{
    s_.ui.ShowPlatformMessage(MessageIcon::Exclamation, QString(), SerialProbeRunningText);
}

// While a probe runs the window says it is busy; OK, the list, the boxes and
// the connection choice wait for its end, Cancel stops it.
void PortConfig::setHeld(bool held)
{
    held_ = held;
    if (held) {
        // Enabled states are saved when holding starts and given back by position when it ends; a
        // missing entry gives true.
        enabledBefore_.clear();
        for (QWidget* w : heldControls())
            enabledBefore_.append(w->isEnabled());
    }
    const QList<QWidget*> controls = heldControls();
    for (qsizetype i = 0; i < controls.size(); ++i)
        controls[i]->setEnabled(held ? false : enabledBefore_.value(i, true));
    if (held) {
        setCursor(Qt::BusyCursor);
        // Cancel is left usable and takes the focus, since it is the way to stop the probe.
        butCancel->setFocus();
    } else {
        unsetCursor();
    }
}

QList<QWidget*> PortConfig::heldControls() const
{
    // The order must not change between calls, because enabledBefore_ is matched to it by index.
    return {butOK, cboCommPort, txtDevice, lblDevice, ssoUseServer0, ssoUseServer1, mskRmtAddr, mskRmtPort};
}

void PortConfig::okClicked()
{
    if (held_)
        return;
    // What the boxes hold counts even when the focus never left them.
    const int c = model_.pending.ConnectionType;
    if (c >= 1 && c <= 99)
        deviceLeft();
    // The address and port count only while the direct part is enabled; a refused port stops OK
    // here.
    if (mskRmtAddr->isEnabled()) {
        addressLeft();
        if (!portLeft())
            return;
    }
    PortApplyHooks hooks = s_.hooks;
    // The model calls holdControls when its probe starts, so the window holds only then.
    hooks.holdControls = [this] { setHeld(true); };
    // The callback checks the QPointer, so a probe ending after the window is gone does not reach
    // applyEnded.
    const QPointer<PortConfig> window(this);
    const PortConfigModel::Outcome outcome = model_.apply(s_.engine, hooks, [window](PortConfigModel::Outcome o) {
        if (window)
            window->applyEnded(o);
    });
    // Probing means the result comes later through the callback.
    if (outcome != PortConfigModel::Outcome::Probing)
        applyEnded(outcome);
}

void PortConfig::applyEnded(PortConfigModel::Outcome outcome)
{
    if (held_)
        setHeld(false);
    switch (outcome) {
    case PortConfigModel::Outcome::Failed: {
        // The dialog stays open on the saved settings, its controls usable again.
        const bool server = model_.pending.UseServer == "YES";
        ssoUseServer0->setChecked(server);
        ssoUseServer1->setChecked(!server);
        showBoxes();
        fillList();
        return;
    }
    case PortConfigModel::Outcome::Busy:
        probeRunningSaid();
        return;
    // These leave the window as it is.
    case PortConfigModel::Outcome::Probing:
    case PortConfigModel::Outcome::Stopped:
        return;
    case PortConfigModel::Outcome::Unchanged:
    case PortConfigModel::Outcome::Applied:
        break;
    }
    // Unchanged and Applied both close the window as accepted.
    done(QDialog::Accepted);
}

void PortConfig::done(int result)
{
    // Closed while a probe runs (Cancel, the close box, the program's clean-up):
    // the settings stay as they were.
    if (model_.applying()) {
        PortApplyHooks hooks = s_.hooks;
        // Whether the program is ending picks the stop reason given to the model.
        const bool ending = s_.ending && s_.ending();
        model_.stopApply(s_.engine, hooks,
                         ending ? PortConfigModel::StopReason::Ending : PortConfigModel::StopReason::Cancel);
        setHeld(false);
        // A close during the probe always counts as rejected, whatever result was asked for.
        result = QDialog::Rejected;
    }
    // The server probe is stopped on every close.
    timer_.stop();
    socket_.abort();
    QDialog::done(result);
}

} // namespace kv
