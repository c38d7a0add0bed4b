/*
 * Runs the Setup Call Operation window: two tabs, each with a destination box, a Default button
 * with its preset list, and a pager row, laid out for the interface named at logon. applyLayout
 * picks the CallLayout and reshapes both tabs, formDestination sets each destination box's mask
 * and text, and fillControls refills everything from the held CallOperation settings. Leaving a
 * destination box or pressing OK checks touched destinations, and a refusal shows its message
 * after the focus has moved, then returns to that tab and box. prepareWrite builds the command
 * list and keeps the values in pending_ for commitWrite to store.
 */
#include "setup/ui/SetupCall.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/Twips.h"
#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "link/LinkEngine.h"
#include "setup/SetupCommands.h"
#include "setup/ui/EntryBox.h"
#include "setup/ui/SetupRows.h"
#include "setup/ui/PresetList.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace kv {

namespace {

constexpr double BoxLeft = 240;
constexpr double DestinationTop = 780;
constexpr double BoxHeight = 315;
constexpr double PagerTop = 2460;
// fillControls resets the pager limit to this before each showHeld, because showHeld may have
// widened it.
constexpr int PagerIdLength = 24;

} // namespace

SetupCall::SetupCall(SetupContext context)
    : SetupWindow(WindowName::SetupCall, "Setup Call Operation", SetupListType::CallWrite,
                  &ParameterReadFlags::CallOperationRead, context)
{
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName("SSTab1");
    const char* destinationNames[2] = {"Label2", "Label4"};
    const char* pagerNames[2] = {"Label15", "Label16"};
    const char* tabs[2] = {"Call One", "Call Two"};
    // Index i is the call: 0 for the "Call One" tab and 1 for "Call Two".
    for (int i = 0; i < 2; ++i) {
        auto* page = new QWidget(SSTab1);
        SSTab1->addTab(page, tabs[i]);
        lblDestination[i] = makeLabel(page, destinationNames[i], QString(), dialogFont(8.25, true), Colours::Black,
                                      false);
        setGeometryTwips(lblDestination[i], BoxLeft, 420, 4000, 255);

        EntryBox* number = new EntryBox(page);
        number->setObjectName(QString("mskCallNumber(%1)").arg(i));
        number->setFont(entryBoxFont());
        mskCallNumber[i] = number;

        sscDefault[i] = new QPushButton("Default", page);
        sscDefault[i]->setObjectName(QString("sscDefault(%1)").arg(i));
        sscDefault[i]->setAutoDefault(false);

        auto* list = new PresetList(page);
        list->setObjectName(QString("ListDefault(%1)").arg(i));
        list->setUniformItemSizes(true);
        list->addItems(CallPresetCarriers());
        list->setVisible(false);
        // The window watches the list, so Esc closes it and a focus-out to another widget hides it
        // (eventFilter).
        list->installEventFilter(this);
        ListDefault[i] = list;

        lblPager[i] = makeLabel(page, pagerNames[i], "Telephone Number:", dialogFont(8.25, true), Colours::Black,
                                false);
        setGeometryTwips(lblPager[i], BoxLeft, PagerTop - 300, 4000, 255);
        EntryBox* pager = new EntryBox(page);
        pager->setObjectName(QString("mskPagerID(%1)").arg(i));
        pager->setFont(entryBoxFont());
        pager->setMaxLength(PagerIdLength);
        setGeometryTwips(pager, BoxLeft, PagerTop, 3000, BoxHeight);
        mskPagerID[i] = pager;

        for (EntryBox* box : {number, pager}) {
            // Enter moves the focus to OK only when OK is enabled; otherwise it does nothing.
            box->onEnter = [this] {
                if (sscOK->isEnabled())
                    sscOK->setFocus(Qt::TabFocusReason);
            };
        }
        // layout_ is read at each key, so a change of layout takes effect without rebuilding the
        // box. The cellular layout takes digits only.
        number->accepts = [this](QChar c) {
            return IsCallBoxCharacter(c) && (layout_ != CallLayout::Cellular || (c >= '0' && c <= '9'));
        };
        // Selection is deferred to the next pass of the event loop, so it comes after the focus-in
        // and whatever click brought it.
        number->onEnterBox = [number] { QTimer::singleShot(0, number, [number] { number->selectAll(); }); };
        // Esc refills the destination from the held value, discarding the typed text, and moves on
        // to Cancel.
        number->onEscape = [this, i, number] {
            formDestination(i, true);
            number->setCursorPosition(0);
            sscCancel->setFocus(Qt::TabFocusReason);
        };
        number->onLeave = [this, i] { leaveDestination(i); };

        pager->accepts = [](QChar c) { return IsCallBoxCharacter(c); };
        pager->onEnterBox = [pager] { QTimer::singleShot(0, pager, [pager] { pager->selectAll(); }); };
        pager->onEscape = [this] { sscCancel->setFocus(Qt::TabFocusReason); };
        // When the pager box is left touched, it keeps its trimmed text; after Esc in it, it
        // returns to the text it had on entry.
        pager->onLeave = [pager] {
            if (pager->touched())
                pager->setText(pager->keepTyped() ? pager->text().trimmed() : pager->textOnEntry());
        };

        connect(sscDefault[i], &QPushButton::clicked, this, [this, i] { openPresets(i); });
        // presetChosen ignores cleared rows and changes while the list is hidden.
        connect(list, &QListWidget::currentRowChanged, this, [this, i](int row) { presetChosen(i, row); });
    }
    applyLayout();
    placeWindow();
}

