#include "shell/ui/MDIMenu.h"

#include "core/ProgramSettings.h"
#include "state/ProgramState.h"
#include "core/Twips.h"
#include "core/UiServices.h"
#include "shell/ui/ControlsForm.h"
#include "link/LinkEngine.h"
#include "core/Mailbox.h"
#include "link/Session.h"
#include "link/StatusPoll.h"
#include "link/Terminal.h"
#include "link/TaskRequests.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QMenuBar>
#include <QScreen>

namespace kv {

MDIMenu::MDIMenu(ProgramState& state, LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes,
                 QWidget* parent)
    : QMainWindow(parent), state_(state), engine_(engine), ui_(ui), mailboxes_(mailboxes)
{
    setObjectName("MDIMenu");
    setWindowTitle(MainCaptionAtCreate);
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName("MDIClient");
    mdi_->setBackground(QColor(128, 128, 128));
    setCentralWidget(mdi_);
    buildMenus();

    for (QTimer* t : {&Opt1Hrdw1Timer, &RptTimer, &WaitTimer})
        t->setSingleShot(true);
    Opt1Hrdw1Timer.setObjectName("Opt1Hrdw1Timer");
    RptTimer.setObjectName("RptTimer");
    WaitTimer.setObjectName("WaitTimer");
    connect(&Opt1Hrdw1Timer, &QTimer::timeout, this, [this] { onOpt1Timer(); });
    connect(&RptTimer, &QTimer::timeout, this, [this] { onRptTimer(); });
    connect(&WaitTimer, &QTimer::timeout, this, [this] { onWaitTimer(); });

    // The front panel returns to its normal state whenever it is activated.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (w && frontpanel_ && w->widget() == frontpanel_ && (w->isMinimized() || w->isMaximized()))
            w->showNormal();
    });
}

// ---------------------------------------------------------------- menu tree

QMenu* MDIMenu::addMenu(QMenu* parent, const QString& name, const QString& caption)
{
    QMenu* m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    menus_[name] = m;
    return m;
}

QAction* MDIMenu::addEntry(QMenu* menu, const QString& name, const QString& caption, std::function<void()> onClick)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    actions_[name] = a;
    if (onClick)
        connect(a, &QAction::triggered, this, [onClick] { onClick(); });
    return a;
}

