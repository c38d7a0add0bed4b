// Kelvara Desktop: companion program of the Kelvara II line monitor.

#include "core/ProgramSettings.h"
#include "core/QSettingsStore.h"
#include "core/ui/QtUiServices.h"
#include "link/LinkEngine.h"
#include "link/ui/Frontpanel.h"
#include "link/ui/QtLines.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("Kelvara II");
    app.setOrganizationName("Kelvara II");

    kv::ProgramState state;
    kv::QSettingsStore store;
    kv::QtSerialLine serial;
    kv::QtSocketLine socket;
    kv::QtUiServices ui;
    kv::LinkEngine engine(state, serial, socket, ui);

    QMainWindow mainWindow;
    mainWindow.setObjectName("MDIMenu");
    mainWindow.setWindowTitle("Kelvara II  -  Remote T1 Monitor and Alarm");
    auto* mdi = new QMdiArea(&mainWindow);
    mainWindow.setCentralWidget(mdi);
    ui.setMainWindow(&mainWindow);
    auto* front = new kv::Frontpanel(engine);
    QMdiSubWindow* sub = mdi->addSubWindow(front, Qt::FramelessWindowHint);
    sub->move(0, 0);
    mainWindow.resize(1024, 700);
    mainWindow.show();

    engine.InitLinkModule([&] { kv::LoadPortSettings(store, state.port); });
    engine.OpenLink();
    if (state.port.ConnectionType == 0)
        front->setLinkCaption("No Serial Port Assigned");
    engine.TimeoutTicks = 0;
    front->startTimer1();
    engine.StartTask(kv::Task::Link);
    return app.exec();
}
