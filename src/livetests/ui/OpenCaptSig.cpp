/*
 * Views a captured-signaling file ten records at a time for one chosen channel. opened() loads the
 * file once, sets the two-bit or four-bit headings, adds channels 25 to 30 for E1 files and sizes
 * the scroll bar. top_ is the first record shown and marked_ the marked record, both as absolute
 * indices. Scrolling, the arrow keys at the list's edges and the channel list all redraw through
 * showRows. Selecting a row shows its date and, once a record is marked, the time since the marked
 * record. The file is closed when the dialog ends.
 */
#include "livetests/ui/OpenCaptSig.h"
#include "core/WindowNames.h"

#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "livetests/SingleChannelRules.h"
#include "livetests/ui/LiveWindow.h"
#include "livetests/ui/SpinButton.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

namespace kv {

namespace {

// Number of records shown at once; the arrow keys and the scroll bar move this window of rows over
// the file.
constexpr int Rows = 10;
const QColor Blue(0, 0, 255);

} // namespace

OpenCaptSig::OpenCaptSig(const QString& path, UiServices& ui, QWidget* owner)
    : QDialog(owner, fixedDialogFlags(true)), path_(path), ui_(ui), owner_(owner)
{
    setObjectName(WindowName::OpenCaptSig);
    setWindowTitle("View Captured Signaling Data");
    setModal(true);
    setFont(dialogFont(8.25, true));
    const QFont font = QDialog::font();
    auto label = [&](const QString& name, const QString& text, double l, double t, double w,
                     const QColor& colour = Colours::Black) {
        QLabel* lb = makeLabel(this, name, text, font, colour, false);
        setGeometryTwips(lb, l, t, w, 255);
        return lb;
    };
    label("Label1", "Site:", 120, 120, 600);
    lblSiteName = label("lblSiteName", QString(), 720, 120, 4080, Colours::DarkBlue);
    lblDS1 = label("lblDS1", "Channel Number:", 120, 480, 1560);
    cbxChNum = new QComboBox(this);
    cbxChNum->setObjectName("cbxChNum");
    setGeometryTwips(cbxChNum, 1740, 420, 780, 330);
    for (int i = 1; i <= 24; ++i)
        cbxChNum->addItem(QString::number(i).rightJustified(2, u'0'));
    // Disabled until a file is open, so index changes made while filling the list draw nothing.
    cbxChNum->setEnabled(false);
    spinChNum = new SpinButton(this);
    spinChNum->setObjectName("spinChNum");
    setGeometryTwips(spinChNum, 2580, 420, 300, 330);
    connect(cbxChNum, &QComboBox::currentIndexChanged, this, [this] {
        if (cbxChNum->isEnabled())
            showRows();
    });
    // Steps the channel in the spin direction; steps are ignored at either end of the list or
    // before a file is open.
    connect(spinChNum, &SpinButton::stepped, this, [this](int d) {
        const int next = cbxChNum->currentIndex() + d;
        if (cbxChNum->isEnabled() && next >= 0 && next < cbxChNum->count())
            cbxChNum->setCurrentIndex(next);
    });
    lblDate = label("lblDate", "00/00/00 PM", 120, 900, 1800);
    label("Label2", "Network", 1980, 900, 1000);
    label("Label3", "Site", 3300, 900, 800);
    const QFont fixed = LiveWindow::fixedFont(9, true);
    lblNtwkABCD = makeLabel(this, "lblNtwkABCD", "ABCD", fixed, Colours::Black, false);
    setGeometryTwips(lblNtwkABCD, 2040, 1170, 700, 255);
    lblSiteABCD = makeLabel(this, "lblSiteABCD", "ABCD", fixed, Colours::Black, false);
    setGeometryTwips(lblSiteABCD, 3300, 1170, 700, 255);
    lstRslt = new QListWidget(this);
    lstRslt->setObjectName("lstRslt");
    lstRslt->setFont(fixed);
    lstRslt->setUniformItemSizes(true);
    lstRslt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstRslt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstRslt->installEventFilter(this);
    setGeometryTwips(lstRslt, 120, 1440, 4260, 2880);
    connect(lstRslt, &QListWidget::currentRowChanged, this, [this](int row) { rowSelected(row); });
    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName("VScroll1");
    setGeometryTwips(VScroll1, 4380, 1440, 300, 2880);
    connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) { scrolled(v); });
    lblStatus = label("lblStatus", QString(), 120, 4440, 4560, Blue);
    lblStatus->setAlignment(Qt::AlignCenter);
    butMark = makeButton(this, "butMark", "Mark");
    setGeometryTwips(butMark, 900, 4860, 1215, 390);
    butClose = makeButton(this, "butClose", "Close");
    setGeometryTwips(butClose, 2880, 4860, 1215, 390);
    connect(butMark, &QPushButton::clicked, this, [this] { markClicked(); });
    connect(butClose, &QPushButton::clicked, this, [this] { done(0); });
    setFixedSizeTwips(this, 5025, 5520);
    if (owner_)
        PlaceDialog(this, owner_);
}

void OpenCaptSig::done(int result)
{
    file_.close();
    QDialog::done(result);
}