void MDIMenu::buildMenus()
{
    QMenu* file = addMenu(nullptr, "MFile", "&File");
    addEntry(file, "MFileOpen", "&Open", [this] { fileOpen(); });
    file->addSeparator();
    addEntry(file, "MFilePrint", "Print...", [this] { filePrint(); });
    file->addSeparator();
    addEntry(file, "MFileExit", "E&xit", [this] { close(); });

    QMenu* opt = addMenu(nullptr, "MOpt", "&Options");
    addEntry(opt, "MOptSerial", "Communication &Port...", [this] {
        ui_.SetPointer(Pointer::Hourglass);
        open("PortConfig");
    });
    addEntry(opt, "MOptModem", "&Modem Config...", [this] { open("ModemCntl"); });
    opt->addSeparator();
    auto tick = [this](QMenu* m, const QString& name, const QString& caption, bool StartupOptions::*member) {
        QAction* a = addEntry(m, name, caption, {});
        a->setCheckable(true);
        connect(a, &QAction::toggled, this, [this, member](bool on) { state_.shell.options.*member = on; });
    };
    tick(opt, "MOptInit", "&Initialize Modem At Startup", &StartupOptions::InitAtStartup);
    tick(opt, "MOptStartTerm", "Activate &Terminal At Startup", &StartupOptions::TermAtStartup);
    tick(opt, "MOptStartDial", "&Dial At Startup", &StartupOptions::DialAtStartup);
    opt->addSeparator();
    tick(opt, "MOptSaveSet", "&Save Settings on Exit", &StartupOptions::SaveOnExit);
    actions_["MOptSaveSet"]->setChecked(true);

    QMenu* comm = addMenu(nullptr, "MComm", "&Communications");
    QAction* term = addEntry(comm, "MTermActive", "&Terminal Active", [this] { commEntry("MTermActive"); });
    term->setCheckable(true);
    comm->addSeparator();
    addEntry(comm, "MCommDial", "&Dial", [this] { commEntry("MCommDial"); });
    addEntry(comm, "MCommHang", "&Hangup", [this] { commEntry("MCommHang"); });
    addEntry(comm, "MCommInit", "&Initialize Modem", [this] { commEntry("MCommInit"); });
    comm->addSeparator();
    addEntry(comm, "MReScan", "&Scan Daisy Chain", [this] { commEntry("MReScan"); });
    connect(comm, &QMenu::aboutToShow, this, [this] { onCommMenuOpening(); });

    QMenu* view = addMenu(nullptr, "MView", "&View");
    addEntry(view, "DispC15", "Current &15-minute", [this] { viewEntry(0); });
    addEntry(view, "DispCHr", "Current &Hour", [this] { viewEntry(1); });
    addEntry(view, "DispRT", "Running &Total", [this] { viewEntry(2); });

    QMenu* history = addMenu(nullptr, "MHistory", "H&istory");
    addEntry(history, "MH15m", "Last &24 hours", [this] { historyEntry(false, 0); });
    addEntry(history, "MHHour", "Last &7 days", [this] { historyEntry(false, 1); });

    QMenu* graph = addMenu(nullptr, "MGraph", "&Graph");
    addEntry(graph, "MG15m", "Last &24 hours", [this] { historyEntry(true, 0); });
    addEntry(graph, "MGHour", "Last &7 days", [this] { historyEntry(true, 1); });

    QMenu* setup = addMenu(nullptr, "MSetup", "&Setup");
    QMenu* events = addMenu(setup, "MEvents", "E&vents");
    addEntry(events, "MMisc", "&Miscellaneous", [this] { setupEntry("MMisc"); });
    addEntry(events, "MNetwork", "&Network", [this] { setupEntry("MNetwork"); });
    addEntry(events, "MSite", "&Site", [this] { setupEntry("MSite"); });
    setup->addSeparator();
    addEntry(setup, "MSCall", "&Call Operation", [this] { setupEntry("MSCall"); });
    addEntry(setup, "MSMisc", "&Miscellaneous", [this] { setupEntry("MSMisc"); });
    setup->addSeparator();
    QMenu* security = addMenu(setup, "MSecurity", "&Security");
    addEntry(security, "MSUnitPwrd", "Local &Password Setup", [this] { localPasswordEntry(); });
    addEntry(security, "MRemotePass", "&Remote Access Password", [this] { remoteAccessPasswordEntry(); });
    setup->addSeparator();
    addEntry(setup, "MSGPRSSettings", "&GPRS Settings", [this] { interfaceSettingsEntry(); });
    connect(setup, &QMenu::aboutToShow, this, [this] { onSetupMenuOpening(); });

    QMenu* app = addMenu(nullptr, "MApplication", "&Application");
    addEntry(app, "MISDN", "&Primary Rate D-Channel Capture", [this] { applicationEntry("MISDN"); });
    addEntry(app, "MBERTesting", "&BER Testing", [this] { applicationEntry("MBERTesting"); });
    addEntry(app, "MFuncTraf", "&Signaling", [this] { applicationEntry("MFuncTraf"); });
    addEntry(app, "MCaptSig", "24 Channel Signaling &Capture ", [this] { applicationEntry("MCaptSig"); });
    addEntry(app, "MScCaptSig", "Single C&hannel Signaling", [this] { applicationEntry("MScCaptSig"); });
    addEntry(app, "MChanScan", "Channel Sc&an", [this] { applicationEntry("MChanScan"); });
    connect(app, &QMenu::aboutToShow, this, [this] { onApplicationMenuOpening(); });

    QMenu* flash = addMenu(nullptr, "MFlashMenu", "Flash &Drive");
    addEntry(flash, "MDownload", "&Remote Data", [this] { remoteDataEntry(); });
    flash->addSeparator();
    addEntry(flash, "MFlashDrive", "Flash Drive &Space", [this] { open("FlashDrive"); });

    QMenu* help = addMenu(nullptr, "MHelp", "&Help");
    addEntry(help, "MHelpAbout", "&About Kelvara II", [this] { open("HelpAbout"); });
    addEntry(help, "MSupport", "&Support", [this] { open("Support"); });

    for (const char* name : {"MView", "MHistory", "MGraph", "MSetup", "MApplication", "MFlashDrive"})
        setEntryEnabled(name, false);
}