void SetupCall::applyLayout(bool refill)
{
    layout_ = CallLayoutFor(ctx_.state.logon.InterfaceOptionText);
    const CallLayoutInfo& info = CallLayoutDetails(layout_);
    setFixedSizeTwips(this, 7425, info.windowHeightTwips);
    setGeometryTwips(SSTab1, 120, 120, 7185, info.tabHeightTwips);
    setGeometryTwips(sscOK, 4800, info.buttonTopTwips, 1095, 425);
    setGeometryTwips(sscCancel, 6000, info.buttonTopTwips, 1095, 425);
    for (int i = 0; i < 2; ++i) {
        lblDestination[i]->setText(info.destinationCaption);
        // Without refill, a touched destination keeps its typed text across the relayout.
        formDestination(i, refill);
        setGeometryTwips(mskCallNumber[i], BoxLeft, DestinationTop, info.boxWidthTwips + 400, BoxHeight);
        // The button's right edge meets the box's: the box runs from 240 to 640 + w, and the
        // button starts at 240 + w + 400 - 1095 with width 1095.
        setGeometryTwips(sscDefault[i], BoxLeft + info.boxWidthTwips + 400 - 1095, DestinationTop + 405, 1095, 375);
        sscDefault[i]->setVisible(info.presetsShown);
        // The height of 6 * 240 + 120 = 1560 twips is only a start; placePresets sizes the list in
        // pixels once the window is shown.
        setGeometryTwips(ListDefault[i], BoxLeft, DestinationTop, 3600, 6 * 240 + 120);
        lblPager[i]->setVisible(info.pagerRowShown);
        mskPagerID[i]->setVisible(info.pagerRowShown);
    }
}

void SetupCall::formDestination(int call, bool refill)
{
    EntryBox* box = mskCallNumber[call];
    const QByteArray& held = ctx_.state.setup.CallOperation.CallNumber[call];
    // The held value is shown when refilling or while the user has not changed the box.
    const bool showHeld = refill || !box->touched();
    const QString typed = box->text();
    // The ten digit places take a held number of digits only; any other held
    // destination is shown whole, without them, until the user changes it.
    bool digitPlaces = layout_ == CallLayout::Cellular;
    // A held "5551234" (seven digits) gets the digit places. A held "555-1234" has 7 digits
    // against 8 characters, so it is shown whole without a mask.
    if (digitPlaces && showHeld)
        digitPlaces = held.size() <= 10 && DigitCount(QString::fromLatin1(held)) == held.size();
    if (digitPlaces) {
        box->setInputMask("0000000000");
    } else {
        box->setInputMask(QString());
        box->setMaxLength(CallLayoutDetails(layout_).maxLength);
    }
    // After the mask change, the typed text is put back rather than the held one.
    if (showHeld)
        box->showHeld(QString::fromLatin1(held));
    else
        box->setText(typed);
}

