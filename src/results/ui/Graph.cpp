/*
 * Lets the user pick one result quantity, asks the unit for that quantity's history through the
 * link engine, and draws the reply as paired network and site bars. The flow is Plot click, then
 * setUpChart, then RequestTask(GraphData). The PlotData mailbox code then leads to showPlotData,
 * which parses engine_.ReplyBuffer into plotLines_. The shared flag
 * state_.commands.history.GraphBusy is raised for the time between request and reply, and while it
 * is set the read-out, double-click and other mailbox codes are ignored. The read-out stores the
 * period under the pointer in state_.shell.SelectedPeriodKey, and a later double-click needs that
 * key to close the window with historyRequested_ set.
 */
#include "results/ui/Graph.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/Twips.h"
#include "core/UiServices.h"
#include "core/ui/ControlTable.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/PanelSupport.h"
#include "link/LinkEngine.h"
#include "link/TaskRequests.h"
#include "results/ui/History.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QValueAxis>

namespace kv {

namespace {

// Key under which the window registers itself in the mailbox registry when constructed and
// unregisters when destroyed.
const QString Self = WindowName::Graph;
const QColor Blue(0, 0, 255);
const QColor Red(255, 0, 0);
const QColor ReadoutGrey(192, 192, 192);

// The option buttons name the quantities without the colon of the panels.
QString optionCaption(int quantity, bool crcFraming)
{
    // Quantity 4 gets a fixed caption when CRC framing is on; any other case takes
    // ResultQuantityText and drops its last character with chop(1).
    if (quantity == 4 && crcFraming)
        return QStringLiteral("CRC Errors (Path):");
    QString text = ResultQuantityText(quantity, false);
    text.chop(1);
    return text;
}

// Bars drawn and framed in one colour.
QBarSet* colouredBars(const QString& name, const QColor& colour)
{
    auto* bars = new QBarSet(name);
    bars->setColor(colour);
    bars->setBorderColor(colour);
    return bars;
}

// Tick marks every hour (every 4 points), every day on the 7-day graph.
QValueAxis* tickAxis(int points)
{
    auto* axis = new QValueAxis;
    // With the range -0.5 to points-0.5, bar i is centred on integer i, and ticks anchored at -0.5
    // fall between bars: 96 points at interval 4 give 24 ticks, 168 points at interval 24 give 7.
    axis->setRange(-0.5, points - 0.5);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(-0.5);
    // Only a count of exactly 96 gets the 4-point interval; every other count uses 24.
    axis->setTickInterval(points == 96 ? 4 : 24);
    axis->setLabelsVisible(false);
    return axis;
}

// The labels under the tick marks, fewer, name the periods' start; the axis
// title a quarter larger than the window's font.
QCategoryAxis* periodAxis(int points, const QFont& windowFont)
{
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    axis->setGridLineVisible(false);
    // Same range as the tick axis, so category spans line up with the bars. The title font scales
    // the window's size, e.g. 8.25 becomes 10.3125.
    axis->setRange(-0.5, points - 0.5);
    QFont titleFont = windowFont;
    titleFont.setPointSizeF(windowFont.pointSizeF() * 1.25);
    axis->setTitleFont(titleFont);
    return axis;
}

} // namespace

// ---------------------------------------------------------------- chart

int GraphChartView::twipsAt(const QPointF& pos) const
{
    // The view position goes through the scene into chart coordinates, so the x handed to
    // GraphTwipsAt is measured against the plot rectangle, not the widget.
    const QPointF at = chart()->mapFromScene(mapToScene(pos.toPoint()));
    const QRectF plot = chart()->plotArea();
    return GraphTwipsAt(at.x(), plot.left(), plot.width());
}

void GraphChartView::mouseMoveEvent(QMouseEvent* event)
{
    // Fires on every move, not only while dragging, because the constructor turns on mouse
    // tracking for the view and its viewport.
    emit pointerMoved(twipsAt(event->position()));
    QChartView::mouseMoveEvent(event);
}

void GraphChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler is not called; the event is consumed here and only the signal reaches the
    // window.
    emit doubleClicked();
    event->accept();
}

