/*
 * Builds the controls panel with every child placed in twips, and a site display that swaps
 * between a plain label with a drawn drop-down arrow and a combo box. Clicking the arrow runs
 * openSiteList, which shows the combo box and drops its popup. A choice goes through siteChosen,
 * which resets the event read flags, blanks the link displays and starts the link task again when
 * the index differs from the current site. The event filter puts the label display back once focus
 * has left the list. Each wired hook is tested before it is called, so an unwired hook is simply
 * skipped.
 */
#include "shell/ui/ControlsForm.h"

#include "state/ProgramState.h"
#include "core/Twips.h"
#include "core/UiServices.h"
#include "link/LinkEngine.h"
#include "link/TaskRequests.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace kv {

// Only a left press emits clicked, but every press is still passed on to QLabel's own handler.
void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mousePressEvent(event);
}

namespace {
// Converts each of the four twips values to pixels separately.
QRect twipsRect(int left, int top, int width, int height)
{
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

// A red square with a white downward triangle spanning the middle half of the width, from 38% to
// 68% of the height; for a 24x22 pixmap the corners are (6, 8.36), (18, 8.36) and (12, 14.96).
QPixmap dropDownArrow(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(QColor(255, 0, 0));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const qreal w = size.width(), h = size.height();
    const QPointF tri[3] = {{w * 0.25, h * 0.38}, {w * 0.75, h * 0.38}, {w * 0.5, h * 0.68}};
    p.drawPolygon(tri, 3);
    return pm;
}

// The shared look of the line code and framing labels: bold, centred, blue text.
void boldBlue(QLabel* l)
{
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    l->setPalette(pal);
}
} // namespace

ControlsForm::ControlsForm(ProgramState& state, LinkEngine& engine, UiServices& ui, QWidget* parent)
    : QWidget(parent), state_(state), engine_(engine), ui_(ui)
{
    setObjectName("ControlsForm");
    setWindowTitle("Controls");
    resize(twipsToPixels(DesignWidth), twipsToPixels(2600));

    frmSite = new QGroupBox("Site", this);
    frmSite->setObjectName("frmSite");
    frmSite->setGeometry(twipsRect(132, 240, 3612, 612));

    picSite = new QWidget(frmSite);
    picSite->setObjectName("picSite");
    picSite->setGeometry(twipsRect(120, 210, FullSiteWidth, 330));
    Site = new QLabel(picSite);
    Site->setObjectName("Site");
    Site->setGeometry(twipsRect(0, 60, FullSiteWidth, 255));
    Site->setAlignment(Qt::AlignCenter);
    Site->setTextFormat(Qt::PlainText); // the unit's site name
    {
        QFont f = Site->font();
        f.setBold(true);
        Site->setFont(f);
        QPalette pal = Site->palette();
        pal.setColor(QPalette::WindowText, QColor(64, 0, 0));
        Site->setPalette(pal);
    }

    cbxSite = new QComboBox(frmSite);
    cbxSite->setObjectName("cbxSite");
    cbxSite->setGeometry(twipsRect(120, 216, 3372, 288));
    {
        QFont f = cbxSite->font();
        f.setBold(true);
        cbxSite->setFont(f);
    }
    // The combo box starts hidden under the label display; the event filter watches it for losing
    // focus.
    cbxSite->hide();
    cbxSite->installEventFilter(this);
    // activated fires only on a user's choice, so selectSite calls siteChosen itself after setting
    // the index from code.
    connect(cbxSite, qOverload<int>(&QComboBox::activated), this, [this](int index) { siteChosen(index); });

    picDropDown = new ClickLabel(frmSite);
    picDropDown->setObjectName("picDropDown");
    picDropDown->setGeometry(twipsRect(3138, 196, 365, 340));
    // The pixmap is drawn at the label's current size, so the geometry must be set before this
    // line.
    picDropDown->setPixmap(dropDownArrow(picDropDown->size()));
    picDropDown->hide();
    connect(picDropDown, &ClickLabel::clicked, this, [this] { openSiteList(); });

    frmLineCode = new QGroupBox("Line Code", this);
    frmLineCode->setObjectName("frmLineCode");
    frmLineCode->setGeometry(twipsRect(120, 1080, 1695, 615));
    lblLineCoding = new QLabel(frmLineCode);
    lblLineCoding->setObjectName("lblLineCoding");
    lblLineCoding->setGeometry(twipsRect(120, 300, 1455, 255));
    boldBlue(lblLineCoding);
    lblLineCoding->setTextFormat(Qt::PlainText);

    frmFraming = new QGroupBox("Framing Format", this);
    frmFraming->setObjectName("frmFraming");
    frmFraming->setGeometry(twipsRect(2040, 1080, 1695, 615));
    lblFraming = new QLabel(frmFraming);
    lblFraming->setObjectName("lblFraming");
    lblFraming->setGeometry(twipsRect(120, 300, 1455, 255));
    boldBlue(lblFraming);
    lblFraming->setTextFormat(Qt::PlainText);

    ClrEvntMem = new QPushButton("Clear Events", this);
    ClrEvntMem->setObjectName("ClrEvntMem");
    ClrEvntMem->setGeometry(twipsRect(240, 2000, 1485, 425));
    connect(ClrEvntMem, &QPushButton::clicked, this, [this] { clearEventsClicked(); });

    ClrResults = new QPushButton("Clear Results", this);
    ClrResults->setObjectName("ClrResults");
    ClrResults->setGeometry(twipsRect(2160, 2000, 1455, 425));
    connect(ClrResults, &QPushButton::clicked, this, [this] { clearResultsClicked(); });

    // Nothing to act on until the link is up.
    for (QWidget* w : {static_cast<QWidget*>(frmSite), static_cast<QWidget*>(frmLineCode),
                       static_cast<QWidget*>(frmFraming), static_cast<QWidget*>(ClrEvntMem),
                       static_cast<QWidget*>(ClrResults)})
        w->setEnabled(false);
}

// With a front panel 300 px high and a results panel 800 px high, this gives a rectangle from y
// 300 with a height of 500 and the design width in pixels.
QRect ControlsForm::loadGeometry(const QSize& frontpanel, const QSize& results) const
{
    return {0, frontpanel.height(), twipsToPixels(DesignWidth), results.height() - frontpanel.height()};
}

// The combo box takes the place of the label and arrow; repaint draws it before the popup opens
// over it.
void ControlsForm::openSiteList()
{
    cbxSite->show();
    picDropDown->hide();
    picSite->hide();
    cbxSite->setFocus(Qt::OtherFocusReason);
    cbxSite->repaint();
    // The list drops open at once, as if its own arrow had been clicked.
    cbxSite->showPopup();
}

void ControlsForm::siteChosen(int index)
{
    // The list's own state: the link-up code disables it while it sets the selection.
    if (!cbxSite->isEnabledTo(frmSite) || index < 0)
        return;
    // Without a selectedSite hook the current site counts as 0. Choosing the current site only
    // puts the label display back, and nothing is re-read.
    const int current = selectedSite ? selectedSite() : 0;
    if (index == current) {
        closeSiteList();
        return;
    }
    // The pointer is set to the hourglass here and is not reset in this method.
    ui_.SetPointer(Pointer::Hourglass);
    if (setSelectedSite)
        setSelectedSite(index);
    // The four read flags are cleared so that these parameters are read again for the new site.
    ParameterReadFlags& f = state_.shell.readFlags;
    f.SiteEventsRead = false;
    f.NetworkEventsRead = false;
    f.MiscEventsRead = false;
    f.CallOperationRead = false;
    // The label display comes back blank, while the combo box stays shown until focus leaves it.
    picSite->show();
    Site->clear();
    if (clearLinkDisplays)
        clearLinkDisplays();
    if (showLinkDownState)
        showLinkDownState();
    // When a link display exists, all eight of its lamps are set to the off colour.
    if (LinkDisplay* d = engine_.display()) {
        for (int i = 0; i < 8; ++i)
            d->setLamp(i, state_.colours.OffLedColour);
    }
    // The link task is started again for the newly chosen site.
    engine_.StartTask(Task::Link);
}

void ControlsForm::closeSiteList()
{
    cbxSite->hide();
    picDropDown->show();
    picSite->show();
}

void ControlsForm::selectSite(int index)
{
    cbxSite->setCurrentIndex(index);
    siteChosen(index);
}

void ControlsForm::setSiteWidth(int twips)
{
    siteWidth_ = twips;
    picSite->resize(twipsToPixels(twips), picSite->height());
    Site->resize(twipsToPixels(twips), Site->height());
}

// The list is disabled while the selection is set, so siteChosen returns at its first test and
// filling the list does not restart the link. The list is enabled again afterwards.
void ControlsForm::fillSiteList(const QStringList& names, int selected)
{
    cbxSite->clear();
    cbxSite->addItems(names);
    cbxSite->setEnabled(false);
    selectSite(selected);
    cbxSite->setEnabled(true);
}

bool ControlsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cbxSite && event->type() == QEvent::FocusOut && cbxSite->isVisible()) {
        // The list closes when the focus has left it. Its own popup takes the
        // focus while it is open (the first time with another reason than
        // later), so where the focus went is looked at once it has settled.
        QTimer::singleShot(0, this, [this] {
            if (!cbxSite->isVisible())
                return;
            QWidget* popup = cbxSite->view() ? cbxSite->view()->window() : nullptr;
            if (popup && popup->isVisible())
                return;
            // Focus on the combo box, or on any widget inside it, keeps the list open.
            QWidget* focus = QApplication::focusWidget();
            if (focus == cbxSite || (focus && cbxSite->isAncestorOf(focus)))
                return;
            closeSiteList();
        });
    }
    // The event is never consumed here; it always passes on to the base filter.
    return QWidget::eventFilter(watched, event);
}

