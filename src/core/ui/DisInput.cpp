/*
 * A modal wait box. Constructing it sets the hourglass pointer and WaitBoxOpen and adds it to a
 * static list. Unloading goes through done(), directly or from unload or UnloadAll, and resets the
 * pointer and the flag once, guarded by unloaded_. ShowWaitBox runs the task before exec(), so a
 * task that unloads the box at once makes exec() return straight away.
 */
#include "core/ui/DisInput.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/Twips.h"
#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/ModalWindows.h"

#include <QCloseEvent>
#include <QLabel>
#include <optional>

namespace kv {

// Entries become null as boxes are deleted.
QList<QPointer<DisInput>> DisInput::open_;

DisInput::DisInput(ProgramState& state, UiServices* ui, QWidget* mainWindow)
    : QDialog(mainWindow, fixedDialogFlags(false)), state_(state), ui_(ui)
{
    setObjectName(WindowName::DisInput);
    setWindowTitle("Kelvara");
    setModal(true);
    setFixedSizeTwips(this, 4635, 1020);

    imgWarn = new QLabel(this);
    imgWarn->setObjectName("imgWarn");
    setGeometryTwips(imgWarn, 480, 120, 870, 870);
    imgWarn->setPixmap(warningPicture(twipsToPixels(870), twipsToPixels(870)));

    lblMessage = makeLabel(this, "lblMessage", QString(), dialogFont(8.25, false), Colours::Navy, false);
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setAttribute(Qt::WA_TranslucentBackground);
    setGeometryTwips(lblMessage, 960, 360, 3255, 375);

    if (ui_)
        ui_->SetPointer(Pointer::Hourglass);
    PlaceDialog(this, mainWindow);
    state_.windows.WaitBoxOpen = true;
    // The box is lifted after PlaceDialog, so the 400-twip shift applies to the placed position.
    move(x(), y() - twipsToPixels(400));
    open_.append(this);
}

DisInput::~DisInput()
{
    if (!unloaded_) {
        // A box destroyed without being unloaded still clears WaitBoxOpen.
        unloaded_ = true;
        state_.windows.WaitBoxOpen = false;
    }
    open_.removeAll(QPointer<DisInput>(this));
    // Also drops null entries left by other boxes already deleted.
    open_.removeAll(QPointer<DisInput>());
}

void DisInput::setMessage(const QString& text)
{
    lblMessage->setText(normalizedLineBreaks(text));
}

void DisInput::unload()
{
    if (!unloaded_)
        done(0);
}

void DisInput::done(int result)
{
    if (!unloaded_) {
        unloaded_ = true;
        if (ui_)
            ui_->SetPointer(Pointer::Default);
        state_.windows.WaitBoxOpen = false;
    }
    QDialog::done(result);
}

int DisInput::exec()
{
    if (unloaded_)
        return 0;
    return QDialog::exec();
}

void DisInput::closeEvent(QCloseEvent* event)
{
    // Until the box is unloaded, a window-system close is ignored.
    if (unloaded_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void DisInput::ShowWaitBox(ProgramState& state, UiServices* ui, QWidget* mainWindow, const QString& text,
                           const std::function<void()>& startTask, ModalWindows* modal)
{
    QPointer<DisInput> box = new DisInput(state, ui, mainWindow);
    box->setMessage(text);
    if (startTask)
        startTask();
    // Checked again because the task may have destroyed the box, which nulls the QPointer.
    if (box) {
        std::optional<ModalWindows::Scope> open;
        if (modal)
            open.emplace(*modal, box->objectName(), *box);
        box->exec();
    }
    if (box)
        box->deleteLater();
}

void DisInput::UnloadAll()
{
    // Iterates a copy so that boxes deleted while unloading do not change the list being walked.
    const QList<QPointer<DisInput>> boxes = open_;
    for (const QPointer<DisInput>& b : boxes) {
        if (b)
            b->unload();
    }
}

} // namespace kv
