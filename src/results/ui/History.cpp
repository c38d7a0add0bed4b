/*
 * Shows the unit's history periods in a list and the counts, alarm states and status of the
 * selected one. load() sets HistoryActive and asks for the period list. The PeriodList mailbox
 * code fills the list through list_ and selects a row, and a row change requests that period
 * (Task::Period). The Period code then fills the panel from engine_.ReceiveBuffer, and the
 * NewPeriod code puts a newly closed period at the top. State shared with the rest of the program
 * is HistoryActive, SelectedPeriodIndex (read by the period task) and SelectedPeriodKey, which
 * picks the first selection. The constructor sends no request; load must follow it.
 */
#include "results/ui/History.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/Twips.h"
#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/FixedPitchFont.h"
#include "core/ui/PanelSupport.h"
#include "link/LinkEngine.h"
#include "link/TaskRequests.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace kv {

namespace {

// Mailbox registry key; registered at the end of the constructor.
const QString Self = WindowName::History;

// Courier 9.75 bold, so the columns of the entries line up.
QFont listFont()
{
    // The first family in the list is tried before the second.
    return FixedPitchFont({"Courier", "Courier New"}, 9.75, true);
}

// The results panel, right of the list (twips).
constexpr int PanelLeft = 2640;
// The panel starts 120 twips right of the list (120 + 2400 + 120) and ends at 8280, 120 inside the
// 8400-twip window.
constexpr int PanelWidth = 5640;
constexpr int NetworkLeft = 5400;
constexpr int SiteLeft = 6840;
constexpr int ValueWidth = 1260;
constexpr int RowHeight = 240;
// Row r sits at 720 + 240·r, e.g. row 9 at 2880, above the status rows starting at 3240.
constexpr int FirstRowTop = 720;
constexpr int StatusTop = 3240;

} // namespace

History::History(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner)
    : QDialog(owner, fixedDialogFlags(true)), engine_(engine), state_(engine.state()), ui_(ui),
      mailboxes_(mailboxes), list_(engine.state().shell.HistoryMode)
{
    setObjectName(Self);
    setModal(true);
    setFixedSizeTwips(this, 8400, 4905);
    setWindowTitle(state_.shell.HistoryMode == 1 ? "7 Day History" : "24 Hour History");
    setFont(panelFont(8.25));

    Label14 = makePanelLabel(this, "Label14", "Available Periods", 120, 120, 2400);
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setFont(listFont());
    List1->setUniformItemSizes(true);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    setGeometryTwips(List1, 120, 375, 2400, 3000);
    // Every row change reads a period; rebuilds of the list use signal blockers so they do not
    // trigger reads.
    connect(List1, &QListWidget::currentRowChanged, this, [this](int row) { onSelection(row); });

    imgIcon = new QLabel(this);
    imgIcon->setObjectName("imgIcon");
    imgIcon->setPixmap(productIcon(twipsToPixels(615), twipsToPixels(645)));
    setGeometryTwips(imgIcon, 1012, 3495, 615, 645);

    sscClose = new QPushButton("Close", this);
    sscClose->setObjectName("sscClose");
    setGeometryTwips(sscClose, 480, 4320, 1680, 420);
    connect(sscClose, &QPushButton::clicked, this, [this] { done(0); });

    Picture2 = new QWidget(this);
    Picture2->setObjectName("Picture2");
    Picture2->setAutoFillBackground(true);
    setGeometryTwips(Picture2, PanelLeft, 120, PanelWidth, 315);
    // Painted with the initial bar_; setBar repaints only when the colour changes.
    paintBackground(Picture2, bar_);
    lblCaption = new QLabel(Picture2);
    lblCaption->setObjectName("lblCaption");
    // Plain text, so the caption from the reply is never read as markup.
    lblCaption->setTextFormat(Qt::PlainText);
    lblCaption->setFont(panelFont(9.75));
    lblCaption->setAlignment(Qt::AlignCenter);
    {
        QPalette p = lblCaption->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        lblCaption->setPalette(p);
    }
    lblCaption->setGeometry(Picture2->rect());

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    Label11 = makePanelLabel(this, "Label11", "Network", NetworkLeft, 480, ValueWidth, right);
    Label12 = makePanelLabel(this, "Label12", "Site", SiteLeft, 480, ValueWidth, right);
    for (int row = 0; row < ResultQuantityCount; ++row) {
        const int top = FirstRowTop + RowHeight * row;
        RowLabels[row] = makePanelLabel(this, QString("Label%1").arg(row + 1),
                                        ResultQuantityText(row, state_.poll.CrcFraming), PanelLeft, top,
                                        NetworkLeft - PanelLeft);
        // Rows from CounterRowCount on get a site label only; showPeriod likewise fills one more
        // site row than network rows.
        if (row < CounterRowCount)
            NRslt[row] = makePanelLabel(this, QString("NRslt(%1)").arg(row), "--", NetworkLeft, top, ValueWidth,
                                        right);
        SRslt[row] = makePanelLabel(this, QString("SRslt(%1)").arg(row), "--", SiteLeft, top, ValueWidth, right);
    }
    Label13 = makePanelLabel(this, "Label13", "Status:", PanelLeft, StatusTop, 1200);
    // Five alarm rows, each label widened 240 twips to the left of its value column.
    for (int row = 0; row < 5; ++row) {
        const int top = StatusTop + RowHeight * row;
        Nstat[row] = makePanelLabel(this, QString("Nstat(%1)").arg(row), QString(), NetworkLeft - 240, top,
                                    ValueWidth + 240, right);
        Sstat[row] = makePanelLabel(this, QString("Sstat(%1)").arg(row), QString(), SiteLeft - 240, top,
                                    ValueWidth + 240, right);
    }
    // Below the five status rows: 3240 + 5·240 + 60 = 4500.
    lblStatus = makePanelLabel(this, "lblStatus", QString(), PanelLeft, StatusTop + RowHeight * 5 + 60, PanelWidth);

    lblMailbox = new QLabel(this);
    lblMailbox->setObjectName("lblMailbox");
    lblMailbox->hide();

    if (owner)
        PlaceDialog(this, owner);
    mailboxes_.setLoaded(Self, this);
}