void SetupCall::unload()
{
    if (isVisible())
        done(QDialog::Rejected);
    // The window is unregistered only if the mailboxes still list this window under its name.
    if (ctx_.mailboxes.window(name()) == this)
        ctx_.mailboxes.setLoaded(name(), nullptr);
    destroyWhenDone();
}

void SetupCall::aboutToShow()
{
    // The layout is redone at each showing, since the interface text may have changed while the
    // window was hidden.
    applyLayout();
    SSTab1->setCurrentIndex(0);
}

void SetupCall::shown()
{
    // Placing waits until the window is shown, because the page sizes in pixels are final only
    // then.
    for (int i = 0; i < 2; ++i)
        placePresets(i);
}

void SetupCall::placePresets(int call)
{
    // Six whole rows at the drawn font, lying over the destination box and
    // inside the tab page: where the page is too short below the box (the
    // shorter layouts), the list rises over the caption above it.
    QListWidget* list = ListDefault[call];
    const QWidget* pages = list->parentWidget()->parentWidget(); // every page takes its size
    const int room = pages ? pages->height() : list->parentWidget()->height();
    // This is the pixel height of all rows plus both frames.
    const int rows = list->count() * list->sizeHintForRow(0) + 2 * list->frameWidth();
    const int height = std::min(rows, room);
    // The top is the box's top, raised so the list ends inside the page, and never above 0. With
    // room 150, height 122 and a box top of 52, the top becomes min(52, 28) = 28.
    const int top = std::max(0, std::min(twipsToPixels(DestinationTop), room - height));
    list->setGeometry(list->x(), top, list->width(), height);
}

void SetupCall::activated()
{
    // Back from one of the window's own message boxes (a refused destination
    // brings its own tab to the front) is not a new activation.
    if (!backFromBox_)
        SSTab1->setCurrentIndex(0);
    // The flag serves one activation only.
    backFromBox_ = false;
}

void SetupCall::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        QWidget* now = QApplication::activeWindow();
        // This records whether a message box took the activation, for activated() to read on
        // return.
        backFromBox_ = qobject_cast<QMessageBox*>(now) != nullptr;
    }
    SetupWindow::changeEvent(event);
}

void SetupCall::fillControls()
{
    const CallOperationSettings& c = ctx_.state.setup.CallOperation;
    applyLayout(true);
    for (int i = 0; i < 2; ++i) {
        // Any open preset list is closed when the boxes are refilled.
        hidePresets(i);
        mskCallNumber[i]->setCursorPosition(0);
        mskPagerID[i]->setMaxLength(PagerIdLength);
        mskPagerID[i]->showHeld(QString::fromLatin1(c.PagerId[i]));
    }
}

bool SetupCall::destinationValid(int call) const
{
    if (!mskCallNumber[call]->touched())
        return true; // the unit's own destination is not checked
    const QString text = mskCallNumber[call]->text();
    switch (layout_) {
    case CallLayout::Cellular: return IsValidCellNumber(text);
    // Only the cellular and email layouts check their text; email is checked without its outer
    // spaces.
    case CallLayout::Email: return IsValidEmailAddress(text.trimmed());
    default: return true;
    }
}

void SetupCall::leaveDestination(int call)
{
    EntryBox* box = mskCallNumber[call];
    // While a refusal is queued, leaving again queues no second message.
    if (refusing_)
        return;
    box->selectAll();
    if (!destinationValid(call)) {
        refuseDestination(call);
        return;
    }
    // Cellular text is not trimmed; its digits are taken at write time.
    if (layout_ != CallLayout::Cellular && box->touched())
        box->setText(box->text().trimmed());
    box->setCursorPosition(0);
}