void GraphChartView::leaveEvent(QEvent* event)
{
    // Leaving the chart clears the read-out through pointerOff.
    emit pointerLeft();
    QChartView::leaveEvent(event);
}

// ---------------------------------------------------------------- window

Graph::Graph(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner)
    : QDialog(owner, fixedDialogFlags(true)), engine_(engine), state_(engine.state()), ui_(ui),
      mailboxes_(mailboxes), points_(HistoryPeriodLimit(engine.state().shell.HistoryMode))
{
    setObjectName(Self);
    setModal(true);
    setFixedSizeTwips(this, 9150, 5325);
    setFont(panelFont(8.25));
    setMouseTracking(true);

    // The chart: network bars blue, site bars red, as the read-out's texts.
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    networkBars = colouredBars("Network", Blue);
    siteBars = colouredBars("Site", Red);
    series_ = new QBarSeries;
    // The network set is appended first, so each period shows the blue bar left of the red one.
    series_->append(networkBars);
    series_->append(siteBars);
    series_->setBarWidth(0.9);
    chart->addSeries(series_);
    // hourAxis_ only draws ticks and is never attached to the series; the bars are placed by
    // timeAxis_ and scaled by valueAxis_.
    hourAxis_ = tickAxis(points_);
    timeAxis_ = periodAxis(points_, font());
    valueAxis_ = new QValueAxis;
    valueAxis_->setLabelFormat("%.0f");
    // Placeholder range until data arrives; showPlotData resets it.
    valueAxis_->setRange(0, 1);
    chart->addAxis(hourAxis_, Qt::AlignBottom);
    chart->addAxis(timeAxis_, Qt::AlignBottom);
    chart->addAxis(valueAxis_, Qt::AlignLeft);
    series_->attachAxis(timeAxis_);
    series_->attachAxis(valueAxis_);

    Graph1 = new GraphChartView(chart, this);
    Graph1->setObjectName("Graph1");
    Graph1->setMouseTracking(true);
    Graph1->viewport()->setMouseTracking(true);
    setGeometryTwips(Graph1, 120, 120, 8895, 4335);
    // The chart stays hidden behind the choice panel until the first Plot.
    Graph1->hide();
    connect(Graph1, &GraphChartView::pointerMoved, this, [this](int x) { readOut(x); });
    connect(Graph1, &GraphChartView::pointerLeft, this, [this] { pointerOff(); });
    connect(Graph1, &GraphChartView::doubleClicked, this, [this] { chartDoubleClicked(); });

    // The notice is a child of the chart, covers it, and is transparent to the mouse, so pointer
    // moves still reach the chart view under it.
    lblChartText = makeLabel(Graph1, "lblChartText", QString(), dialogFont(12, true), Colours::DarkGrey, false);
    lblChartText->setAlignment(Qt::AlignCenter);
    lblChartText->setGeometry(Graph1->rect());
    lblChartText->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblChartText->setAutoFillBackground(true);
    lblChartText->hide();

    // The choice panel over the chart area, the read-out bar under it.
    using enum ControlKind;
    using namespace RowFlag;
    // Picture4 has the same geometry as Graph1, so the choice panel fully covers the chart area.
    placeControls(this, {
        {Panel, Picture4, "Picture4", "", {120, 120, 8895, 4335}},
        {Group, frmPlot, "frmPlot", "Select Result to  Plot", {2400, 360, 4095, 3615}, "Picture4"},
    });
    for (int q = 0; q < ResultQuantityCount; ++q) {
        // Buttons stack 315 twips apart, e.g. quantity 2 sits at top 990.
        QRadioButton* b = makeControl<QRadioButton>(frmPlot, QString("optGraph(%1)").arg(q),
                                                    {360, 360.0 + 315 * q, 3600, 285},
                                                    optionCaption(q, state_.poll.CrcFraming));
        // The choice goes straight into shared state, which plotClicked, setUpChart and the
        // read-out all read.
        connect(b, &QRadioButton::clicked, this, [this, q] {
            state_.unit.GraphQuantity = q;
            sscPlot->setEnabled(true);
        });
        optGraph[q] = b;
    }

    const QFont readoutFont = panelFont(8.25);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const LabelLook caption{readoutFont, Colours::Black, left};
    const LabelLook value{readoutFont, Colours::Black, right};
    const LabelLook networkCaption{readoutFont, Blue, left};
    const LabelLook networkValue{readoutFont, Blue, right};
    const LabelLook siteCaption{readoutFont, Red, left};
    const LabelLook siteValue{readoutFont, Red, right};
    // The read-out bar starts hidden and Plot starts disabled until a quantity is chosen.
    placeControls(this, {
        {Panel, Picture1, "Picture1", "", {120, 4575, 6240, 375}, {}, Hidden},
        {Label, lblP, "lblP", "Period:", {60, 60, 660, 255}, "Picture1", 0, &caption},
        {Label, lblX, "lblX", "--", {720, 60, 1560, 255}, "Picture1", 0, &value},
        {Label, lblNetwork, "lblNetwork", "Network:", {2460, 60, 900, 255}, "Picture1", 0, &networkCaption},
        {Label, lblNRslt, "lblNRslt", "--", {3360, 60, 1020, 255}, "Picture1", 0, &networkValue},
        {Label, lblSite, "lblSite", "Site:", {4560, 60, 540, 255}, "Picture1", 0, &siteCaption},
        {Label, lblSRslt, "lblSRslt", "--", {5100, 60, 1020, 255}, "Picture1", 0, &siteValue},
        {Button, sscPlot, "sscPlot", "Plot", {6480, 4575, 1215, 375}, {}, DialogButton | Disabled},
        {Button, sscClose, "sscClose", "Close", {7800, 4575, 1215, 375}, {}, DialogButton},
    });
    Picture1->setAutoFillBackground(true);
    Picture1->setMouseTracking(true);
    // The filter lets moves over the read-out bar reset the read-out, as eventFilter does.
    Picture1->installEventFilter(this);
    {
        QPalette p = Picture1->palette();
        p.setColor(QPalette::Window, ReadoutGrey);
        Picture1->setPalette(p);
    }
    connect(sscPlot, &QPushButton::clicked, this, [this] { plotClicked(); });
    connect(sscClose, &QPushButton::clicked, this, [this] {
        // Cleared before done, which also unloads, so the flag is down even if done returns early.
        state_.commands.history.GraphBusy = false;
        done(0);
    });

    lblMailbox = new QLabel(this);
    lblMailbox->setObjectName("lblMailbox");
    lblMailbox->hide();

    // Load.
    if (owner)
        PlaceDialog(this, owner);
    // A quantity stored from an earlier use is checked again and enables Plot; an out-of-range
    // value leaves nothing checked and Plot disabled.
    state_.commands.history.GraphBusy = false;
    const int quantity = state_.unit.GraphQuantity;
    if (quantity >= 0 && quantity < ResultQuantityCount) {
        optGraph[quantity]->setChecked(true);
        sscPlot->setEnabled(true);
    }
    // HistoryMode 1 is the 7-day graph; any other value gives the 24-hour title.
    setWindowTitle(state_.shell.HistoryMode == 1 ? "Graph 7 Day History" : "Graph 24 Hour History");
    // Registered last, so mailbox codes only reach a fully built window.
    mailboxes_.setLoaded(Self, this);
}