History::~History()
{
    unload();
    // Unregisters only if the registry still holds this window.
    if (mailboxes_.window(Self) == this)
        mailboxes_.setLoaded(Self, nullptr);
}

void History::loadingNotice(bool on)
{
    if (LinkDisplay* d = engine_.display())
        d->setLinkCaption(on ? QStringLiteral("Loading...") : QString());
    ui_.SetPointer(on ? Pointer::Hourglass : Pointer::Default);
}

// Queues the task; a refusal takes the notice back and says why.
bool History::request(int code)
{
    const RequestResult r = RequestTask(engine_, code);
    // The request result converts to true when the task was queued.
    if (r)
        return true;
    loadingNotice(false);
    ui_.PostPlatformMessage(MessageIcon::Exclamation, QString(), r.message.isEmpty() ? HistoryText::Busy : r.message);
    return false;
}

bool History::load()
{
    loadingNotice(true);
    // HistoryActive is raised before the request; on refusal it drops again and unloaded_ is set,
    // so later mailbox codes are ignored and unload does nothing.
    state_.commands.history.HistoryActive = true;
    engine_.ReplyBuffer.clear();
    if (request(Task::PeriodList))
        return true;
    state_.commands.history.HistoryActive = false;
    unloaded_ = true;
    return false;
}

void History::unload()
{
    // Runs once, from done or the destructor.
    if (unloaded_)
        return;
    unloaded_ = true;
    state_.commands.history.HistoryActive = false;
    loadingNotice(false);
}

void History::done(int result)
{
    // Set first so codes arriving during the close are dropped.
    closing_ = true;
    unload();
    QDialog::done(result);
}

void History::onMailbox(const QString& code)
{
    const std::optional<HistoryCode> c = mailboxCode<HistoryCode>(code);
    // Unrecognised codes pass this check but match no branch below, so they only set and clear
    // lblMailbox.
    if (code.isEmpty() || closing_ || unloaded_)
        return;
    lblMailbox->setText(code);
    if (c == HistoryCode::PeriodList)
        showPeriodList();
    else if (c == HistoryCode::Period)
        showPeriod();
    else if (c == HistoryCode::NewPeriod)
        showNewPeriod();
    lblMailbox->clear();
}

void History::showPeriodList()
{
    const PeriodListReply reply = ReadPeriodListReply(engine_.ReplyBuffer);
    engine_.ReplyBuffer.clear();
    // fill returns the row to preselect, matching the key last chosen (for instance by the graph),
    // or a negative value when there is nothing to show.
    const int preselect = list_.fill(reply.keys, state_.shell.SelectedPeriodKey.toLatin1());
    {
        // Blocks signals so clearing and refilling the widget does not fire a read per row.
        const QSignalBlocker quiet(List1);
        List1->clear();
        for (const QByteArray& key : list_.keys())
            List1->addItem(HistoryEntryText(key));
    }
    loadingNotice(false);
    // No periods: the message is shown and the window closes before any period is read.
    if (preselect < 0) {
        state_.commands.history.HistoryActive = false;
        ui_.PostMessageBox(3780, 1800, 1, "OK", HistoryText::NoPeriods);
        done(0);
        return;
    }
    // The selection reads that period (task 14); the refresh (task 15) follows it.
    List1->setCurrentRow(preselect);
    // Skipped if that read already closed the window; the refresh's own result is not checked.
    if (!closing_)
        RequestTask(engine_, Task::HistoryRefresh);
}