void MDIMenu::setEntryEnabled(const QString& name, bool enabled)
{
    if (QAction* a = actions_.value(name)) {
        if (a->isEnabled() != enabled)
            a->setEnabled(enabled);
    } else if (QMenu* m = menus_.value(name)) {
        if (m->menuAction()->isEnabled() != enabled)
            m->menuAction()->setEnabled(enabled);
    }
}

bool MDIMenu::entryEnabled(const QString& name) const
{
    if (QAction* a = actions_.value(name))
        return a->isEnabled();
    if (QMenu* m = menus_.value(name))
        return m->menuAction()->isEnabled();
    return false;
}

void MDIMenu::setEntryCaption(const QString& name, const QString& caption)
{
    QAction* a = actions_.value(name);
    if (!a && menus_.value(name))
        a = menus_.value(name)->menuAction();
    if (a && a->text() != caption)
        a->setText(caption);
}

QString MDIMenu::entryCaption(const QString& name) const
{
    if (QAction* a = actions_.value(name))
        return a->text();
    if (QMenu* m = menus_.value(name))
        return m->title();
    return {};
}

void MDIMenu::showOptionTicks()
{
    const StartupOptions o = state_.shell.options;
    actions_["MOptInit"]->setChecked(o.InitAtStartup);
    actions_["MOptStartTerm"]->setChecked(o.TermAtStartup);
    actions_["MOptStartDial"]->setChecked(o.DialAtStartup);
    actions_["MOptSaveSet"]->setChecked(o.SaveOnExit);
}

void MDIMenu::captionForConnection()
{
    if (state_.port.ConnectionType == 100) {
        setEntryCaption("MOptStartDial", "Connect at Startup");
        setEntryCaption("MCommDial", "Connect");
        setEntryCaption("MCommHang", "Disconnect");
        setEntryEnabled("MCommInit", false);
    } else {
        setEntryCaption("MOptStartDial", "&Dial At Startup");
        setEntryCaption("MCommDial", "&Dial");
        setEntryCaption("MCommHang", "&Hangup");
    }
}

// ---------------------------------------------------------------- panels

QMdiSubWindow* MDIMenu::addPanel(QWidget* panel)
{
    QMdiSubWindow* sub = mdi_->addSubWindow(panel, Qt::FramelessWindowHint);
    sub->setObjectName(panel->objectName() + "Window");
    sub->setOption(QMdiSubWindow::RubberBandMove, false);
    return sub;
}

void MDIMenu::setPanels(QWidget* frontpanel, ControlsForm* controls, QWidget* results, QWidget* events)
{
    frontpanel_ = frontpanel;
    controls_ = controls;
    results_ = results;
    events_ = events;
    // The panels' own sizes, before the frames of the client area take them.
    frontSize_ = frontpanel ? frontpanel->size() : QSize();
    resultsSize_ = results ? results->size() : QSize();
    eventsSize_ = events ? events->size() : QSize();
}

namespace {
QMdiSubWindow* frameOf(QWidget* w) { return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr; }

void setFrameGeometry(QWidget* panel, const QRect& r)
{
    if (QMdiSubWindow* sub = frameOf(panel))
        sub->setGeometry(r);
    else if (panel)
        panel->setGeometry(r);
}
} // namespace

void MDIMenu::placePanels()
{
    if (!frontpanel_)
        return;
    const QSize front = frontSize_;
    const QSize resultsSize = resultsSize_;
    setFrameGeometry(frontpanel_, {QPoint(0, 0), front});
    // The results panel takes the rest of the width, the events panel the full width under it.
    const int mainWidth = twipsToPixels(MainClientWidth);
    if (results_) {
        const int width = std::max(1, mainWidth - front.width() - twipsToPixels(120));
        setFrameGeometry(results_, {front.width(), 0, width, resultsSize.height()});
    }
    if (controls_)
        setFrameGeometry(controls_, controls_->loadGeometry(front, resultsSize));
    if (events_)
        setFrameGeometry(events_, {0, resultsSize.height(), mainWidth - twipsToPixels(120), eventsSize_.height()});
}

void MDIMenu::tilePanels()
{
    if (!frontpanel_)
        return;
    const QSize front = frontSize_;
    const int resultsHeight = resultsSize_.height();
    if (QMdiSubWindow* s = frameOf(frontpanel_))
        s->move(0, 0);
    if (QMdiSubWindow* s = frameOf(controls_))
        s->move(0, front.height());
    if (QMdiSubWindow* s = frameOf(results_))
        s->move(front.width(), 0);
    if (QMdiSubWindow* s = frameOf(events_))
        s->move(0, resultsHeight);
}