Graph::~Graph()
{
    unload();
    // Unregisters only if the registry still points here, so a newer Graph's registration is left
    // alone.
    if (mailboxes_.window(Self) == this)
        mailboxes_.setLoaded(Self, nullptr);
}

void Graph::unload()
{
    // Guards the body so it runs once, whether reached from done or from the destructor.
    if (unloaded_)
        return;
    unloaded_ = true;
    state_.commands.history.GraphBusy = false;
    loadingNotice(false);
}

void Graph::done(int result)
{
    // Set before unloading so codes that arrive while the dialog closes are dropped by onMailbox.
    closing_ = true;
    unload();
    QDialog::done(result);
}

void Graph::loadingNotice(bool on)
{
    // The link caption is only touched when the engine has a display; the pointer is always set.
    if (LinkDisplay* d = engine_.display())
        d->setLinkCaption(on ? QStringLiteral("Loading...") : QString());
    ui_.SetPointer(on ? Pointer::Hourglass : Pointer::Default);
}

void Graph::plotClicked()
{
    // After a plot the button reads "Reselect". A click then brings the choice panel back over the
    // chart and restores "Plot" without any request.
    if (sscPlot->text() != "Plot") {
        Picture4->show();
        Picture4->raise();
        sscPlot->setText("Plot");
        return;
    }
    const int quantity = state_.unit.GraphQuantity;
    if (quantity < 0 || quantity >= ResultQuantityCount)
        return;
    Picture4->hide();
    // Plot stays disabled until the reply is shown or the request is refused.
    sscPlot->setEnabled(false);
    setUpChart();
    Graph1->show();
    Picture1->show();
    lblP->show();
    // Raised before the request so the read-out and double-click are suppressed and onMailbox will
    // accept the reply.
    state_.commands.history.GraphBusy = true;
    plotLines_.clear();
    loadingNotice(true);
    // Emptied so the reply parsed in showPlotData holds only this request's data.
    engine_.ReplyBuffer.clear();
    const RequestResult r = RequestTask(engine_, Task::GraphData);
    if (!r) {
        // On refusal the message falls back to HistoryText::Busy when the request gave no text.
        restoreChoice();
        ui_.PostPlatformMessage(MessageIcon::Exclamation, QString(),
                                r.message.isEmpty() ? HistoryText::Busy : r.message);
    }
}

