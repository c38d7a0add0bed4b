#include "core/ui/QtUiServices.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include "state/ProgramState.h"
#include "core/ui/DisInput.h"
#include "core/ui/FixedPitchFont.h"
#include "core/ui/MboxFrm.h"
#include "core/ui/ModalWindows.h"
#include "core/ui/OldFirmForm.h"
#include "core/ui/SysWarningForm.h"

#include <QApplication>
#include <QMessageBox>
#include <optional>

namespace kv {

QtUiServices::QtUiServices(QWidget* mainWindow) : mainWindow_(mainWindow) {}

QtUiServices::~QtUiServices() = default;

ProgramState& QtUiServices::state()
{
    if (state_)
        return *state_;
    if (!fallbackState_)
        fallbackState_ = std::make_unique<ProgramState>();
    return *fallbackState_;
}

int QtUiServices::ShowMessageBox(double widthTwips, double heightTwips, int lines, const QString& caption1,
                                 const QString& caption2, const QString& caption3, const QString& text)
{
    return MboxFrm::ShowMessageBox(&state().dialogs, mainWindow_, widthTwips, heightTwips, lines, caption1,
                                   caption2, caption3, text, modal_);
}

void QtUiServices::CloseMessageBox()
{
    MboxFrm::UnloadAll();
    if (modal_)
        modal_->closeAll(PlatformBoxName);
}

void QtUiServices::ShowWaitBox(const QString& text, const std::function<void()>& startTask)
{
    DisInput::ShowWaitBox(state(), this, mainWindow_, text, startTask, modal_);
}

void QtUiServices::CloseWaitBox()
{
    DisInput::UnloadAll();
}

void QtUiServices::ShowSystemWarning()
{
    SysWarningForm::ShowModal(state(), mailboxes_, this, mainWindow_, modal_);
}

void QtUiServices::ShowOldFirmwareWarning(bool modal)
{
    if (modal)
        OldFirmForm::ShowModal(state(), mainWindow_, modal_);
    else
        OldFirmForm::ShowModeless(state(), mainWindow_);
}

void QtUiServices::ShowPlatformMessage(MessageIcon icon, const QString& title, const QString& text)
{
    QMessageBox::Icon i = QMessageBox::NoIcon;
    switch (icon) {
    case MessageIcon::Critical: i = QMessageBox::Critical; break;
    case MessageIcon::Exclamation: i = QMessageBox::Warning; break;
    case MessageIcon::Information: i = QMessageBox::Information; break;
    case MessageIcon::Question: i = QMessageBox::Question; break;
    case MessageIcon::None: break;
    }
    QMessageBox box(i, title.isEmpty() ? QString("Kelvara II") : title, QString(), QMessageBox::Ok, mainWindow_);
    // Texts may carry file names and unit text: never rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setObjectName(PlatformBoxName);
    std::optional<ModalWindows::Scope> open;
    if (modal_)
        open.emplace(*modal_, PlatformBoxName, box);
    box.exec();
}

void QtUiServices::SetPointer(Pointer pointer)
{
    if (overridden_) {
        QApplication::restoreOverrideCursor();
        overridden_ = false;
    }
    if (pointer == Pointer::Hourglass) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        overridden_ = true;
    }
}

} // namespace kv

namespace kv {

namespace {

// A viewer opened over a modal window belongs to it, or the modal window would
// block it; when that window closes, the viewer passes to the main window and
// stays open where it was.
class ViewerHandOver : public QObject {
public:
    ViewerHandOver(QWidget* viewer, QWidget* owner, QWidget* heir) : QObject(viewer), viewer_(viewer), heir_(heir)
    {
        owner->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Hide || event->spontaneous())
            return false;
        watched->removeEventFilter(this);
        const QRect where = viewer_->geometry();
        viewer_->setParent(heir_, viewer_->windowFlags());
        viewer_->setGeometry(where);
        viewer_->show();
        deleteLater();
        return false;
    }

private:
    QWidget* viewer_;
    QPointer<QWidget> heir_;
};

} // namespace

bool QtUiServices::ShowTextFile(const QString& path)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return true;
    // No desktop viewer: the program's own read-only window, not modal.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QWidget* owner = QApplication::activeModalWidget();
    auto* window = new QDialog(owner ? owner : mainWindow_);
    if (owner)
        new ViewerHandOver(window, owner, mainWindow_);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(path);
    auto* text = new QPlainTextEdit(window);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(FixedPitchFont({"Courier New"}, 10));
    text->setPlainText(QString::fromUtf8(f.readAll()));
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(text);
    window->resize(text->fontMetrics().horizontalAdvance(QString(84, QLatin1Char('M'))), 600);
    window->show();
    return true;
}

} // namespace kv