void SetupCall::refuseDestination(int call)
{
    // The warning comes once the focus has moved; then the box gets it back.
    refusing_ = true;
    const QString text = layout_ == CallLayout::Cellular ? CellNumberText : EmailAddressText;
    // The message waits until the focus has moved. If the window has closed by then, the tab and
    // focus are not restored.
    QTimer::singleShot(0, this, [this, call, text] {
        ctx_.engine.ui().ShowPlatformMessage(MessageIcon::Exclamation, QString(), text);
        refusing_ = false;
        if (!isVisible())
            return;
        SSTab1->setCurrentIndex(call);
        mskCallNumber[call]->setFocus(Qt::OtherFocusReason);
        mskCallNumber[call]->selectAll();
    });
}

bool SetupCall::checkBeforeWrite()
{
    // OK does nothing while a refusal is on its way.
    if (refusing_)
        return false;
    // Call one is checked before call two, and only the first refused call is reported.
    for (int i = 0; i < 2; ++i) {
        if (!destinationValid(i)) {
            refuseDestination(i);
            return false;
        }
    }
    return true;
}

QList<CommandLine> SetupCall::prepareWrite()
{
    // A box left as it was filled stands for the held value.
    const CallOperationSettings& held = ctx_.state.setup.CallOperation;
    // The write starts from the held values, and only touched boxes replace them.
    CallValues shown{held.CallNumber, held.PagerId};
    for (int i = 0; i < 2; ++i) {
        if (mskPagerID[i]->touched())
            shown.pager[i] = mskPagerID[i]->text().trimmed().toLatin1();
        if (!mskCallNumber[i]->touched())
            continue;
        const QString number = mskCallNumber[i]->text();
        if (layout_ == CallLayout::Cellular) {
            QString digits;
            // The cellular layout keeps digits only, dropping the mask's blanks.
            for (QChar c : number)
                if (c >= '0' && c <= '9')
                    digits += c;
            shown.number[i] = digits.toLatin1();
        } else {
            shown.number[i] = number.trimmed().toLatin1();
        }
    }
    // Kept for commitWrite, which stores these values into the held settings.
    pending_ = shown;
    return BuildCallWriteList(ctx_.state.setup.CallOperation, shown);
}

void SetupCall::commitWrite()
{
    CallOperationSettings& c = ctx_.state.setup.CallOperation;
    c.CallNumber = pending_.number;
    c.PagerId = pending_.pager;
}

// ---- presets

void SetupCall::openPresets(int call)
{
    QListWidget* list = ListDefault[call];
    list->setEnabled(false);
    {
        const QSignalBlocker quiet(list); // clearing the selection applies no preset
        // The row is cleared so that choosing any row, the previous one included, changes the
        // current row and applies its preset.
        list->setCurrentRow(-1);
        list->clearSelection();
    }
    list->setEnabled(true);
    placePresets(call);
    list->setVisible(true);
    list->raise();
    list->setFocus(Qt::OtherFocusReason);
}

void SetupCall::presetChosen(int call, int row)
{
    // A cleared row or a change while the list is hidden applies no preset.
    if (row < 0 || !ListDefault[call]->isVisible())
        return;
    EntryBox* box = mskCallNumber[call];
    box->setText(QString::fromLatin1(CallPreset(layout_, row)));
    box->setCursorPosition(0);
    if (layout_ == CallLayout::Modem) {
        // The focus moves before the list is hidden, so the list does not hand the focus on by
        // itself.
        if (sscOK->isEnabled())
            sscOK->setFocus(Qt::OtherFocusReason);
        hidePresets(call);
    } else {
        hidePresets(call);
        box->setFocus(Qt::OtherFocusReason);
    }
}

void SetupCall::hidePresets(int call) { ListDefault[call]->setVisible(false); }

bool SetupCall::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < 2; ++i) {
        if (watched != ListDefault[i])
            continue;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            if (sscOK->isEnabled())
                sscOK->setFocus(Qt::OtherFocusReason);
            hidePresets(i);
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // A focus-out to another window or a popup keeps the list open; any other focus-out
            // hides it on the next pass, after the focus move has finished.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                QTimer::singleShot(0, this, [this, i] { hidePresets(i); });
        }
    }
    // All events, the list's included, still pass to the base window's filter unless Esc was taken
    // above.
    return SetupWindow::eventFilter(watched, event);
}

} // namespace kv
