/*
 * Carries the life cycle every live window shares. The window registers itself as the loaded
 * mailbox window when constructed and unregisters when destroyed. runModal queues opened() and
 * then runs the modal loop. closingSteps runs unload() at most once, and only if activate() ran.
 * Close, the close box and done() all set closing_ first, which stops mailbox codes from reaching
 * the window.
 */
#include "livetests/ui/LiveWindow.h"

#include "state/ProgramState.h"
#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/FixedPitchFont.h"
#include "link/LinkDisplay.h"
#include "link/LinkEngine.h"
#include "link/TaskRequests.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>

namespace kv {

LiveWindow::LiveWindow(const QString& name, LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes,
                       QWidget* owner, Hooks hooks)
    : QDialog(owner, fixedDialogFlags(true)), engine_(engine), state_(engine.state()), ui_(ui),
      mailboxes_(mailboxes), owner_(owner), hooks_(std::move(hooks)), name_(name)
{
    setObjectName(name);
    setModal(true);
    lblMailbox = new QLabel(this);
    lblMailbox->setObjectName("lblMailbox");
    lblMailbox->hide();
    mailboxes_.setLoaded(name_, this);
}

LiveWindow::~LiveWindow()
{
    // The closing steps of a derived window ran in done() or runModal().
    closing_ = true;
    // Clears the registration only if it still points here, so a newer window of the same name
    // stays registered.
    if (mailboxes_.window(name_) == this)
        mailboxes_.setLoaded(name_, nullptr);
}

QFont LiveWindow::fixedFont(double points, bool bold)
{
    return FixedPitchFont({"Courier New"}, points, bold);
}

void LiveWindow::place()
{
    if (owner_)
        PlaceDialog(this, owner_);
}

void LiveWindow::runModal()
{
    // Queued with zero delay so it runs inside the modal loop, after the window is shown. If the
    // window closes first, closing_ keeps activate from running.
    QTimer::singleShot(0, this, [this] { opened(); });
    if (hooks_.runModal)
        hooks_.runModal(*this);
    else
        exec();
    // Does nothing when done() has already run the steps.
    closingSteps();
}

void LiveWindow::opened()
{
    if (closing_ || activated_)
        return;
    activated_ = true;
    activate();
}

void LiveWindow::done(int result)
{
    // Set before QDialog::done so that no mailbox code lands while the dialog ends.
    closing_ = true;
    QDialog::done(result);
    closingSteps();
}

void LiveWindow::closeEvent(QCloseEvent* event)
{
    // The close box takes the same path as Close instead of Qt's default close handling.
    event->ignore();
    done(0);
}

void LiveWindow::closingSteps()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    closing_ = true;
    // A window closed before activate ran has nothing to undo.
    if (activated_)
        unload();
}

void LiveWindow::onMailbox(const QString& code)
{
    if (code.isEmpty() || closing_)
        return;
    // The label holds the code only while mailbox() runs.
    lblMailbox->setText(code);
    mailbox(code);
    lblMailbox->clear();
}

void LiveWindow::loading(bool on)
{
    if (LinkDisplay* d = engine_.display())
        d->setLinkCaption(on ? "Loading..." : QString());
    ui_.SetPointer(on ? Pointer::Hourglass : Pointer::Default);
}

void LiveWindow::setMonitorMode(PollMode mode) { SetPollMode(state_.unit, mode); }

QString LiveWindow::refusalText(const RequestResult& r)
{
    // An empty message falls back to the busy text.
    return r.message.isEmpty() ? QString("The unit is busy. Please try again.") : r.message;
}

void LiveWindow::refused(const RequestResult& r)
{
    ui_.ShowPlatformMessage(MessageIcon::Exclamation, QString(), refusalText(r));
}

} // namespace kv