void OpenCaptSig::opened()
{
    if (opened_)
        return;
    opened_ = true;
    // On failure the viewer stays empty and the channel list stays disabled.
    if (!file_.open(path_)) {
        ui_.ShowPlatformMessage(MessageIcon::Exclamation, QString(), SignalingCaptureFile::notASignalingFileText(path_));
        VScroll1->hide();
        return;
    }
    lblSiteName->setText(file_.siteName());
    if (!file_.fourBit()) {
        lblNtwkABCD->setText(" AB ");
        lblSiteABCD->setText(" AB ");
    }
    if (file_.kind() == SignalingCaptureFile::Kind::E1)
        for (int i = 25; i <= 30; ++i)
            cbxChNum->addItem(QString::number(i));
    // Set while the list is still disabled, so the change draws nothing; showRows below draws
    // once.
    cbxChNum->setCurrentIndex(0);
    cbxChNum->setEnabled(true);
    marked_ = -1;
    top_ = 0;
    const qint64 last = file_.recordCount() - 1;
    // ViewerScrollFor decides from the last record index whether a scroll bar is needed, and gives
    // its maximum and step.
    scroll_ = ViewerScrollFor(last);
    if (scroll_.shown) {
        // Guards scrolled(), so setting the range and value does not reset top_.
        suppressScroll_ = true;
        VScroll1->setRange(0, scroll_.maximum);
        VScroll1->setValue(0);
        suppressScroll_ = false;
    } else {
        VScroll1->hide();
        // Without a scroll bar the dialog narrows by 5025 - 4800 = 225 twips and is placed again,
        // and Close moves left to fit.
        setFixedSizeTwips(this, 4800, 5520);
        if (owner_)
            PlaceDialog(this, owner_);
        setGeometryTwips(butClose, 2660, 4860, 1215, 390);
    }
    showRows();
    if (lstRslt->count() > 0)
        lstRslt->setCurrentRow(0);
}

void OpenCaptSig::showRows()
{
    // Remembered so that the selected row survives the redraw when that row still exists.
    const int row = lstRslt->currentRow();
    QStringList rows;
    std::int32_t before = 0;
    for (qint64 k = top_; k < top_ + Rows; ++k) {
        const std::optional<SignalingCaptureFile::Record> r = file_.record(k);
        // Stops at the end of the file, or at a zero time after a nonzero one. A first record with
        // time 0 is still shown, because before starts at 0.
        if (!r || (r->time == 0 && before != 0))
            break;
        before = r->time;
        // The channel number is the list index plus one, and the marked record is flagged in its
        // row.
        rows << CapturedSignalingRow(file_, *r, cbxChNum->currentIndex() + 1, k == marked_);
    }
    // Blocks currentRowChanged, so clearing and refilling the list does not call rowSelected;
    // callers that need it call it themselves.
    const QSignalBlocker block(lstRslt);
    lstRslt->clear();
    lstRslt->addItems(rows);
    if (row >= 0 && row < lstRslt->count())
        lstRslt->setCurrentRow(row);
}

void OpenCaptSig::rowSelected(int row)
{
    if (row < 0)
        return;
    const std::optional<SignalingCaptureFile::Record> r = file_.record(top_ + row);
    if (!r)
        return;
    lblDate->setText(CapturedSignalingDate(file_.fileTime(), r->time));
    butMark->setEnabled(true);
    if (marked_ >= 0) {
        if (const std::optional<SignalingCaptureFile::Record> m = file_.record(marked_)) {
            lblStatus->setText("Delta Time: " + FormatDeltaTime(m->time, r->time));
            // Mark is disabled when this row has the marked record's time, as the marked row
            // itself does.
            butMark->setEnabled(m->time != r->time);
        }
    }
    syncScroll();
}

void OpenCaptSig::syncScroll()
{
    if (!scroll_.shown)
        return;
    // Maps the top record back to a scroll position: top_ 25 with step 10 gives llround(2.5) = 3,
    // then clamped to 0 and the maximum.
    const qint64 position = std::llround(double(top_) / double(scroll_.step));
    suppressScroll_ = true;
    VScroll1->setValue(int(std::clamp<qint64>(position, 0, scroll_.maximum)));
    suppressScroll_ = false;
}

void OpenCaptSig::markClicked()
{
    const int row = lstRslt->currentRow();
    if (row < 0)
        return;
    // Stored as an absolute record index, so the mark stays on its record while the view scrolls.
    marked_ = top_ + row;
    showRows();
    lstRslt->setCurrentRow(row);
    // Called by hand because showRows blocked the signal. It shows the delta of the record to
    // itself and disables Mark.
    rowSelected(row);
}

void OpenCaptSig::scrolled(int value)
{
    if (suppressScroll_)
        return;
    // A user scroll moves the view, clears the delta and disables Mark until a row is chosen
    // again.
    top_ = ViewerTopIndex(scroll_, value, file_.recordCount() - 1);
    showRows();
    butMark->setEnabled(false);
    lblStatus->clear();
}

bool OpenCaptSig::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != lstRslt || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int row = lstRslt->currentRow();
    const qint64 last = file_.recordCount() - 1;
    int move = 0;
    // Up on the first row scrolls one record back while top_ > 0. Down on the tenth row scrolls
    // one record forward while one lies below. With 25 records (last 24), top_ 14 moves to 15, but
    // top_ 15 stops because 15 + 9 is not below 24.
    if (key == Qt::Key_Up && row == 0 && top_ > 0)
        move = -1;
    else if (key == Qt::Key_Down && row == Rows - 1 && top_ + Rows - 1 < last)
        move = 1;
    // Returning false lets the list handle every other key itself.
    if (move == 0)
        return false;
    top_ += move;
    showRows();
    // The cursor stays on the same screen row, which now shows the next or previous record.
    lstRslt->setCurrentRow(row);
    rowSelected(row);
    return true;
}

} // namespace kv
