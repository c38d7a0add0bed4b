#include "shell/ui/Application.h"
#include "core/WindowNames.h"

#include "core/EventWait.h"
#include "core/ProgramFaults.h"
#include "core/ProgramSettings.h"
#include "core/PrivateFolders.h"
#include "core/QSettingsStore.h"
#include "shell/AboutInfo.h"
#include "connection/Scrambler.h"
#include "connection/ui/ConnectionInstall.h"
#include "shell/ui/ControlsForm.h"
#include "shell/ui/Events.h"
#include "shell/ui/HelpAbout.h"
#include "shell/ui/MDIMenu.h"
#include "shell/ui/Opening.h"
#include "core/ui/QtUiServices.h"
#include "shell/ui/Results.h"
#include "shell/ui/ShellViews.h"
#include "connection/ui/PortConfig.h"
#include "core/ui/Support.h"
#include "core/ui/TextFit.h"
#include "link/CommandListTask.h"
#include "link/LinkLoss.h"
#include "link/LinkTask.h"
#include "link/Session.h"
#include "link/StatusPoll.h"
#include "link/UnitCommandTasks.h"
#include "shell/ClearingCommands.h"
#include "link/Terminal.h"
#include "link/ui/Frontpanel.h"
#include "link/ui/QtLines.h"
#include "link/ui/TermScrn.h"
#include "setup/ui/SetupInstall.h"
#include "livetests/ui/LiveTestsInstall.h"
#include "remotefiles/ui/RemoteFilesInstall.h"
#include "results/ui/HistoryInstall.h"
#include "results/ui/PrintInstall.h"
#include "results/ui/SavedResultsInstall.h"
#include "priviewer/ui/PriViewerInstall.h"
#include "prifilters/ui/PriFiltersInstall.h"

#include <QApplication>
#include <QSerialPortInfo>
#include <QTimer>

#include <algorithm>

namespace kv {

namespace {
QStringList systemSerialDevices()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.systemLocation();
    return names;
}
} // namespace

Application::Application(ApplicationParts parts)
    : instance_(parts.lockFilePath.isEmpty() ? SingleInstance() : SingleInstance(QStringList{parts.lockFilePath}))
{
    // No native-format settings of the process touch a disk: Qt's file
    // dialogs keep nothing of their own, and their file stays as it was.
    KeepProcessNativeSettingsOffDisk();
    if (!parts.store)
        ownStore_ = std::make_unique<QSettingsStore>();
    if (!parts.secrets)
        ownSecrets_ = std::make_unique<SecretStore>();
    if (!parts.serial)
        ownSerial_ = std::make_unique<QtSerialLine>();
    if (!parts.socket)
        ownSocket_ = std::make_unique<QtSocketLine>();
    if (!parts.ui)
        ownUi_ = std::make_unique<QtUiServices>();
    store_ = parts.store ? parts.store : ownStore_.get();
    secrets_ = parts.secrets ? parts.secrets : ownSecrets_.get();
    serial_ = parts.serial ? parts.serial : ownSerial_.get();
    socket_ = parts.socket ? parts.socket : ownSocket_.get();
    ui_ = parts.ui ? parts.ui : ownUi_.get();
    availableSerialDevices_ = parts.availableSerialDevices ? parts.availableSerialDevices : systemSerialDevices;
    examineSerialDevice_ = parts.examineSerialDevice ? parts.examineSerialDevice : ExamineSerialDevice;
    engine_ = std::make_unique<LinkEngine>(state, *serial_, *socket_, *ui_);
    // Every window shows its texts whole at the font it is drawn in.
    new TextFitter(this);
    installTasks();
    installPriViewer(*this);
    installPriFilters(*this);
}

Application::~Application()
{
    // The lines may still raise events while they close: nothing is told any more.
    serial_->onCommEvent = {};
    socket_->onConnect = {};
    socket_->onClose = {};
    socket_->onDataArrival = {};
    socket_->onError = {};
    engine_->StopTaskTimer();
    delete main_;
    engine_->setDisplay(nullptr);
    delete splash_.data();
}

