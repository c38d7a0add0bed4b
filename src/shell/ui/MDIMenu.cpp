/*
 * Builds the main window: a grey multiple-document area as central widget, the menu tree kept in
 * two name-keyed hashes, and the placement of four panel windows. Every menu and entry is
 * registered under its control name, so the rest of the program enables, captions and runs entries
 * by name through entryOrMenu, which tries entries before menus. The Communications, Setup and
 * Application menus recompute their entries' states each time they are about to show, from the
 * link engine, the controls form and the inputs. setPanels must hand over the panels and their
 * sizes before placePanels or tilePanels do anything. loadWindow clears MainWindowReady while it
 * sizes the window, so the resize rule ignores that work.
 */
#include "shell/ui/MDIMenu.h"
#include "core/MenuNames.h"
#include "core/WindowNames.h"

#include "core/ProgramSettings.h"
#include "state/ProgramState.h"
#include "core/Twips.h"
#include "core/UiServices.h"
#include "core/ui/FileDialogs.h"
#include "shell/ui/ControlsForm.h"
#include "link/LinkEngine.h"
#include "core/Mailbox.h"
#include "link/Session.h"
#include "link/Terminal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QScreen>

namespace kv {

namespace M = MenuName;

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
        // Only the front panel's subwindow is restored; other subwindows, and the null window sent
        // when no subwindow is active, are left alone.
        if (w && frontpanel_ && w->widget() == frontpanel_ && (w->isMinimized() || w->isMaximized()))
            w->showNormal();
    });
}

// ---------------------------------------------------------------- menu tree