// ---------------------------------------------------------------- window events

void MDIMenu::loadWindow()
{
    ShellState& sh = state_.shell;
    sh.MainWindowReady = false;

    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int frameHeight = int(pixelsToTwips(menuBar()->sizeHint().height()));
    const int frameWidth = 0;
    sh.WindowFrameHeight = frameHeight;
    sh.WindowFrameWidth = frameWidth;
    const MainPlacement p = MainWindowLoadPlacement(int(pixelsToTwips(avail.width())),
                                                    int(pixelsToTwips(avail.height())), frameWidth, frameHeight);
    sh.SmallScreenLayout = p.smallScreen;
    setWindowState(Qt::WindowNoState);
    resize(twipsToPixels(p.width), twipsToPixels(p.height));
    move(avail.left() + twipsToPixels(p.left), avail.top() + twipsToPixels(p.top));

    // Per-run state of the link, the logins and the remote files.
    sh.Opt1TimerAction = 0;
    StartNewSession(state_);
    state_.logon.UnitResponding = false;
    state_.poll.PreviousPollNonZero = false;
    if (sh.general.DownloadDirectory.isEmpty())
        sh.general.DownloadDirectory = DefaultDownloadDirectory();
    setEntryEnabled("MRemotePass", true);
    setEntryEnabled("MSUnitPwrd", true);
    setEntryEnabled("MDownload", false);
    setEntryEnabled("MFlashMenu", false);

    sh.MainWindowReady = true;
}

void MDIMenu::onResize()
{
    const ShellState& sh = state_.shell;
    if (!sh.MainWindowReady || sh.SmallScreenLayout || resizing_)
        return;
    resizing_ = true;
    if (isMaximized()) {
        setWindowTitle(MainCaption);
        tilePanels();
    } else if (isMinimized()) {
        setWindowTitle(MinimisedCaption);
    } else {
        const QSize fixed(twipsToPixels(MainClientWidth) + twipsToPixels(sh.WindowFrameWidth),
                          twipsToPixels(sh.WindowFrameHeight + 6830 + 120));
        if (size() != fixed)
            resize(fixed);
        setWindowTitle(MainCaption);
    }
    resizing_ = false;
}

void MDIMenu::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    onResize();
}

void MDIMenu::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        onResize();
}

void MDIMenu::closeEvent(QCloseEvent* event)
{
    // Closing is never refused.
    if (!unloaded_) {
        unloaded_ = true;
        engine_.SetRts(false);
        if (onUnload)
            onUnload();
    }
    event->accept();
}

// ---------------------------------------------------------------- menu-opening rules

void MDIMenu::onCommMenuOpening()
{
    CommMenuState s;
    s.dial = entryEnabled("MCommDial");
    s.hangup = entryEnabled("MCommHang");
    s.initModem = entryEnabled("MCommInit");
    s.rescan = entryEnabled("MReScan");
    s = CommMenuOnOpen(s, state_.port.ConnectionType, engine_.socket().state(), engine_.serial().isOpen());
    setEntryEnabled("MCommDial", s.dial);
    setEntryEnabled("MCommHang", s.hangup);
    setEntryEnabled("MCommInit", s.initModem);
    setEntryEnabled("MReScan", s.rescan);
    // Raw keys need full access: the terminal opens only when allowed, and closes always.
    setEntryEnabled("MTermActive", TerminalAllowed(state_) || (windowOpen && windowOpen("TermScrn")));
}

void MDIMenu::onSetupMenuOpening()
{
    const int siteIndex = controls_ ? controls_->cbxSite->currentIndex() : -1;
    const SetupMenuState s = SetupMenuOnOpen(text(inputs.interfaceOptionText), siteIndex,
                                             number(inputs.unitStatusFlags));
    setEntryEnabled("MSCall", s.callOperation);
    setEntryCaption("MSGPRSSettings", s.interfaceCaption);
    setEntryEnabled("MSGPRSSettings", s.interfaceEnabled);
}