void Application::installTasks()
{
    linkLoss_ = std::make_unique<LinkLoss>(*engine_);
    linkLoss_->install();

    commandListTask_ = std::make_unique<CommandListTask>(*engine_, mailboxes);
    commandListTask_->Install();
    commandListTask_->readers.ParseFeatureReply = featureReplies.reader();

    LinkTaskHooks hooks;
    hooks.unscrambleRecord = [this](const QByteArray& digits) { return UnscrambleRecord(digits, state.scrambler); };
    // A unit reached through the relay server must be the one asked for.
    hooks.relaySerialNumber = [this] { return state.shell.modem.DialSequence.toLatin1(); };
    hooks.unloadMainWindow = [this] {
        if (main_)
            main_->close();
    };
    linkTask_ = std::make_unique<LinkTask>(*engine_, *linkLoss_, hooks);
    linkTask_->install();

    statusPoll_ = std::make_unique<StatusPoll>(*engine_, &mailboxes);
    statusPoll_->install();

    // The single-command tasks: each part of the program adds its own rows at
    // its install; the controls panel's clearing rows are added here.
    unitCommandTasks_ = std::make_unique<UnitCommandTasks>(*engine_, mailboxes, linkLoss_.get());
    unitCommandTasks_->install();
    AddClearingCommands(*unitCommandTasks_);

    terminal_ = std::make_unique<TerminalSession>(*engine_);
    terminal_->install();

    installedTasks_ = {Task::StatusPoll, Task::Wait, Task::Link, Task::CommandList, Task::WaitAfterRefresh,
                       Task::EnterTerminal, Task::Terminal};
    installRemoteFiles(*this);
    installLiveTests(*this);
    installConnection(*this);
    installHistory(*this);
    installPrinting(*this);
    installSavedResults(*this);
    installedTasks_ += {Task::ModemDial, Task::ModemHangup, Task::ModemInit, Task::ServerConnect,
                        Task::ServerDisconnect};
}

bool Application::taskAvailable(int code) const
{
    return installedTasks_.contains(code) || (unitCommandTasks_ && unitCommandTasks_->has(code));
}

// ---------------------------------------------------------------- windows

void Application::registerWindow(const QString& name, std::function<void()> open, std::function<void()> close)
{
    if (!WindowName::isKnown(name))
        qCCritical(windowFaults, "\"%s\" is not the name of a window of the program.", qUtf8Printable(name));
    openers_[name] = std::move(open);
    if (close)
        closers_[name] = std::move(close);
}

void Application::showWindow(const QString& name)
{
    shownWindows << name;
    if (auto it = openers_.find(name); it != openers_.end() && it.value()) {
        it.value()();
        return;
    }
    // Every window of the program is registered by its part: a name that
    // opens nothing is a fault of the program, never met in its use.
    qCCritical(windowFaults, "No window is registered to open as \"%s\".", qUtf8Printable(name));
}

void Application::closeWindow(const QString& name)
{
    if (QPointer<QWidget> w = modeless_.take(name); w) {
        w->close();
        return;
    }
    if (auto it = closers_.find(name); it != closers_.end()) {
        it.value()();
        return;
    }
    modal_.close(name);
}

bool Application::windowOpen(const QString& name) const
{
    return !modeless_.value(name).isNull() || modal_.isOpen(name);
}

int Application::examineSerialDevice(const QString& device) const
{
    return examineSerialDevice_(device);
}

void Application::addMenuHandlers(std::function<void(MainMenu&)> install)
{
    menuHandlers_ << install;
    if (main_)
        install(*main_);
}

QAction* Application::menuEntry(const QString& name) const
{
    return main_ ? main_->action(name) : nullptr;
}

