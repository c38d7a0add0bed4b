#include "setup/ui/SetupWindow.h"
#include "core/MailboxCodes.h"

#include "state/ProgramState.h"
#include "core/Twips.h"
#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/ModalWindows.h"
#include "core/ui/TextFit.h"
#include "link/LinkDisplay.h"
#include "link/LinkEngine.h"
#include "setup/SetupCommands.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QHideEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

namespace kv {

namespace {
const QString BusyText = "The unit is busy with another request. Please try again.";
} // namespace

SetupWindow::SetupWindow(const QString& name, const QString& title, int writeListType,
                         bool ParameterReadFlags::*readFlag, SetupContext context)
    : QDialog(context.mainWindow, fixedDialogFlags(true)), ctx_(context), writeListType_(writeListType),
      readFlag_(readFlag)
{
    setObjectName(name);
    setWindowTitle(title);
    setModal(true);
    setFont(dialogFont(8.25, true));

    sscOK = new QPushButton("OK", this);
    sscOK->setObjectName("sscOK");
    sscOK->setAutoDefault(false);
    sscCancel = new QPushButton("Cancel", this);
    sscCancel->setObjectName("sscCancel");
    sscCancel->setAutoDefault(false);
    lblMailbox = new QLabel(this);
    lblMailbox->setObjectName("lblMailbox");
    lblMailbox->setVisible(false);
    connect(sscOK, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(sscCancel, &QPushButton::clicked, this, [this] { cancelClicked(); });

    runModal = [](SetupWindow& w) {
        if (!w.ctx_.modalWindows) {
            w.exec();
            return;
        }
        ModalWindows::Scope open(*w.ctx_.modalWindows, w.name(), w);
        w.exec();
    };
}

SetupWindow::~SetupWindow()
{
    if (ctx_.mailboxes.window(name()) == this)
        ctx_.mailboxes.setLoaded(name(), nullptr);
}

void SetupWindow::setLinkCaption(const QString& text)
{
    if (LinkDisplay* display = ctx_.engine.display())
        display->setLinkCaption(text);
}

bool SetupWindow::writing() const
{
    return ctx_.state.cmd.CommandListOwner == name() && IsWriteListType(ctx_.state.cmd.CommandListType)
        && CommandListBusy(ctx_.engine);
}

void SetupWindow::updateOkEnabled()
{
    sscOK->setEnabled(!ctx_.state.access.ReadOnlyAccess && !writing());
}

void SetupWindow::placeWindow() { PlaceDialog(this, ctx_.mainWindow); }

void SetupWindow::onMailbox(const QString& code)
{
    lblMailbox->setText(code);
    const std::optional<SetupCode> c = mailboxCode<SetupCode>(code);
    if (c == SetupCode::Ready)
        opened();
    else if (c == SetupCode::Written)
        written();
    else if (c == SetupCode::Failed)
        failed();
}

void SetupWindow::opened()
{
    setLinkCaption(QString());
    ctx_.engine.ui().SetPointer(Pointer::Default);
    writeOutstanding_ = false;
    fillControls();
    if (readFlag_)
        ctx_.state.shell.readFlags.*readFlag_ = true;
    placeWindow();
    lblMailbox->clear();
    updateOkEnabled();
    if (inModal_ || isVisible())
        return; // already shown (or about to be): the controls were refilled
    // Shown once the list's handler that posted "1" has returned: the
    // window's loop never holds up the engine's handler.
    inModal_ = true;
    QPointer<SetupWindow> self(this);
    const bool linkWasUp = ctx_.state.unit.LinkEstablished;
    ctx_.engine.ui().Post([self, linkWasUp] {
        if (!self)
            return;
        // Taken away, or the link it was read over went, before it could
        // show: not shown at all.
        const bool linkWent = linkWasUp && !self->ctx_.state.unit.LinkEstablished;
        if (!self->destroyAfterShow_ && !linkWent)
            self->runModal(*self);
        if (!self)
            return;
        self->inModal_ = false;
        if (self->destroyAfterShow_)
            self->deleteLater();
    });
}

void SetupWindow::destroyWhenDone()
{
    if (inModal_)
        destroyAfterShow_ = true;
    else
        deleteLater();
}

void SetupWindow::written()
{
    listEnded(true);
    if (writeOutstanding_ && heldOnlyOnceWritten_ && readFlag_)
        ctx_.state.shell.readFlags.*readFlag_ = true; // the unit holds what was written
    writeOutstanding_ = false;
    setLinkCaption(QString());
    ctx_.engine.ui().SetPointer(Pointer::Default);
    CancelCommandList(ctx_.state, name());
    lblMailbox->clear();
    updateOkEnabled();
    hideWindow();
}

void SetupWindow::failed()
{
    listEnded(false);
    writeOutstanding_ = false;
    setLinkCaption(QString());
    ctx_.engine.ui().SetPointer(Pointer::Default);
    if (readFlag_)
        ctx_.state.shell.readFlags.*readFlag_ = false;
    ShowParameterFailure(ctx_.engine);
    CancelCommandList(ctx_.state, name());
    updateOkEnabled();
    hideWindow();
    lblMailbox->clear();
}

void SetupWindow::okClicked()
{
    if (writing() || ctx_.state.access.ReadOnlyAccess) {
        updateOkEnabled();
        return;
    }
    // Boxes being edited settle first, as when the focus leaves them.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    if (!checkBeforeWrite())
        return;
    const QList<CommandLine> lines = prepareWrite();
    if (lines.isEmpty()) {
        hideWindow();
        return;
    }
    const RequestResult r = RequestCommandList(ctx_.engine, name(), writeListType_, lines);
    if (!r) {
        // Nothing was sent and nothing is held: the window stays open with the
        // user's values, so OK can be pressed again.
        ctx_.engine.ui().ShowPlatformMessage(MessageIcon::Exclamation, QString(),
                                             r.message.isEmpty() ? BusyText : r.message);
        updateOkEnabled();
        return;
    }
    commitWrite();
    writeOutstanding_ = true;
    writeLast_ = int(lines.size()) - 1;
    ctx_.engine.ui().SetPointer(Pointer::Hourglass);
    setLinkCaption("Writing...");
    updateOkEnabled();
}

bool SetupWindow::lastWriteLineSent() const
{
    const CommandListState& cmd = ctx_.state.cmd;
    return writeLast_ >= 0 && cmd.CommandListOwner == name() && cmd.CommandListSent >= writeLast_;
}

void SetupWindow::cancelClicked() { hideWindow(); }

void SetupWindow::hideWindow()
{
    if (hiding_)
        return;
    hiding_ = true;
    if (isVisible())
        done(QDialog::Rejected);
    else
        hide();
    hiding_ = false;
}

void SetupWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restored after a minimize, the window was open all along: the user
    // goes on where they were.
    if (event->spontaneous())
        return;
    aboutToShow();
    fitTexts();
    focusFirstControl();
    shown();
}

void SetupWindow::focusFirstControl()
{
    // Every opening starts at the first control of the window's tab order
    // that takes a value, as when the user tabs into the window: never on a
    // push button (a stray Enter would press OK and close the window), nor on
    // a tab bar or an option that is not the chosen one of its group.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || !w->isVisibleTo(this) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (qobject_cast<QPushButton*>(w) || qobject_cast<QTabWidget*>(w) || qobject_cast<QTabBar*>(w))
            continue;
        if (auto* option = qobject_cast<QRadioButton*>(w); option && !option->isChecked())
            continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

void SetupWindow::fitTexts()
{
    // Shown, the tab sets have laid out their pages: a page's width is known.
    const int before = width();
    fitWindowTexts(this);
    if (const int grown = width() - before; grown > 0) {
        // OK and Cancel stay at the bottom right.
        for (QPushButton* b : {sscOK, sscCancel})
            b->move(b->x() + grown, b->y());
        placeWindow();
    }
}

void SetupWindow::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return; // minimized: still open
    // Until the list ends with "2", the held values may not be the unit's.
    if (writeOutstanding_ && heldOnlyOnceWritten_ && readFlag_)
        ctx_.state.shell.readFlags.*readFlag_ = false;
    hidden();
}

void SetupWindow::reject()
{
    // Esc and the close box act as Cancel.
    hideWindow();
}

void SetupWindow::closeEvent(QCloseEvent* event)
{
    if (ctx_.state.logon.UnloadingSetupForms || hiding_) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    hideWindow();
}

namespace {
// The option buttons that exclude each other with `b`.
QList<QAbstractButton*> optionGroupOf(QAbstractButton* b)
{
    if (b->group())
        return b->group()->buttons();
    QList<QAbstractButton*> members;
    if (b->autoExclusive() && b->parentWidget())
        for (QRadioButton* r : b->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (r->autoExclusive())
                members << r;
    return members;
}
} // namespace

bool SetupWindow::focusNextPrevChild(bool next)
{
    QWidget* from = focusWidget();
    // Bounded by the number of controls: every step moves one place along the chain.
    for (qsizetype steps = findChildren<QWidget*>().size() + 1; steps > 0; --steps) {
        if (!QDialog::focusNextPrevChild(next))
            return false;
        auto* option = qobject_cast<QRadioButton*>(focusWidget());
        if (!option || option == from)
            return true;
        const QList<QAbstractButton*> group = optionGroupOf(option);
        if (from && group.contains(from))
            continue; // another button of the group just left
        if (!option->isChecked())
            for (QAbstractButton* b : group)
                if (b->isChecked() && b->isEnabled() && b->isVisibleTo(this)) {
                    b->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                    break;
                }
        return true;
    }
    return true;
}

void SetupWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) {
        updateOkEnabled();
        activated();
    }
}

} // namespace kv