QMenu* MDIMenu::addMenu(QMenu* parent, const QString& name, const QString& caption)
{
    // A null parent puts the menu on the menu bar; otherwise it becomes a submenu. Both the menu
    // and its title action take the name, and a repeated name replaces the earlier menu in menus_.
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
    // A repeated name replaces the earlier action in actions_, so lookups by that name find only
    // the last one added.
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
    QMenu* file = addMenu(nullptr, M::MFile, "&File");
    addEntry(file, M::MFileOpen, "&Open", [this] { fileOpen(); });
    file->addSeparator();
    addEntry(file, M::MFilePrint, "Print...", [this] { filePrint(); });
    file->addSeparator();
    addEntry(file, M::MFileExit, "E&xit", [this] { close(); });

    QMenu* opt = addMenu(nullptr, M::MOpt, "&Options");
    addEntry(opt, M::MOptSerial, "Communication &Port...", [this] {
        ui.SetPointer(Pointer::Hourglass);
        open(WindowName::PortConfig);
    });
    addEntry(opt, M::MOptModem, "&Modem Config...", [this] { open(WindowName::ModemCntl); });
    opt->addSeparator();
    // Makes a checkable entry whose toggling writes straight into the StartupOptions member it
    // points at; it is added without a handler, so a click also reaches runEntry for its name.
    auto tick = [this](QMenu* m, const QString& name, const QString& caption, bool StartupOptions::*member) {
        QAction* a = addEntry(m, name, caption, {});
        a->setCheckable(true);
        connect(a, &QAction::toggled, this, [this, member](bool on) { state.shell.options.*member = on; });
    };
    tick(opt, M::MOptInit, "&Initialize Modem At Startup", &StartupOptions::InitAtStartup);
    tick(opt, M::MOptStartTerm, "Activate &Terminal At Startup", &StartupOptions::TermAtStartup);
    tick(opt, M::MOptStartDial, "&Dial At Startup", &StartupOptions::DialAtStartup);
    opt->addSeparator();
    tick(opt, M::MOptSaveSet, "&Save Settings on Exit", &StartupOptions::SaveOnExit);
    // Checking it here emits toggled, so SaveOnExit in the state becomes true at build time as
    // well.
    actions_[M::MOptSaveSet]->setChecked(true);

    QMenu* comm = addMenu(nullptr, M::MComm, "&Communications");
    QAction* term = addEntry(comm, M::MTermActive, "&Terminal Active", {});
    term->setCheckable(true);
    comm->addSeparator();
    addEntry(comm, M::MCommDial, "&Dial", {});
    addEntry(comm, M::MCommHang, "&Hangup", {});
    addEntry(comm, M::MCommInit, "&Initialize Modem", {});
    comm->addSeparator();
    addEntry(comm, M::MReScan, "&Scan Daisy Chain", {});
    // Each aboutToShow connection recomputes its menu's entries from the current state just before
    // that menu is displayed.
    connect(comm, &QMenu::aboutToShow, this, [this] { onCommMenuOpening(); });

    QMenu* view = addMenu(nullptr, M::MView, "&View");
    addEntry(view, M::DispC15, "Current &15-minute", {});
    addEntry(view, M::DispCHr, "Current &Hour", {});
    addEntry(view, M::DispRT, "Running &Total", {});

    QMenu* history = addMenu(nullptr, M::MHistory, "H&istory");
    addEntry(history, M::MH15m, "Last &24 hours", {});
    addEntry(history, M::MHHour, "Last &7 days", {});

    QMenu* graph = addMenu(nullptr, M::MGraph, "&Graph");
    addEntry(graph, M::MG15m, "Last &24 hours", {});
    addEntry(graph, M::MGHour, "Last &7 days", {});

    QMenu* setup = addMenu(nullptr, M::MSetup, "&Setup");
    QMenu* events = addMenu(setup, M::MEvents, "E&vents");
    addEntry(events, M::MMisc, "&Miscellaneous", {});
    addEntry(events, M::MNetwork, "&Network", {});
    addEntry(events, M::MSite, "&Site", {});
    setup->addSeparator();
    addEntry(setup, M::MSCall, "&Call Operation", {});
    addEntry(setup, M::MSMisc, "&Miscellaneous", {});
    setup->addSeparator();
    QMenu* security = addMenu(setup, M::MSecurity, "&Security");
    addEntry(security, M::MSUnitPwrd, "Local &Password Setup", {});
    addEntry(security, M::MRemotePass, "&Remote Access Password", {});
    setup->addSeparator();
    addEntry(setup, M::MSGPRSSettings, "&GPRS Settings", {});
    connect(setup, &QMenu::aboutToShow, this, [this] { onSetupMenuOpening(); });

    QMenu* app = addMenu(nullptr, M::MApplication, "&Application");
    addEntry(app, M::MISDN, "&Primary Rate D-Channel Capture", {});
    addEntry(app, M::MBERTesting, "&BER Testing", {});
    addEntry(app, M::MFuncTraf, "&Signaling", {});
    addEntry(app, M::MCaptSig, "24 Channel Signaling &Capture ", {});
    addEntry(app, M::MScCaptSig, "Single C&hannel Signaling", {});
    addEntry(app, M::MChanScan, "Channel Sc&an", {});
    connect(app, &QMenu::aboutToShow, this, [this] { onApplicationMenuOpening(); });

    QMenu* flash = addMenu(nullptr, M::MFlashMenu, "Flash &Drive");
    addEntry(flash, M::MDownload, "&Remote Data", {});
    flash->addSeparator();
    addEntry(flash, M::MFlashDrive, "Flash Drive &Space", [this] { open(WindowName::FlashDrive); });

    QMenu* help = addMenu(nullptr, M::MHelp, "&Help");
    addEntry(help, M::MHelpAbout, "&About Kelvara II", [this] { open(WindowName::HelpAbout); });
    addEntry(help, M::MSupport, "&Support", [this] { open(WindowName::Support); });

    // These start disabled; each name is resolved as an entry first and only then as a menu title.
    for (const char* name : {M::MView, M::MHistory, M::MGraph, M::MSetup, M::MApplication, M::MFlashDrive})
        setEntryEnabled(name, false);
}

QAction* MDIMenu::action(const QString& name) const
{
    // QHash::value returns null for an absent name without inserting it, so a failed lookup leaves
    // the table unchanged.
    QAction* a = actions_.value(name);
    if (!a)
        MenuName::reportUnknown(name);
    return a;
}