// A refused request: the choice comes back as it was before Plot.
void Graph::restoreChoice()
{
    state_.commands.history.GraphBusy = false;
    loadingNotice(false);
    // The chart and read-out bar stay shown underneath; the raised choice panel covers them.
    Picture4->show();
    Picture4->raise();
    sscPlot->setText("Plot");
    sscPlot->setEnabled(true);
}

void Graph::setUpChart()
{
    const int quantity = state_.unit.GraphQuantity;
    // Every bar is reset to zero and the series hidden, so no earlier plot shows while loading.
    networkBars->remove(0, networkBars->count());
    siteBars->remove(0, siteBars->count());
    QList<qreal> zeros(points_, 0.0);
    networkBars->append(zeros);
    siteBars->append(zeros);
    valueAxis_->setRange(0, 1);
    timeAxis_->setTitleText(optGraph[quantity]->text());
    // Every old period label is removed; showPlotData appends the new ones.
    for (const QString& label : timeAxis_->categoriesLabels())
        timeAxis_->remove(label);
    series_->setVisible(false);
    lblChartText->setText("Loading Result Periods");
    lblChartText->setGeometry(Graph1->rect());
    lblChartText->show();
}

void Graph::onMailbox(const QString& code)
{
    const std::optional<GraphCode> c = mailboxCode<GraphCode>(code);
    // A code that does not parse compares unequal to PlotData and is ignored, as is any code
    // arriving while not busy, closing or unloaded.
    if (c != GraphCode::PlotData || closing_ || unloaded_ || !state_.commands.history.GraphBusy)
        return;
    lblMailbox->setText(code);
    showPlotData();
    lblMailbox->clear();
}