void Application::setMenuEntryEnabled(const QString& name, bool enabled)
{
    if (main_)
        main_->setEntryEnabled(name, enabled);
}

void Application::captionMenuForConnection()
{
    if (main_)
        main_->captionForConnection();
}

EventsView* Application::eventsView() const { return events_; }

void Application::setLinkCaption(const QString& text)
{
    if (main_ && main_->setLinkCaption)
        main_->setLinkCaption(text);
}

void Application::setControlsLineCoding(const QString& text)
{
    if (controls_)
        controls_->lblLineCoding->setText(text);
}

void Application::fillControlsSiteList(const QStringList& names, int selected)
{
    if (controls_)
        controls_->fillSiteList(names, selected);
}

QMdiArea* Application::windowArea() const
{
    return main_ ? main_->mdiArea() : nullptr;
}

void Application::setReadListBuilder(ReadListBuilder build)
{
    if (main_)
        main_->inputs.buildReadList = std::move(build);
}

ProgramHost::ReadListBuilder Application::readListBuilder() const
{
    return main_ ? main_->inputs.buildReadList : ReadListBuilder();
}

void Application::createWindows()
{
    main_ = new MDIMenu(state, *engine_, *ui_, mailboxes);
    if (auto* qtUi = dynamic_cast<QtUiServices*>(ui_)) {
        qtUi->setMainWindow(main_);
        qtUi->setState(&state);
        qtUi->setMailboxes(&mailboxes);
        qtUi->setModalWindows(&modal_);
    }
    main_->loadWindow();
    // The handlers the parts added before the main window existed.
    for (const auto& install : menuHandlers_)
        install(*main_);
    wireMainWindow();
}

void Application::wireMainWindow()
{
    main_->showWindow = [this](const QString& name) { showWindow(name); };
    main_->closeWindow = [this](const QString& name) { closeWindow(name); };
    main_->windowOpen = [this](const QString& name) { return windowOpen(name); };
    main_->setLinkCaption = [this](const QString& text) {
        if (front_)
            front_->setLinkCaption(text);
    };
    main_->onUnload = [this] { unload(); };
    main_->modalWindows = &modal_;
    main_->showWaitBox = [this](const QString& message, const std::function<void()>& startTask) {
        waitBox(message, startTask);
    };
    MenuInputs& in = main_->inputs;
    in.selectedSite = [this] { return state.logon.SelectedSite; };
    in.setSelectedSite = [this](int site) { state.logon.SelectedSite = site; };
    in.setScanSitesPending = [this] { state.logon.ScanSitesPending = true; };
    in.interfaceOptionText = [this] { return QString::fromLatin1(state.logon.InterfaceOptionText); };
    in.interfaceOptionCode = [this] { return QString::fromLatin1(state.logon.InterfaceOptionCode); };
    in.unitStatusFlags = [this] { return int(state.poll.UnitStatusFlags); };
    in.framingMode = [this] { return state.logon.FramingMode; };
    in.framingFormat = [this] { return state.logon.FramingFormat; };
    in.revisionLetter = [this] {
        return state.logon.UnitRevisionLetter.isEmpty() ? 0 : int(uchar(state.logon.UnitRevisionLetter[0]));
    };
    in.revisionNumber = [this] { return state.logon.UnitRevisionNumber.trimmed().toInt(); };
    in.oldFirmware = [this] { return state.logon.OldFirmware; };
    in.localPassword = [this] { return QString::fromLatin1(state.logon.LocalPassword); };

    registerWindow(WindowName::HelpAbout, [this] {
        HelpAbout about(state.dialogs.VersionText, unitIdentity(), main_);
        execModal(WindowName::HelpAbout, about);
    });
    registerWindow(WindowName::Support, [this] {
        Support support(main_);
        execModal(WindowName::Support, support);
    });
    InstallTermScrn(*this, *terminal_);
}

