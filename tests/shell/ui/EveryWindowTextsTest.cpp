// Every window the program opens shows its texts whole at the font it is drawn
// in: the whole program against the simulated unit on its serial line, each
// menu entry taken in turn, each window the registry holds, the capture
// viewer's content filters with a search's result, the warning dialog in each
// of its kinds and the wait box; every window shown is measured on each page
// of its tab sets, then closed.

#include "core/ui/QtUiServices.h"
#include "link/ui/Frontpanel.h"
#include "remotefiles/SegmentedDownload.h"
#include "state/DialogState.h"
#include "shell/ui/MDIMenu.h"
#include "support/OutsideProgram.h"
#include "support/SimProgram.h"
#include "support/TextFits.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Answers every dialog the program shows: notes its cut texts under its name,
// runs what the test asks of it while it is shown, then closes it.
struct WindowWalker : QObject {
    QMap<QString, QStringList> cut;
    QStringList seen;
    int visits = 0;
    QHash<QString, std::function<void(QDialog&)>> inside;

    WindowWalker() { qApp->installEventFilter(this); }
    ~WindowWalker() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* d = qobject_cast<QDialog*>(o);
        if (e->type() != QEvent::Show || !d || !d->isWindow())
            return false;
        // Measured once what the window does as it is shown has run.
        QPointer<QDialog> p(d);
        QTimer::singleShot(0, this, [this, p] {
            QTimer::singleShot(0, this, [this, p] {
                if (p && p->isVisible())
                    visit(*p);
            });
        });
        return false;
    }

    void measure(const QString& name, QWidget* w)
    {
        if (!seen.contains(name))
            seen << name;
        for (const QString& line : kvtest::cutTextsOnEveryPage(w))
            if (!cut[name].contains(line))
                cut[name] << line;
    }

    void visit(QDialog& d)
    {
        ++visits;
        // Qt's own boxes lay themselves out.
        if (!qobject_cast<QMessageBox*>(&d) && !qobject_cast<QFileDialog*>(&d))
            measure(d.objectName(), &d);
        QPointer<QDialog> p(&d);
        if (auto f = inside.value(d.objectName()))
            f(d);
        if (p && p->isVisible())
            p->done(0);
    }

    // The windows opened inside the main window (beside its panels), each
    // measured and closed.
    QList<QMdiSubWindow*> panels;
    void measureInnerWindows(QMdiArea* area)
    {
        for (QMdiSubWindow* s : area->subWindowList())
            if (s->widget() && s->isVisible() && !panels.contains(s)) {
                measure(s->widget()->objectName(), s->widget());
                s->close();
            }
    }

    QString report() const
    {
        QStringList lines;
        for (auto it = cut.begin(); it != cut.end(); ++it)
            if (!it.value().isEmpty())
                lines << it.key() + " -> " + it.value().join(" | ");
        return lines.join("\n");
    }
};

struct EveryWindowTexts : ::testing::Test, kvtest::SimProgramWith<QtUiServices> {
    WindowWalker walker;

    void SetUp() override
    {
        ASSERT_TRUE(make(true));
        app->execDialog = [](QDialog& d) { return d.exec(); };
        ASSERT_TRUE(kvtest::StartProgram(*app));
        app->state.timeouts.TimerIntervalMs = 50;
        app->frontpanel()->startTimer1();
        ASSERT_TRUE(linkUp());
        app->state.access.ReadOnlyAccess = false;
        walker.panels = app->windowArea()->subWindowList();
        // Remote Data is offered once a status poll has seen the flash drive.
        ASSERT_TRUE(kvtest::WaitUntil([&] { return app->menuEntry("MDownload")->isEnabled(); }));
    }
    void TearDown() override { closeProgram(); }

    // Takes a menu entry as the user would, once its menu has opened, and
    // waits for the windows it shows to have been measured and closed.
    bool takeEntry(QAction* entry)
    {
        if (auto* menu = qobject_cast<QMenu*>(entry->parent()))
            emit menu->aboutToShow();
        if (!entry->isEnabled())
            return false;
        const int before = walker.visits;
        entry->trigger();
        waitForVisit(before);
        walker.measureInnerWindows(app->windowArea());
        return true;
    }

    // Every entry taken here opens a window, or a box that says why not.
    void waitForVisit(int before)
    {
        EXPECT_TRUE(kvtest::WaitUntil(
            [&] { return walker.visits > before && app->modalWindows().openNames().isEmpty(); }));
    }

    void openWindow(const QString& name)
    {
        const int before = walker.visits;
        app->showWindow(name);
        if (QWidget* w = app->openWindow(name)) {
            // A window that is not modal stays open until it is closed.
            walker.measure(name, w);
            app->closeWindow(name);
            return;
        }
        waitForVisit(before);
        walker.measureInnerWindows(app->windowArea());
    }

