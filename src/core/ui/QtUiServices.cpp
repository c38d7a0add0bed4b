#include "core/ui/QtUiServices.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace kv {

int QtUiServices::ShowMessageBox(double, double, int, const QString& caption1, const QString& caption2,
                                 const QString& caption3, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, "Kelvara", text, QMessageBox::NoButton, mainWindow_);
    QList<QPushButton*> buttons;
    if (caption1.isEmpty()) {
        buttons << box.addButton("OK", QMessageBox::AcceptRole);
    } else {
        buttons << box.addButton(caption1, QMessageBox::AcceptRole);
        if (!caption2.isEmpty()) {
            buttons << box.addButton(caption2, QMessageBox::RejectRole);
            if (!caption3.isEmpty())
                buttons << box.addButton(caption3, QMessageBox::RejectRole);
        }
    }
    box.exec();
    const int index = int(buttons.indexOf(static_cast<QPushButton*>(box.clickedButton())));
    return index < 0 ? 0 : index + 1;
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
    QMessageBox box(i, title.isEmpty() ? QString("Kelvara II") : title, text, QMessageBox::Ok, mainWindow_);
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