void Application::waitBox(const QString& message, const std::function<void()>& startTask)
{
    ui_->ShowWaitBox(message, startTask);
}

UnitIdentity Application::unitIdentity() const
{
    const LogonState& l = state.logon;
    UnitIdentity u;
    u.ModelSupported = l.ModelSupported;
    u.UnitSerialNumber = l.UnitSerialNumber;
    u.UnitFirmwareNumber = l.UnitFirmwareNumber;
    u.UnitRevisionLetter = QString::fromLatin1(l.UnitRevisionLetter);
    u.UnitRevisionNumber = QString::fromLatin1(l.UnitRevisionNumber);
    u.InterfaceOptionText = QString::fromLatin1(l.InterfaceOptionText);
    u.LinkState = state.unit.CurrentLinkState;
    return u;
}

void Application::wirePanels()
{
    ShellWindows windows;
    windows.main = main_;
    windows.controls = controls_;
    windows.results = results_;
    windows.events = events_;
    windows.windowOpen = [this](const QString& name) { return windowOpen(name); };
    windows.closeWindow = [this](const QString& name) { closeWindow(name); };
    windows.showWindow = [this](const QString& name) { showWindow(name); };
    windows.modal = &modal_;
    lossView_ = std::make_unique<ShellLinkLossView>(state, *ui_, mailboxes, windows);
    linkLoss_->setView(lossView_.get());
    pollView_ = std::make_unique<ShellStatusPollView>(state, *ui_, *linkLoss_, windows);
    statusPoll_->setShell(pollView_.get());
    statusPoll_->setResultsView(results_);
    statusPoll_->setEventsView(events_);

    controls_->selectedSite = [this] { return state.logon.SelectedSite; };
    controls_->setSelectedSite = [this](int site) { state.logon.SelectedSite = site; };
    controls_->clearLinkDisplays = [this] { linkLoss_->ClearLinkDisplays(); };
    controls_->showLinkDownState = [this] { linkLoss_->ShowLinkDownState(); };
    controls_->clearEventsDisplay = [this] {
        events_->setGaugeValue(0);
        events_->setScrollMinimum(0);
        events_->setScrollValue(0);
        events_->setScrollMaximum(0);
        events_->clearRows();
        events_->setCaptionBarColour(0x00C000);
    };
}

// ---------------------------------------------------------------- settings

void Application::loadSettings()
{
    LoadModemSettings(*store_, state);
    LoadGeneralSettings(*store_, state, *secrets_);
    LoadPortSettings(*store_, state.port);
    LoadProtectedSettings(*store_, state.shell.secrets, *secrets_);
    PrefillSerialDevices(state.port, availableSerialDevices_());
    // What link establishment compares and accepts.
    state.logon.AutoLoginPassword = state.shell.general.AutoLoginPassword.toUtf8();
    state.logon.FallbackRemotePassword1 = state.shell.secrets.FallbackRemotePassword1.toUtf8();
    state.logon.FallbackRemotePassword2 = state.shell.secrets.FallbackRemotePassword2.toUtf8();
    InitScramblerTables(state.scrambler, state.shell.secrets.ScramblerKey.toLatin1(),
                        state.shell.secrets.ScramblerPermutation);
}

// ---------------------------------------------------------------- start-up

bool Application::start()
{
    // Passwords and keys live in this process's memory: it leaves no core file.
    DisableCoreDumps();
    // 1. One copy of the program at a time.
    if (!acquireInstance())
        return false;
    // 2, 3.
    state.dialogs.VersionText = BuildVersionText(ProgramMajorVersion, ProgramMinorVersion);
    ui_->SetPointer(Pointer::Hourglass);

    loadMainWindowAndSplash();
    showFixedPanels();
    // The rest of the start follows once the link is open: at once, or when
    // the serial probe has ended.
    openLinkAtStart();
    return true;
}