void MDIMenu::onApplicationMenuOpening()
{
    const ApplicationMenuState s = ApplicationMenuOnOpen(number(inputs.unitStatusFlags), state_.unit.StatusWord,
                                                         number(inputs.framingMode),
                                                         number(inputs.framingFormat));
    setEntryEnabled("MISDN", s.priCapture);
    setEntryCaption("MFuncTraf", s.signalingCaption);
    setEntryCaption("MCaptSig", s.signalingCaptureCaption);
    setEntryEnabled("MFuncTraf", s.signaling);
    setEntryEnabled("MCaptSig", s.signalingCapture);
    setEntryEnabled("MScCaptSig", s.singleChannel);
    setEntryEnabled("MChanScan", s.channelScan);
}

// ---------------------------------------------------------------- entries

void MDIMenu::open(const QString& window)
{
    if (showWindow)
        showWindow(window);
}

void MDIMenu::waitBox(const QString& message, const std::function<void()>& startTask)
{
    if (showWaitBox)
        showWaitBox(message, startTask);
    else if (startTask)
        startTask();
}

bool MDIMenu::taskAvailable(int code) const
{
    return !inputs.taskAvailable || inputs.taskAvailable(code);
}

void MDIMenu::fileOpen()
{
    QStringList paths;
    if (chooseFiles) {
        paths = chooseFiles();
    } else {
        paths = QFileDialog::getOpenFileNames(this, "Open", QString(), OpenFilter);
    }
    if (paths.isEmpty())
        return;
    openFileNames(JoinOpenFileNames(paths));
}

void MDIMenu::openFileNames(const QString& names)
{
    state_.shell.OpenFileNames = names;
    const OpenTarget target = ClassifyOpenFileNames(names);
    switch (target) {
    case OpenTarget::PriCapture:
    case OpenTarget::CapturedSignaling:
    case OpenTarget::SavedResults:
        raise();
        activateWindow();
        open(target == OpenTarget::PriCapture ? "OpenFile"
             : target == OpenTarget::CapturedSignaling ? "OpenCaptSig"
                                                       : "OpenResults");
        break;
    case OpenTarget::OneSignalingOnly:
    case OpenTarget::OneResultsOnly:
        ui_.ShowPlatformMessage(MessageIcon::Exclamation, "Kelvara II - System Warning", OpenWarningText(target));
        break;
    case OpenTarget::None:
        break;
    }
}

void MDIMenu::filePrint()
{
    open("PrintFrm");
}

bool MDIMenu::queueReadList(const QString& window, int listType, const QList<CommandLine>& lines)
{
    const RequestResult r = RequestCommandList(engine_, window, listType, lines);
    if (r)
        return true;
    // Refused (another list is running, or a line could not be built): the
    // notice is taken back and the reason shown.
    if (setLinkCaption)
        setLinkCaption("");
    ui_.SetPointer(Pointer::Default);
    if (!r.message.isEmpty())
        ui_.ShowPlatformMessage(MessageIcon::Exclamation, QString(), r.message);
    return false;
}

void MDIMenu::setupEntry(const QString& entry)
{
    struct Group { const char* entry; bool ParameterReadFlags::*flag; int listType; const char* window; };
    static const Group groups[] = {
        {"MSite", &ParameterReadFlags::SiteEventsRead, 1, "SetupSite"},
        {"MNetwork", &ParameterReadFlags::NetworkEventsRead, 2, "SetupNetwork"},
        {"MMisc", &ParameterReadFlags::MiscEventsRead, 3, "SetupMisc"},
        {"MSCall", &ParameterReadFlags::CallOperationRead, 4, "SetupCall"},
        {"MSMisc", nullptr, 0, "SetupHrdw"},
    };
    for (const Group& g : groups) {
        if (entry != g.entry)
            continue;
        if (setLinkCaption)
            setLinkCaption("Loading...");
        ui_.SetPointer(Pointer::Hourglass);
        const bool read = !g.flag || state_.shell.readFlags.*g.flag;
        QList<CommandLine> lines;
        if (read) {
            if (mailboxes_.post(g.window, "1"))
                return;
        } else if (inputs.buildReadList && inputs.buildReadList(g.listType, lines)) {
            queueReadList(g.window, g.listType, lines);
            return;
        }
        // The setup window is not part of this build: say so and undo the notice.
        if (setLinkCaption)
            setLinkCaption("");
        ui_.SetPointer(Pointer::Default);
        open(g.window);
        return;
    }
}