    // The warning dialog of the kind its texts choose.
    void warn(const QString& info, const QString& alert, const QString& question)
    {
        DialogState& d = app->state.dialogs;
        d.WarningInfoText = info;
        d.WarningAlertText = alert;
        d.WarningQuestionText = question;
        const int before = walker.visits;
        app->ui().ShowSystemWarning();
        waitForVisit(before);
        d.WarningInfoText.clear();
        d.WarningAlertText.clear();
        d.WarningQuestionText.clear();
    }
};

QList<QAction*> entriesOf(QMenu* menu)
{
    QList<QAction*> out;
    for (QAction* a : menu->actions()) {
        if (a->menu())
            out += entriesOf(a->menu());
        else if (!a->isSeparator() && !a->isCheckable())
            out << a;
    }
    return out;
}

TEST_F(EveryWindowTexts, EveryWindowShowsItsTextsWhole)
{
    MDIMenu* main = app->mainWindow();
    walker.measure("MDIMenu", main);

    // What takes the link or the program down, or changes only the main
    // window's panels, opens no window to measure.
    const QStringList noWindow{"MFileExit", "MCommDial", "MCommHang", "MCommInit", "MReScan",
                               "DispC15",   "DispCHr",   "DispRT"};
    QStringList disabled;
    for (QAction* top : main->menuBar()->actions()) {
        if (!top->menu())
            continue;
        for (QAction* entry : entriesOf(top->menu())) {
            if (noWindow.contains(entry->objectName()))
                continue;
            if (!takeEntry(entry))
                disabled << entry->objectName();
        }
    }
    // Each window the registry holds, asked for again while the unit was
    // still busy with what the one before it did.
    for (int round = 0; round < 3; ++round)
        for (const QString& name : app->registeredWindows())
            if (!walker.seen.contains(name))
                openWindow(name);

    // A capture file in the viewer, and each of its content filters on it
    // with the result of a search shown.
    for (const char* name : {"FilterCauseCode", "FilterCnctTime", "FilterCalledNumber", "FilterCallingNumber",
                             "FilterCRValue"})
        walker.inside[name] = [this, name](QDialog& filter) {
            if (auto* find = filter.findChild<QPushButton*>("butFind"); find && find->isEnabled())
                find->click();
            // As drawn: what the search changed is taken up before painting.
            QCoreApplication::processEvents();
            walker.measure(name, &filter);
        };
    const QString capture = QString(KELVARA_TEST_DATA) + "/pri/KVA_0001.DAT";
    main->chooseFiles = [capture] { return QStringList{capture}; };
    for (const char* filter : {"MCauseCode", "MConnectTime", "MCalledNumber", "MCallingNumber", "MCallReference"}) {
        auto once = std::make_shared<bool>(true);
        walker.inside["OpenFile"] = [this, filter, once](QDialog& viewer) {
            QAction* entry = viewer.findChild<QAction*>(filter);
            if (!entry || !*once)
                return;
            *once = false;
            // The filter takes over once the capture has loaded.
            const int before = walker.visits;
            const bool handedOver = kvtest::WaitUntil([&] {
                entry->trigger();
                return walker.visits > before;
            });
            EXPECT_TRUE(handedOver) << filter;
        };
        takeEntry(main->action("MFileOpen"));
        EXPECT_TRUE(kvtest::WaitUntil([&] { return app->modalWindows().openNames().isEmpty(); }));
    }
    walker.inside.remove("OpenFile");

    // The warning dialog: the connection warning, an alert, the download question.
    warn("\r\nYou are currently connected via the TCP/IP Ethernet link.\r\n"
         "If you change Ethernet Settings your current\r\nconnection will be terminated.\r\n",
         {}, {});
    warn({}, "The flash drive is busy. Please try again later.", {});
    for (int files : {1, 120})
        warn({}, {}, DownloadQuestion(files, "KVA_0001.DAT", 123456789, 2400));
    // The wait box.
    for (const char* text : {"Initializing Modem.", "Disconnecting from Server."}) {
        const int before = walker.visits;
        app->ui().ShowWaitBox(text, {});
        waitForVisit(before);
    }

    EXPECT_EQ(walker.report().toStdString(), "");
    // The interface settings, which the simulated unit's status leaves
    // disabled, are measured in the interface setup windows' tests.
    const QStringList measuredElsewhere{"MSGPRSSettings"};
    QStringList missed;
    for (const QString& name : disabled + app->registeredWindows() + QStringList{"SysWarningForm", "DisInput"})
        if (!walker.seen.contains(name) && !measuredElsewhere.contains(name))
            missed << name;
    EXPECT_EQ(missed.join(", ").toStdString(), "");
}

} // namespace