void Graph::showPlotData()
{
    lblChartText->setText("Generating Plot");
    const int quantity = state_.unit.GraphQuantity;
    // Point i of the reply fills bar i; bars beyond the reply's length stay zero.
    plotLines_ = ReadPlotDataReply(engine_.ReplyBuffer, quantity, points_);
    engine_.ReplyBuffer.clear();

    QList<qreal> network(points_, 0.0), site(points_, 0.0);
    // Because low starts at 0 and high at 1, the axis always includes 0 to 1: all-zero data gives
    // 0 to 1, a peak of 37 gives 0 to 37 before applyNiceNumbers rounds it out.
    qreal low = 0, high = 1;
    for (qsizetype i = 0; i < plotLines_.size(); ++i) {
        network[i] = qreal(PlotBarValue(plotLines_[i].network));
        site[i] = qreal(PlotBarValue(plotLines_[i].site));
        low = std::min({low, network[i], site[i]});
        high = std::max({high, network[i], site[i]});
    }
    networkBars->remove(0, networkBars->count());
    siteBars->remove(0, siteBars->count());
    networkBars->append(network);
    siteBars->append(site);
    valueAxis_->setRange(low, high);
    valueAxis_->applyNiceNumbers();

    // The start of the period names every fourth hour (every day on the 7-day graph).
    const int every = points_ == 96 ? 16 : 24;
    for (int start = 0; start < points_; start += every) {
        QString label;
        if (start < plotLines_.size()) {
            // The label comes from the first 12 characters of that period's line; the two graph
            // lengths take different five-character parts of the shown key.
            const PeriodKey key{plotLines_[start].line.left(12)};
            label = points_ == 96 ? key.shown().left(5) : key.shown().mid(7, 5);
        }
        // Labels must differ from one another: the unnamed ones are blanks.
        if (label.isEmpty())
            label = QString(start / every + 1, QLatin1Char(' '));
        // The chart draws category labels as rich text: the unit's characters are escaped.
        timeAxis_->append(label.toHtmlEscaped(), start + every - 0.5);
    }

    // Cleared only after drawing, so the read-out starts on the finished chart.
    state_.commands.history.GraphBusy = false;
    loadingNotice(false);
    if (!plotLines_.isEmpty()) {
        sscPlot->setText("Reselect");
        sscPlot->setEnabled(true);
        series_->setVisible(true);
        lblChartText->hide();
        return;
    }
    // An empty reply shows the no-periods message and closes the graph.
    ui_.PostMessageBox(3780, 1800, 1, "OK", HistoryText::NoPeriods);
    done(0);
}

void Graph::readOut(int xTwips)
{
    // Ignored while a request is outstanding.
    if (state_.commands.history.GraphBusy)
        return;
    Graph1->setCursor(Qt::CrossCursor);
    const GraphReadout r = GraphReadoutAt(plotLines_, state_.unit.GraphQuantity, xTwips, points_);
    // Only a non-empty key replaces the selected period, and an absent network or site value
    // leaves that label's previous text.
    if (!r.key.isEmpty())
        state_.shell.SelectedPeriodKey = QString::fromLatin1(r.key);
    lblX->setText(r.period);
    if (r.network)
        lblNRslt->setText(*r.network);
    if (r.site)
        lblSRslt->setText(*r.site);
}

void Graph::pointerOff()
{
    if (state_.commands.history.GraphBusy)
        return;
    lblX->setText("--");
    lblNRslt->setText("--");
    lblSRslt->setText("--");
    Graph1->unsetCursor();
}

void Graph::chartDoubleClicked()
{
    // Needs a period key already in shared state, so a double-click before any read-out has found
    // a period does nothing.
    if (state_.shell.SelectedPeriodKey.isEmpty() || state_.commands.history.GraphBusy || closing_)
        return;
    // The caller reads this flag after the modal show returns and then opens the history window.
    historyRequested_ = true;
    done(0);
}

void Graph::mouseMoveEvent(QMouseEvent* event)
{
    // Moves that reach the dialog itself, outside the chart view, reset the read-out.
    pointerOff();
    QDialog::mouseMoveEvent(event);
}

bool Graph::eventFilter(QObject* watched, QEvent* event)
{
    // Only mouse moves over the read-out bar are acted on; the base result is returned so the
    // event continues as usual.
    if (watched == Picture1 && event->type() == QEvent::MouseMove)
        pointerOff();
    return QDialog::eventFilter(watched, event);
}

} // namespace kv