void ControlsForm::clearEventsClicked()
{
    const int answer = ui_.ShowMessageBox(7780, 1800, 1, "Yes", "No", "",
                                          "Do you really want to clear the Kelvara event memory?");
    // Only an answer of 1 goes on; any other answer leaves both the memory and the display as they
    // are.
    if (answer != 1)
        return;
    // Queued behind the current task. Refused while the user may only view:
    // the user is told and the events stay shown.
    const RequestResult r = RequestTask(engine_, Task::ClearEventMemory);
    // A refusal that carries no message is not reported and falls through to the local clearing
    // below.
    if (!r && !r.message.isEmpty()) {
        ui_.ShowPlatformMessage(MessageIcon::Exclamation, QString(), r.message);
        return;
    }
    // The local count drops to zero at once, ahead of the queued task, and the panel is emptied
    // through the hook.
    state_.events.EventCount = 0;
    if (clearEventsDisplay)
        clearEventsDisplay();
}

void ControlsForm::clearResultsClicked()
{
    const int answer = ui_.ShowMessageBox(7780, 1800, 1, "Yes", "No", "",
                                          "Do you really want to clear the Kelvara Results?");
    if (answer != 1)
        return;
    // Nothing local is cleared here; only a refusal that carries a message is shown to the user.
    if (const RequestResult r = RequestTask(engine_, Task::ClearResults); !r && !r.message.isEmpty())
        ui_.ShowPlatformMessage(MessageIcon::Exclamation, QString(), r.message);
}

} // namespace kv
