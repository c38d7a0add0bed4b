/*
 * Builds placeholder windows and panels. WindowCaption maps an internal window name to its display
 * title and falls back to the name itself. StandInWindow uses that title both as its window title
 * and inside its message, in a small dialog with a single OK button. PanelStandIn keeps a panel's
 * fixed size and paints only a grey caption bar across its top. All sizes are given in twips and
 * converted with twipsToPixels.
 */
#include "shell/ui/StandIns.h"

#include "state/ProgramState.h"
#include "core/Twips.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kv {

QString WindowCaption(const QString& name)
{
    // A function-local static, built once on the first call; C++11 makes that initialisation
    // thread-safe.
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
    // A name not in the table is returned unchanged, so an unknown window still gets a readable
    // title.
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
    // Only accepted is connected. Closing from the title bar rejects the dialog, so exec then
    // returns Rejected.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // 5400 by 1600 twips is 3.75 by about 1.11 inches at 1440 twips per inch.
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
        // Each paint repaints the whole bar: a grey fill first, then the caption drawn bold, white
        // and centred.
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
    // The bar spans the full width and is 315 twips tall. Setting its geometry once is enough
    // because the panel's size never changes.
    bar->setGeometry(0, 0, width(), twipsToPixels(315));
}

} // namespace kv