QMenu* MDIMenu::menu(const QString& name) const
{
    QMenu* m = menus_.value(name);
    if (!m)
        MenuName::reportUnknown(name);
    return m;
}

QAction* MDIMenu::entryOrMenu(const QString& name) const
{
    // Entries win over menus when a name is held in both tables.
    if (QAction* a = actions_.value(name))
        return a;
    if (QMenu* m = menus_.value(name))
        return m->menuAction();
    MenuName::reportUnknown(name);
    return nullptr;
}

void MDIMenu::setEntryEnabled(const QString& name, bool enabled)
{
    // Writes only when the state differs; an unknown name has already been reported and is then
    // ignored.
    if (QAction* a = entryOrMenu(name); a && a->isEnabled() != enabled)
        a->setEnabled(enabled);
}

bool MDIMenu::entryEnabled(const QString& name) const
{
    const QAction* a = entryOrMenu(name);
    return a && a->isEnabled();
}

void MDIMenu::setEntryCaption(const QString& name, const QString& caption)
{
    if (QAction* a = entryOrMenu(name); a && a->text() != caption)
        a->setText(caption);
}

QString MDIMenu::entryCaption(const QString& name) const
{
    const QAction* a = entryOrMenu(name);
    // An unknown name yields an empty caption.
    return a ? a->text() : QString();
}

void MDIMenu::showOptionTicks()
{
    // The options are copied first; setting a tick emits toggled for those that change, and the
    // tick handlers write into state.shell.options without disturbing the values still to be read
    // from the copy.
    const StartupOptions o = state.shell.options;
    actions_[M::MOptInit]->setChecked(o.InitAtStartup);
    actions_[M::MOptStartTerm]->setChecked(o.TermAtStartup);
    actions_[M::MOptStartDial]->setChecked(o.DialAtStartup);
    actions_[M::MOptSaveSet]->setChecked(o.SaveOnExit);
}

void MDIMenu::captionForConnection()
{
    // For connection type 100 the dial entries are recaptioned Connect and Disconnect and modem
    // initialisation is disabled; any other type gets the dial captions.
    if (state.port.ConnectionType == 100) {
        setEntryCaption(M::MOptStartDial, "Connect at Startup");
        setEntryCaption(M::MCommDial, "Connect");
        setEntryCaption(M::MCommHang, "Disconnect");
        setEntryEnabled(M::MCommInit, false);
    } else {
        setEntryCaption(M::MOptStartDial, "&Dial At Startup");
        setEntryCaption(M::MCommDial, "&Dial");
        setEntryCaption(M::MCommHang, "&Hangup");
    }
}

// ---------------------------------------------------------------- panels

QMdiSubWindow* MDIMenu::addPanel(QWidget* panel)
{
    // Panels get subwindows without title bars that do not move with a rubber band; each subwindow
    // is named after its panel with "Window" appended.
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
// A panel added through addPanel has a QMdiSubWindow as its parent; any other panel, or null,
// yields null here.
QMdiSubWindow* frameOf(QWidget* w) { return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr; }

void setFrameGeometry(QWidget* panel, const QRect& r)
{
    // Geometry goes to the subwindow frame when there is one, else to the bare panel, and a null
    // panel is skipped.
    if (QMdiSubWindow* sub = frameOf(panel))
        sub->setGeometry(r);
    else if (panel)
        panel->setGeometry(r);
}
} // namespace