void History::onSelection(int row)
{
    if (row < 0 || closing_)
        return;
    list_.select(row);
    // A new selection starts the mismatch check afresh.
    rereadPending_ = false;
    rereadTried_ = false;
    readSelected();
}

void History::readSelected()
{
    // The list stays disabled until showPeriod answers or the request is refused.
    List1->setEnabled(false);
    clearPanel();
    loadingNotice(true);
    // The period task reads the chosen index from shared state.
    state_.commands.history.SelectedPeriodIndex = list_.selected();
    if (!request(Task::Period))
        List1->setEnabled(true);
}

void History::setIfDiffers(QLabel* label, const QString& text)
{
    // Skips setText when nothing changed.
    if (label->text() != text)
        label->setText(text);
}

void History::setBar(std::uint32_t colour)
{
    if (bar_ == colour)
        return;
    bar_ = colour;
    paintBackground(Picture2, colour);
}

void History::clearPanel()
{
    setIfDiffers(lblCaption, QString());
    for (QLabel* l : NRslt)
        setIfDiffers(l, "--");
    for (QLabel* l : SRslt)
        setIfDiffers(l, "--");
    for (int r = 0; r < 5; ++r) {
        setIfDiffers(Nstat[r], QString());
        setIfDiffers(Sstat[r], QString());
    }
    setIfDiffers(lblStatus, QString());
    setBar(HistoryBarGrey);
}

void History::showPeriod()
{
    // Reads engine_.ReceiveBuffer, unlike the list and new-period replies, with the CRC flag and
    // whether FramingMode is 1.
    const PeriodPanel p = ReadPeriodReply(engine_.ReceiveBuffer, state_.poll.CrcFraming,
                                          state_.logon.FramingMode == 1);
    // When the reply is not shown the panel stays as clearPanel left it; only the list and the
    // notice come back.
    if (p.shown) {
        if (p.row4Label)
            setIfDiffers(RowLabels[4], *p.row4Label);
        if (p.caption)
            setIfDiffers(lblCaption, *p.caption);
        for (int r = 0; r < CounterRowCount; ++r)
            setIfDiffers(NRslt[r], p.network[r]);
        for (int r = 0; r <= CounterRowCount; ++r)
            setIfDiffers(SRslt[r], p.site[r]);
        for (int r = 0; r < 5; ++r) {
            setIfDiffers(Nstat[r], p.alarms[r].network);
            setIfDiffers(Sstat[r], p.alarms[r].site);
        }
        setIfDiffers(lblStatus, p.status);
        setBar(p.bar);
        // A period closed at the unit since the list was read moves its
        // numbering on by one: the reply is shown under its own caption, and
        // the selected period is read again once the refresh has caught up.
        const int selected = list_.selected();
        // Only one reread per selection: rereadTried_ stops a second mismatch from requesting
        // again.
        if (!p.key.isEmpty() && selected >= 0 && selected < list_.keys().size()
            && !SamePeriod(p.key, list_.keys()[selected]) && !rereadTried_)
            rereadPending_ = true;
    }
    loadingNotice(false);
    List1->setEnabled(true);
    List1->setFocus();
}

void History::showNewPeriod()
{
    // The new-period reply is parsed here without clearing engine_.ReplyBuffer.
    const std::optional<QByteArray> key = ReadNewPeriodReply(engine_.ReplyBuffer);
    if (key) {
        List1->setEnabled(false);
        const HistoryList::NewPeriod added = list_.addNewPeriod(*key);
        if (added != HistoryList::NewPeriod::Ignored) {
            {
                const QSignalBlocker quiet(List1);
                List1->insertItem(0, HistoryEntryText(*key));
                // New entries go in at the top, so trimming to limit() drops the oldest entries
                // from the bottom.
                while (List1->count() > list_.limit())
                    delete List1->takeItem(List1->count() - 1);
                // Restored inside the blocker, so the row change alone starts no read.
                List1->setCurrentRow(list_.selected());
            }
            state_.commands.history.SelectedPeriodIndex = list_.selected();
            // Only when the selection itself moved is the panel read again, with fresh reread
            // flags.
            if (added == HistoryList::NewPeriod::SelectionMoved) {
                rereadPending_ = false;
                rereadTried_ = false;
                readSelected();
            }
        }
        List1->setEnabled(true);
    }
    // A pending reread from showPeriod runs here, after the refresh, even when this reply carried
    // no new key.
    if (rereadPending_ && !closing_) {
        rereadPending_ = false;
        rereadTried_ = true;
        readSelected();
    }
}

} // namespace kv