void Application::linkOpenedAtStart(bool open)
{
    if (ending_ || unloaded_)
        return;
    main_->setEnabled(true);
    // 9. No link: the communication settings.
    if (!open) {
        ui_->SetPointer(Pointer::Default);
        showWindow(WindowName::PortConfig);
        ui_->SetPointer(Pointer::Hourglass);
    }
    // 10.
    if (state.port.ConnectionType == 0)
        front_->setLinkCaption("No Serial Port Assigned");

    // 11. The link timer.
    engine_->TimeoutTicks = 0;
    front_->startTimer1();
    closeSplash();

    // 13. The first link establishment scans the daisy chain.
    state.logon.AwaitingRemoteUnit = false;
    state.logon.ScanSitesPending = true;

    runStartupOptions();
}

bool Application::acquireInstance()
{
    if (instance_.acquire())
        return true;
    ui_->ShowPlatformMessage(MessageIcon::Exclamation, QString(),
                             instance_.error().isEmpty() ? "Kelvara Windows program is currently running."
                                                         : instance_.error());
    return false;
}

void Application::loadMainWindowAndSplash()
{
    // 4. The main window (loaded, not shown) and the splash.
    createWindows();
    splash_ = new Opening(state.dialogs.VersionText);
    splashShown_ = true;

    // 5. The setup windows are loaded hidden by their own part of the program.
    state.logon.UnloadingSetupForms = false;
    installSetup(*this);
}

void Application::showFixedPanels()
{
    // 6. The main window and its fixed panels.
    main_->show();
    front_ = new Frontpanel(*engine_);
    controls_ = new ControlsForm(state, *engine_, *ui_);
    results_ = new Results();
    events_ = new Events(state.events);
    main_->setPanels(front_, controls_, results_, events_);
    for (QWidget* panel : {static_cast<QWidget*>(front_), static_cast<QWidget*>(controls_),
                           static_cast<QWidget*>(results_), static_cast<QWidget*>(events_)})
        main_->addPanel(panel)->show();
    main_->placePanels();
    wirePanels();
}

void Application::openLinkAtStart()
{
    // 7. Reset the link module and read the settings.
    engine_->InitLinkModule([this] { loadSettings(); });
    main_->showOptionTicks();

    // 8. Captions of the dial entries on TCP/IP.
    main_->captionForConnection();

    // 9. Open the link. A serial port's probe runs from the event loop: the
    // main window, busy under its hourglass, takes no input meanwhile.
    main_->setEnabled(false);
    engine_->OpenLink([this](bool open) { linkOpenedAtStart(open); });
}

void Application::closeSplash()
{
    // 12.
    ui_->SetPointer(Pointer::Default);
    if (splash_)
        splash_->deleteLater();
    splash_.clear();
}

void Application::runStartupOptions()
{
    // 14. Start-up options only on an open serial port or TCP/IP.
    const PortSettings& p = state.port;
    const bool serial = p.ConnectionType >= 1 && p.ConnectionType <= 99;
    if (!(p.ConnectionType == 100 || (serial && serial_->isOpen())))
        return;

    const StartupOptions& o = state.shell.options;
    // 15.
    if (o.TermAtStartup)
        showWindow(WindowName::TermScrn);
    // 16.
    if (o.InitAtStartup && serial)
        waitBox("Initializing Modem.", [this] { engine_->StartTask(Task::ModemInit); });
    dialOrLinkAtStart(serial);
}

void Application::dialOrLinkAtStart(bool serial)
{
    // 17, 18.
    const PortSettings& p = state.port;
    const StartupOptions& o = state.shell.options;
    const bool relay = p.ConnectionType == 100 && p.UseServer == "YES";
    if (o.DialAtStartup && (serial || relay)) {
        if (state.shell.modem.DialSequence.isEmpty())
            showWindow(WindowName::DialEntry);
        if (!state.shell.modem.DialSequence.isEmpty())
            showWindow(WindowName::DialProc);
        else
            engine_->StartTask(state.windows.TerminalActive ? Task::Terminal : Task::Link);
    } else if (!state.windows.TerminalActive) {
        state.logon.ScanSitesPending = true;
        engine_->StartTask(Task::Link);
    }
}

