#pragma once
// The history graph: one result quantity over the unit's history periods (96
// fifteen-minute periods or 168 hour periods) as bars of the network (blue) and
// site (red) counts, with the values of the period under the pointer. A
// double-click on the chart ends the graph so that the history window opens on
// that period (the caller opens it once the graph's modal show has returned).
//
// It reaches the unit through task 16 and hears back through its mailbox (GraphCode).

#include "core/Mailbox.h"
#include "results/HistoryReplies.h"

#include <QChartView>
#include <QDialog>
#include <array>

class QBarSet;
class QBarSeries;
class QCategoryAxis;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QValueAxis;

namespace kv {

class LinkEngine;
class UiServices;
struct ProgramState;

// The chart: hands the pointer's moves and double-clicks to the window.
class GraphChartView : public QChartView {
    Q_OBJECT
public:
    using QChartView::QChartView;

    // The pointer's X in twips from the chart's left edge, the plot area being
    // the bars' span (690 to 8205 twips).
    int twipsAt(const QPointF& pos) const;

signals:
    void pointerMoved(int xTwips);
    void pointerLeft();
    void doubleClicked();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

class Graph : public QDialog, public MailboxWindow {
    Q_OBJECT
public:
    Graph(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner);
    ~Graph() override;

    // Unload: whatever closed the window.
    void unload();
    // The chart was double-clicked on a period: the history window is to open on it.
    bool historyRequested() const { return historyRequested_; }

    void onMailbox(const QString& code) override;
    void done(int result) override;

    // The read-out as the pointer at X twips from the chart's left edge shows it.
    void readOut(int xTwips);
    // The pointer over the window, the read-out bar or the chart's margins.
    void pointerOff();
    void chartDoubleClicked();

    GraphChartView* Graph1 = nullptr;
    QBarSet* networkBars = nullptr;
    QBarSet* siteBars = nullptr;
    QLabel* lblChartText = nullptr;            // shown while the chart is not drawn
    QWidget* Picture4 = nullptr;               // the choice panel over the chart
    QGroupBox* frmPlot = nullptr;
    std::array<QRadioButton*, 10> optGraph{};
    QWidget* Picture1 = nullptr;               // the read-out bar
    QLabel* lblP = nullptr;
    QLabel* lblX = nullptr;
    QLabel* lblNetwork = nullptr;
    QLabel* lblNRslt = nullptr;
    QLabel* lblSite = nullptr;
    QLabel* lblSRslt = nullptr;
    QPushButton* sscPlot = nullptr;
    QPushButton* sscClose = nullptr;
    QLabel* lblMailbox = nullptr;

    int pointCount() const { return points_; }
    const QList<PlotPoint>& plotted() const { return plotLines_; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void plotClicked();
    void setUpChart();
    void showPlotData();
    void loadingNotice(bool on);
    void restoreChoice();

    LinkEngine& engine_;
    ProgramState& state_;
    UiServices& ui_;
    MailboxRegistry& mailboxes_;
    int points_;
    QList<PlotPoint> plotLines_;
    QBarSeries* series_ = nullptr;
    QCategoryAxis* timeAxis_ = nullptr;
    QValueAxis* hourAxis_ = nullptr;
    QValueAxis* valueAxis_ = nullptr;
    bool historyRequested_ = false;
    bool closing_ = false;
    bool unloaded_ = false;
};

} // namespace kv