void MDIMenu::interfaceSettingsEntry()
{
    const QString option = text(inputs.interfaceOptionText);
    if (setLinkCaption)
        setLinkCaption("Loading...");
    ui_.SetPointer(Pointer::Hourglass);
    state_.dialogs.EthernetWarningPending = 1;
    ParameterReadFlags& f = state_.shell.readFlags;
    QString window;
    QList<CommandLine> lines;
    int type = 0;
    bool prepared = false;
    if (option == InterfaceOption::Cellular) {
        window = "SetupGPRS";
        type = 10;
        if (f.GprsSettingsRead) {
            if (mailboxes_.post(window, "1"))
                return;
        } else {
            prepared = inputs.buildReadList && inputs.buildReadList(type, lines);
        }
    } else if (option == InterfaceOption::Ethernet || option == InterfaceOption::Wifi) {
        const bool ethernet = option == InterfaceOption::Ethernet;
        window = ethernet ? "SetupIP" : "SetupWIFI";
        type = ethernet ? 12 : 14;
        const bool read = ethernet ? f.EthernetSettingsRead : f.WifiSettingsRead;
        if (read && inputs.buildReadList) {
            // Only the addresses in use are read again.
            lines = {CommandLine{"ipin", {}}};
            prepared = true;
        } else if (!read) {
            prepared = inputs.buildReadList && inputs.buildReadList(type, lines);
        }
    } else {
        return;
    }
    if (prepared) {
        queueReadList(window, type, lines);
        return;
    }
    if (setLinkCaption)
        setLinkCaption("");
    ui_.SetPointer(Pointer::Default);
    open(window);
}

void MDIMenu::viewEntry(int category)
{
    SetViewPollCommand(state_.unit, category);
}

void MDIMenu::historyEntry(bool graph, int mode)
{
    state_.shell.HistoryMode = mode;
    if (!graph)
        state_.shell.SelectedPeriodKey.clear();
    open(graph ? "Graph" : "History");
}

void MDIMenu::applicationEntry(const QString& entry)
{
    if (entry == "MISDN") {
        open("PRIMon");
    } else if (entry == "MBERTesting") {
        open("BERTesting");
    } else if (entry == "MFuncTraf") {
        open(number(inputs.framingMode) == 1 ? "FuncTrafE1" : "FuncTraf");
    } else if (entry == "MCaptSig") {
        open("CaptSig");
    } else if (entry == "MScCaptSig" || entry == "MChanScan") {
        const bool scan = entry == "MChanScan";
        if (!FirmwareAllowsNewApplications(number(inputs.revisionLetter), number(inputs.revisionNumber))) {
            ui_.ShowPlatformMessage(MessageIcon::Exclamation, "Kelvara II", FirmwareGateMessage(scan));
            return;
        }
        open(scan ? "ChanScan" : "SigCapt");
        if (scan && closeWindow)
            closeWindow("ChanScan");
    }
}

void MDIMenu::commEntry(const QString& entry)
{
    PortSettings& p = state_.port;
    const bool serial = p.ConnectionType >= 1 && p.ConnectionType <= 99;
    const bool relay = p.ConnectionType == 100 && p.UseServer == "YES";
    const bool direct = p.ConnectionType == 100 && p.UseServer != "YES";
    auto scanPending = [this] {
        if (inputs.setScanSitesPending)
            inputs.setScanSitesPending();
    };

    if (entry == "MTermActive") {
        // Qt has already flipped the tick: put it back, as only the terminal
        // window sets it, and decide from whether the terminal is active.
        QAction* tick = actions_["MTermActive"];
        tick->setChecked(!tick->isChecked());
        // Ticked while the window is loaded, in terminal mode or passive: the
        // entry closes it then, and only opens it when it is not there.
        const bool loaded = state_.windows.TerminalActive || (windowOpen && windowOpen("TermScrn"));
        if (loaded) {
            if (closeWindow)
                closeWindow("TermScrn");
        } else {
            open("TermScrn");
        }
    } else if (entry == "MCommDial") {
        if (serial || relay) {
            ui_.SetPointer(Pointer::Hourglass);
            state_.shell.CancelRequest = false;
            open("DialDataBase");
            ui_.SetPointer(Pointer::Default);
            if (!state_.shell.CancelRequest) {
                if (state_.shell.modem.DialSequence.isEmpty())
                    open("DialEntry");
                if (!state_.shell.modem.DialSequence.isEmpty())
                    open("DialProc");
            }
        } else if (direct) {
            // A new connection is a new remote session: its records are read
            // and its login asked again.
            if (state_.access.RemoteLoginShown && closeWindow)
                closeWindow("RemoteLoginForm");
            StartNewConnection(state_);
            if (engine_.OpenPort() != 0)
                engine_.StartTask(Task::Link);
        }
    } else if (entry == "MCommHang") {
        if (serial || relay) {
            const int task = serial ? Task::ModemHangup : Task::ServerDisconnect;
            if (!taskAvailable(task)) {
                open(serial ? "ModemHangup" : "ServerDisconnect");
                return;
            }
            waitBox(serial ? "Hanging Up Modem." : "Disconnecting from Server.", [this, task, scanPending] {
                engine_.StartTask(task);
                scanPending();
            });
            state_.access.DialUpSession = false;
        } else if (direct) {
            engine_.CloseLink();
            engine_.HandleLinkLost();
            scanPending();
            if (LinkDisplay* d = engine_.display()) {
                d->setRestartButtonVisible(false);
                d->setLinkBevel(1);
            }
        }
    } else if (entry == "MCommInit") {
        if (!taskAvailable(Task::ModemInit)) {
            open("ModemInit");
            return;
        }
        waitBox("Initializing Modem.", [this] { engine_.StartTask(Task::ModemInit); });
    } else if (entry == "MReScan") {
        engine_.StartTask(Task::Link);
        ui_.SetPointer(Pointer::Default);
        scanPending();
        engine_.HandleLinkLost();
    }
}

