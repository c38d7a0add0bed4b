#include "shell/ui/MDIMenu.h"
#include "core/WindowNames.h"

#include "core/ProgramSettings.h"
#include "state/ProgramState.h"
#include "core/Twips.h"
#include "core/UiServices.h"
#include "shell/ui/ControlsForm.h"
#include "link/LinkEngine.h"
#include "core/Mailbox.h"
#include "link/Session.h"
#include "link/Terminal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QMenuBar>
#include <QScreen>

namespace kv {

MDIMenu::MDIMenu(ProgramState& state, LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes,
                 QWidget* parent)
    : QMainWindow(parent), MainMenu(state, engine, ui, mailboxes)
{
    setObjectName("MDIMenu");
    setWindowTitle(MainCaptionAtCreate);
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName("MDIClient");
    mdi_->setBackground(QColor(128, 128, 128));
    setCentralWidget(mdi_);
    buildMenus();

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
    // The shell's own entries carry their handler; the others run the one
    // their part of the program added.
    if (onClick)
        connect(a, &QAction::triggered, this, [onClick] { onClick(); });
    else
        connect(a, &QAction::triggered, this, [this, name] { runEntry(name); });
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
        ui.SetPointer(Pointer::Hourglass);
        open(WindowName::PortConfig);
    });
    addEntry(opt, "MOptModem", "&Modem Config...", [this] { open(WindowName::ModemCntl); });
    opt->addSeparator();
    auto tick = [this](QMenu* m, const QString& name, const QString& caption, bool StartupOptions::*member) {
        QAction* a = addEntry(m, name, caption, {});
        a->setCheckable(true);
        connect(a, &QAction::toggled, this, [this, member](bool on) { state.shell.options.*member = on; });
    };
    tick(opt, "MOptInit", "&Initialize Modem At Startup", &StartupOptions::InitAtStartup);
    tick(opt, "MOptStartTerm", "Activate &Terminal At Startup", &StartupOptions::TermAtStartup);
    tick(opt, "MOptStartDial", "&Dial At Startup", &StartupOptions::DialAtStartup);
    opt->addSeparator();
    tick(opt, "MOptSaveSet", "&Save Settings on Exit", &StartupOptions::SaveOnExit);
    actions_["MOptSaveSet"]->setChecked(true);

    QMenu* comm = addMenu(nullptr, "MComm", "&Communications");
    QAction* term = addEntry(comm, "MTermActive", "&Terminal Active", {});
    term->setCheckable(true);
    comm->addSeparator();
    addEntry(comm, "MCommDial", "&Dial", {});
    addEntry(comm, "MCommHang", "&Hangup", {});
    addEntry(comm, "MCommInit", "&Initialize Modem", {});
    comm->addSeparator();
    addEntry(comm, "MReScan", "&Scan Daisy Chain", {});
    connect(comm, &QMenu::aboutToShow, this, [this] { onCommMenuOpening(); });

    QMenu* view = addMenu(nullptr, "MView", "&View");
    addEntry(view, "DispC15", "Current &15-minute", {});
    addEntry(view, "DispCHr", "Current &Hour", {});
    addEntry(view, "DispRT", "Running &Total", {});

    QMenu* history = addMenu(nullptr, "MHistory", "H&istory");
    addEntry(history, "MH15m", "Last &24 hours", {});
    addEntry(history, "MHHour", "Last &7 days", {});

    QMenu* graph = addMenu(nullptr, "MGraph", "&Graph");
    addEntry(graph, "MG15m", "Last &24 hours", {});
    addEntry(graph, "MGHour", "Last &7 days", {});

    QMenu* setup = addMenu(nullptr, "MSetup", "&Setup");
    QMenu* events = addMenu(setup, "MEvents", "E&vents");
    addEntry(events, "MMisc", "&Miscellaneous", {});
    addEntry(events, "MNetwork", "&Network", {});
    addEntry(events, "MSite", "&Site", {});
    setup->addSeparator();
    addEntry(setup, "MSCall", "&Call Operation", {});
    addEntry(setup, "MSMisc", "&Miscellaneous", {});
    setup->addSeparator();
    QMenu* security = addMenu(setup, "MSecurity", "&Security");
    addEntry(security, "MSUnitPwrd", "Local &Password Setup", {});
    addEntry(security, "MRemotePass", "&Remote Access Password", {});
    setup->addSeparator();
    addEntry(setup, "MSGPRSSettings", "&GPRS Settings", {});
    connect(setup, &QMenu::aboutToShow, this, [this] { onSetupMenuOpening(); });

    QMenu* app = addMenu(nullptr, "MApplication", "&Application");
    addEntry(app, "MISDN", "&Primary Rate D-Channel Capture", {});
    addEntry(app, "MBERTesting", "&BER Testing", {});
    addEntry(app, "MFuncTraf", "&Signaling", {});
    addEntry(app, "MCaptSig", "24 Channel Signaling &Capture ", {});
    addEntry(app, "MScCaptSig", "Single C&hannel Signaling", {});
    addEntry(app, "MChanScan", "Channel Sc&an", {});
    connect(app, &QMenu::aboutToShow, this, [this] { onApplicationMenuOpening(); });

    QMenu* flash = addMenu(nullptr, "MFlashMenu", "Flash &Drive");
    addEntry(flash, "MDownload", "&Remote Data", {});
    flash->addSeparator();
    addEntry(flash, "MFlashDrive", "Flash Drive &Space", [this] { open(WindowName::FlashDrive); });

    QMenu* help = addMenu(nullptr, "MHelp", "&Help");
    addEntry(help, "MHelpAbout", "&About Kelvara II", [this] { open(WindowName::HelpAbout); });
    addEntry(help, "MSupport", "&Support", [this] { open(WindowName::Support); });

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
    const StartupOptions o = state.shell.options;
    actions_["MOptInit"]->setChecked(o.InitAtStartup);
    actions_["MOptStartTerm"]->setChecked(o.TermAtStartup);
    actions_["MOptStartDial"]->setChecked(o.DialAtStartup);
    actions_["MOptSaveSet"]->setChecked(o.SaveOnExit);
}