// ---------------------------------------------------------------- shutdown

void Application::endInOrder()
{
    if (ending_)
        return;
    ending_ = true;
    // One bound for the whole end: a signal during Exit's wait keeps Exit's.
    if (!unloaded_)
        unitWorkDeadline_ = QDeadlineTimer(UnitWorkAtEndMs, Qt::PreciseTimer);
    // First, so that a box shown from here on returns at once.
    QCoreApplication::exit(0);
    modalWindows().closeEvery();
    // The windows closed as on Cancel, and the parts' work whose window was
    // still to open, may have queued what the unit is owed (the "hvf0" after
    // remote-file work): it goes out as on Exit.
    endPartsWork();
    finishUnitWork();
    if (main_)
        main_->close();
    else
        unload();
}

void Application::unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    if (!ending_)
        unitWorkDeadline_ = QDeadlineTimer(UnitWorkAtEndMs, Qt::PreciseTimer);
    endPartsWork();
    // The front panel takes a relay-server link down as it closes. Its wait
    // box closes when the disconnect ends, or at the end's bound: a server
    // that never answers holds Exit no longer than a signal.
    if (taskAvailable(Task::ServerDisconnect)) {
        QTimer bound;
        bound.setSingleShot(true);
        bound.setTimerType(Qt::PreciseTimer);
        connect(&bound, &QTimer::timeout, this, [this] { ui_->CloseWaitBox(); });
        bound.start(int(std::max<qint64>(0, unitWorkDeadline_.remainingTime())));
        linkLoss_->UnloadFrontpanel();
    }
    // What the unit is still owed is done here: on Exit what the parts
    // queued as they ended, and after a signal (its boxes return at once)
    // the disconnect too.
    finishUnitWork();
    // The setup windows unload for good.
    state.logon.UnloadingSetupForms = true;
    if (front_)
        front_->stopTimer1();
    else
        engine_->StopTaskTimer();
    // The remembered password as the login windows left it.
    state.shell.general.AutoLoginPassword = QString::fromUtf8(state.logon.AutoLoginPassword);
    const QString keyMessage = SaveSettings(*store_, state, *secrets_);
    WipeSecret(state.shell.general.AutoLoginPassword);
    if (!keyMessage.isEmpty())
        ui_->ShowPlatformMessage(MessageIcon::Exclamation, QString(), keyMessage);
    if (auto* ini = dynamic_cast<QSettingsStore*>(store_))
        ini->sync();
    closeWindow(WindowName::TermScrn);
}

bool Application::unitWorkPending() const
{
    const auto busyWith = [this](int task) {
        const LinkEngine& e = *engine_;
        return e.CurrentTask == task || std::find(e.TaskQueue.begin(), e.TaskQueue.end(), task) != e.TaskQueue.end();
    };
    // The relay server's disconnect dialogue, until the task closes the
    // socket; the "hvf1" and "hvf0" words queued or awaiting their answer (an
    // "hvf1" on its way is followed by its "hvf0" once the work has ended);
    // the ESC that stops what a closed live window had the unit stream.
    return busyWith(Task::ServerDisconnect) || busyWith(Task::HvfCommand) || busyWith(Task::StopStream);
}

void Application::endPartsWork()
{
    if (partsEnded_)
        return;
    partsEnded_ = true;
    for (const auto& hook : endingHooks)
        hook();
}

void Application::finishUnitWork()
{
    // The link timer and the lines go on meanwhile; a unit or server that
    // does not answer holds the end no longer than the bound.
    RunEventsUntil([this] { return !unitWorkPending(); }, unitWorkDeadline_);
}

} // namespace kv