void MDIMenu::remoteDataEntry()
{
    // The access checks come first: the Remote Data window's opener sends
    // "hvf1" where the unit needs it, and pairs it with "hvf0".
    remoteDataOpenStep();
}

void MDIMenu::remoteDataOpenStep()
{
    const bool oldFirmware = inputs.oldFirmware && inputs.oldFirmware();
    if (state_.access.ReadOnlyAccess || oldFirmware)
        return;
    ui_.SetPointer(Pointer::Hourglass);
    state_.dialogs.WarningClosed = false;
    open("RemoteDirForm");
}

void MDIMenu::localPasswordEntry()
{
    open(text(inputs.localPassword).isEmpty() ? "NewPassword" : "UnitPassword");
}

void MDIMenu::remoteAccessPasswordEntry()
{
    const int selected = number(inputs.selectedSite);
    if (selected != 0) {
        if (controls_)
            controls_->selectSite(0);
        if (inputs.setSelectedSite)
            inputs.setSelectedSite(0);
        WaitTimer.start(2000);
        return;
    }
    open("RemotePass");
}

// ---------------------------------------------------------------- timers

void MDIMenu::armOpt1Timer(int action, int ms)
{
    state_.shell.Opt1TimerAction = action;
    Opt1Hrdw1Timer.start(ms);
}

void MDIMenu::onOpt1Timer()
{
    Opt1Hrdw1Timer.stop();
    const int action = state_.shell.Opt1TimerAction;
    if (action == 1) {
        state_.shell.Opt1TimerAction = 0;
        remoteDataOpenStep();
    } else if (action == 2) {
        state_.shell.Opt1TimerAction = 0;
        engine_.ReplyBuffer.clear();
        engine_.RestartTickCount = true;
        engine_.TimeoutTicks = state_.timeouts.StreamTicks;
        engine_.SendCommand("hvf0\r");
    }
}

// The second remote-password record follows the first. Until it is written the
// old password still opens the unit through it: a full queue is tried again a
// little later, any other refusal (or a queue that stays full) is told.
void MDIMenu::onRptTimer()
{
    RptTimer.stop();
    const RequestResult r = RequestTask(engine_, Task::SetRemotePassword2);
    if (r) {
        secondRecordTries_ = 0;
        return;
    }
    if (r.refusal == Refusal::QueueFull && ++secondRecordTries_ < SecondRecordTries) {
        RptTimer.start(700);
        return;
    }
    secondRecordTries_ = 0;
    state_.commands.passwords.RemotePasswordWrite = PasswordWrite::Refused;
    ui_.ShowPlatformMessage(MessageIcon::Exclamation, QString(),
                            r.message.isEmpty() ? SecondRecordNotSentText
                                                : r.message + "\r\n\r\n" + SecondRecordNotSentText);
}

void MDIMenu::onWaitTimer()
{
    WaitTimer.stop();
    open("RemotePass");
}

} // namespace kv