void MDIMenu::captionForConnection()
{
    if (state.port.ConnectionType == 100) {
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
    ShellState& sh = state.shell;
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
    StartNewSession(state);
    state.logon.UnitResponding = false;
    state.poll.PreviousPollNonZero = false;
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
    const ShellState& sh = state.shell;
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
        engine.SetRts(false);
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
    s = CommMenuOnOpen(s, state.port.ConnectionType, engine.socket().state(), engine.serial().isOpen());
    setEntryEnabled("MCommDial", s.dial);
    setEntryEnabled("MCommHang", s.hangup);
    setEntryEnabled("MCommInit", s.initModem);
    setEntryEnabled("MReScan", s.rescan);
    // Raw keys need full access: the terminal opens only when allowed, and closes always.
    setEntryEnabled("MTermActive", TerminalAllowed(state) || (windowOpen && windowOpen(WindowName::TermScrn)));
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
    const ApplicationMenuState s = ApplicationMenuOnOpen(number(inputs.unitStatusFlags), state.unit.StatusWord,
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

void MDIMenu::selectControlsSite(int site)
{
    if (controls_)
        controls_->selectSite(site);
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
    state.shell.OpenFileNames = names;
    const OpenTarget target = ClassifyOpenFileNames(names);
    switch (target) {
    case OpenTarget::PriCapture:
    case OpenTarget::CapturedSignaling:
    case OpenTarget::SavedResults:
        raise();
        activateWindow();
        open(target == OpenTarget::PriCapture ? WindowName::OpenFile
             : target == OpenTarget::CapturedSignaling ? WindowName::OpenCaptSig
                                                       : WindowName::OpenResults);
        break;
    case OpenTarget::OneSignalingOnly:
    case OpenTarget::OneResultsOnly:
        ui.ShowPlatformMessage(MessageIcon::Exclamation, "Kelvara II - System Warning", OpenWarningText(target));
        break;
    case OpenTarget::None:
        break;
    }
}

void MDIMenu::filePrint()
{
    open(WindowName::PrintFrm);
}

} // namespace kv
