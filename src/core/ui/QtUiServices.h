#pragma once
// Message boxes and the mouse pointer for the program's windows.

#include "core/UiServices.h"

class QWidget;

namespace kv {

class QtUiServices : public UiServices {
public:
    explicit QtUiServices(QWidget* mainWindow = nullptr) : mainWindow_(mainWindow) {}
    void setMainWindow(QWidget* w) { mainWindow_ = w; }

    int ShowMessageBox(double widthTwips, double heightTwips, int lines, const QString& caption1,
                       const QString& caption2, const QString& caption3, const QString& text) override;
    void ShowPlatformMessage(MessageIcon icon, const QString& title, const QString& text) override;
    void SetPointer(Pointer pointer) override;

private:
    QWidget* mainWindow_;
    bool overridden_ = false;
};

} // namespace kv