void MDIMenu::placePanels()
{
    // Nothing is placed until setPanels has given a front panel.
    if (!frontpanel_)
        return;
    const QSize front = frontSize_;
    const QSize resultsSize = resultsSize_;
    setFrameGeometry(frontpanel_, {QPoint(0, 0), front});
    // The results panel takes the rest of the width, the events panel the full width under it.
    const int mainWidth = twipsToPixels(MainClientWidth);
    if (results_) {
        // For example, with a main width of 800 pixels, a front panel 300 wide and 120 twips
        // converting to 8 pixels, the results panel is 492 wide. The floor of 1 keeps the width
        // positive when the front panel takes it all.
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
    // Unlike placePanels, only moves frames and keeps their sizes: controls go under the front
    // panel, results to its right, events under the results height.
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
    // Cleared first so that resize and state-change events caused by the sizing below are ignored
    // by onResize.
    sh.MainWindowReady = false;

    // Falls back to the primary screen, then to a 1024 by 768 area when no screen is known.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Only the menu bar's height counts as frame height and the frame width is 0; both are stored
    // for the fixed size in onResize.
    const int frameHeight = int(pixelsToTwips(menuBar()->sizeHint().height()));
    const int frameWidth = 0;
    sh.WindowFrameHeight = frameHeight;
    sh.WindowFrameWidth = frameWidth;
    const MainPlacement p = MainWindowLoadPlacement(int(pixelsToTwips(avail.width())),
                                                    int(pixelsToTwips(avail.height())), frameWidth, frameHeight);
    sh.SmallScreenLayout = p.smallScreen;
    setWindowState(Qt::WindowNoState);
    resize(twipsToPixels(p.width), twipsToPixels(p.height));
    // The placement is in twips relative to the available area, so that area's origin is added
    // after conversion.
    move(avail.left() + twipsToPixels(p.left), avail.top() + twipsToPixels(p.top));

    // Per-run state of the link, the logins and the remote files.
    StartNewSession(state);
    state.logon.UnitResponding = false;
    state.poll.PreviousPollNonZero = false;
    // An empty download directory gets the default; a directory already set is kept.
    if (sh.general.DownloadDirectory.isEmpty())
        sh.general.DownloadDirectory = DefaultDownloadDirectory();
    setEntryEnabled(M::MRemotePass, true);
    setEntryEnabled(M::MSUnitPwrd, true);
    setEntryEnabled(M::MDownload, false);
    setEntryEnabled(M::MFlashMenu, false);

    sh.MainWindowReady = true;
}

void MDIMenu::onResize()
{
    const ShellState& sh = state.shell;
    // resizing_ guards against re-entry, since the resize below raises another resize event that
    // would call back into this rule.
    if (!sh.MainWindowReady || sh.SmallScreenLayout || resizing_)
        return;
    resizing_ = true;
    // Maximized tiles the panels, minimized only changes the caption, and a normal window is
    // forced back to its fixed size.
    if (isMaximized()) {
        setWindowTitle(MainCaption);
        tilePanels();
    } else if (isMinimized()) {
        setWindowTitle(MinimisedCaption);
    } else {
        // Width is the client width plus the frame width, and height is the frame height plus 6830
        // and 120 twips, each converted to pixels; the resize runs only when the size differs.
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
    // Minimize, maximize and restore reach the same rule as resizes.
    if (event->type() == QEvent::WindowStateChange)
        onResize();
}

void MDIMenu::closeEvent(QCloseEvent* event)
{
    // Closing is never refused.
    if (!unloaded_) {
        // Set before the shutdown work so that a later close event skips it and is simply
        // accepted.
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
    // The current enabled states go to CommMenuOnOpen, which returns new states from the
    // connection type, the socket state and whether the serial port is open.
    CommMenuState s;
    s.dial = entryEnabled(M::MCommDial);
    s.hangup = entryEnabled(M::MCommHang);
    s.initModem = entryEnabled(M::MCommInit);
    s.rescan = entryEnabled(M::MReScan);
    s = CommMenuOnOpen(s, state.port.ConnectionType, engine.socket().state(), engine.serial().isOpen());
    setEntryEnabled(M::MCommDial, s.dial);
    setEntryEnabled(M::MCommHang, s.hangup);
    setEntryEnabled(M::MCommInit, s.initModem);
    setEntryEnabled(M::MReScan, s.rescan);
    // Raw keys need full access: the terminal opens only when allowed, and closes always.
    setEntryEnabled(M::MTermActive, TerminalAllowed(state) || (windowOpen && windowOpen(WindowName::TermScrn)));
}

void MDIMenu::onSetupMenuOpening()
{
    // Passes -1 for the site when there is no controls form.
    const int siteIndex = controls_ ? controls_->cbxSite->currentIndex() : -1;
    // The interface option text and unit status flags come from inputs; the result sets the
    // call-operation entry and both the caption and the enabled state of the interface-settings
    // entry.
    const SetupMenuState s = SetupMenuOnOpen(text(inputs.interfaceOptionText), siteIndex,
                                             number(inputs.unitStatusFlags));
    setEntryEnabled(M::MSCall, s.callOperation);
    setEntryCaption(M::MSGPRSSettings, s.interfaceCaption);
    setEntryEnabled(M::MSGPRSSettings, s.interfaceEnabled);
}

void MDIMenu::onApplicationMenuOpening()
{
    // The unit status flags, status word, framing mode and framing format decide both the captions
    // and the enabled states of the application entries.
    const ApplicationMenuState s = ApplicationMenuOnOpen(number(inputs.unitStatusFlags), state.unit.StatusWord,
                                                         number(inputs.framingMode),
                                                         number(inputs.framingFormat));
    setEntryEnabled(M::MISDN, s.priCapture);
    setEntryCaption(M::MFuncTraf, s.signalingCaption);
    setEntryCaption(M::MCaptSig, s.signalingCaptureCaption);
    setEntryEnabled(M::MFuncTraf, s.signaling);
    setEntryEnabled(M::MCaptSig, s.signalingCapture);
    setEntryEnabled(M::MScCaptSig, s.singleChannel);
    setEntryEnabled(M::MChanScan, s.channelScan);
}

// ---------------------------------------------------------------- entries

void MDIMenu::selectControlsSite(int site)
{
    // Without a controls form, the site selection is dropped.
    if (controls_)
        controls_->selectSite(site);
}

void MDIMenu::fileOpen()
{
    QStringList paths;
    // A wired chooseFiles replaces the built-in dialog, which here allows several files under the
    // Open filter.
    if (chooseFiles) {
        paths = chooseFiles();
    } else {
        FileDialogRequest request;
        request.objectName = WindowName::CommonDialog1;
        request.title = QStringLiteral("Open");
        request.filter = OpenFilter;
        request.several = true;
        paths = RunFileDialog(this, modalWindows, state.shell.general, FileDialogKind::Open, request);
    }
    // An empty list, as from a cancelled chooser, ends here without touching the state.
    if (paths.isEmpty())
        return;
    openFileNames(JoinOpenFileNames(paths));
}

void MDIMenu::openFileNames(const QString& names)
{
    // The names are stored in the state before any window opens.
    state.shell.OpenFileNames = names;
    const OpenTarget target = ClassifyOpenFileNames(names);
    switch (target) {
    case OpenTarget::PriCapture:
    case OpenTarget::CapturedSignaling:
    case OpenTarget::SavedResults:
        raise();
        activateWindow();
        // PriCapture opens OpenFile, CapturedSignaling opens OpenCaptSig and SavedResults opens
        // OpenResults, after the main window has been raised and activated.
        open(target == OpenTarget::PriCapture ? WindowName::OpenFile
             : target == OpenTarget::CapturedSignaling ? WindowName::OpenCaptSig
                                                       : WindowName::OpenResults);
        break;
    case OpenTarget::None:
        // A name none of the viewers takes (typed in the dialog, or listed
        // by a dialog that matches names its own way): said, nothing opens.
        if (names.isEmpty())
            break;
        [[fallthrough]];
    case OpenTarget::OneSignalingOnly:
    case OpenTarget::OneResultsOnly:
        // The warning text is chosen by target; an empty name list never reaches this point.
        ui.ShowPlatformMessage(MessageIcon::Exclamation, "Kelvara II - System Warning", OpenWarningText(target));
        break;
    }
}

void MDIMenu::filePrint()
{
    open(WindowName::PrintFrm);
}

} // namespace kv
