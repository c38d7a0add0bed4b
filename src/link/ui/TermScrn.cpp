/*
 * Shows what the unit sends as plain text in a window of the MDI area, and sends typed keys to the
 * unit one byte at a time. The constructor points the engine's onTerminalText hook at
 * showReceived. load adds the window as a subwindow, either sizes it or maximises it, and puts the
 * session in terminal mode. Changes of the active subwindow are reported to the session as
 * Activated or Deactivated. Closing the window clears the hook and the menu tick, and tells the
 * session and the host. InstallTermScrn registers the opener: it brings forward a window that is
 * already open, refuses when the terminal is not allowed, and otherwise creates and tracks a new
 * window.
 */
#include "link/ui/TermScrn.h"
#include "core/MenuNames.h"
#include "core/WindowNames.h"

#include "core/Twips.h"
#include "core/ui/ProgramHost.h"
#include "link/ui/TerminalMenu.h"
#include "core/UiServices.h"
#include "link/LinkEngine.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/FixedPitchFont.h"
#include "link/Terminal.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace kv {

namespace {
// This is the preferred window size. load applies it only when the area's viewport is at least
// this large, and otherwise maximises the window.
constexpr double LoadWidthTwips = 8670;
constexpr double LoadHeightTwips = 5670;

// A monospace font in place of Fixedsys, size 9.
QFont terminalFont()
{
    return FixedPitchFont({"Fixedsys"}, 9);
}

// The byte a key sends, or -1 for a key that sends nothing (the caret and
// scrolling keys keep their meaning in the text box).
int keyByte(const QKeyEvent* key)
{
    // Return and Enter both send CR, Backspace sends 8, Escape sends 27 and Tab sends 9.
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return '\r';
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Tab:
        return '\t';
    default:
        break;
    }
    // Control with a letter gives its control code, as a terminal does.
    if ((key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
        return key->key() - Qt::Key_A + 1;
    const QString text = key->text();
    // Only a single character in the 0 to 255 range is sent. Keys without text, composed text of
    // several characters and characters above 0xFF return -1.
    if (text.size() != 1 || text[0].unicode() > 0xFF)
        return -1;
    return text[0].unicode();
}
} // namespace

TermScrn::TermScrn(TerminalSession& session, LinkEngine& engine, QWidget* parent)
    : QWidget(parent), session_(session), engine_(engine)
{
    setObjectName(WindowName::TermScrn);
    setWindowTitle("Kelvara Terminal");
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(grey);

    tbxTerm = new QPlainTextEdit(this);
    tbxTerm->setObjectName("tbxTerm");
    tbxTerm->setFrameShape(QFrame::NoFrame);
    tbxTerm->setLineWrapMode(QPlainTextEdit::NoWrap);
    tbxTerm->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tbxTerm->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tbxTerm->setUndoRedoEnabled(false);
    tbxTerm->setFont(terminalFont());
    QPalette text = tbxTerm->palette();
    text.setColor(QPalette::Text, Qt::black);
    tbxTerm->setPalette(text);
    // Nothing typed or pasted shows by itself: only what the unit sends.
    tbxTerm->setReadOnly(true);
    // Selection stays possible, so received text can be copied while editing is off.
    tbxTerm->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The filter sees keys before the read-only box does, so they can be sent to the unit instead.
    tbxTerm->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tbxTerm);

    // Each newly built window takes over the hook. closeEvent or the destructor clears it again.
    engine_.onTerminalText = [this](const QByteArray& received) { showReceived(received); };
}

TermScrn::~TermScrn()
{
    // A closed window let go of the engine's text hook when it unloaded; a
    // window opened since then holds it now.
    if (!unloaded_)
        engine_.onTerminalText = {};
}

QMdiSubWindow* TermScrn::load(QMdiArea* area)
{
    frame_ = area->addSubWindow(this, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                          | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    frame_->setObjectName("TermScrnWindow");
    // After closeEvent, the subwindow and this widget inside it are deleted.
    frame_->setAttribute(Qt::WA_DeleteOnClose);
    // The subwindow that was active before becomes the baseline, so the first activation of frame_
    // counts as a visit.
    lastActive_ = area->activeSubWindow();
    connect(area, &QMdiArea::subWindowActivated, this, &TermScrn::onChildActivated);

    if (setMenuTick)
        setMenuTick(true);
    const QSize client = area->viewport()->size();
    // The viewport is compared in twips. A viewport of exactly 8670 by 5670 twips still fits.
    const bool fits = pixelsToTwips(client.width()) >= LoadWidthTwips
        && pixelsToTwips(client.height()) >= LoadHeightTwips;
    if (fits) {
        frame_->resize(twipsToPixels(LoadWidthTwips), twipsToPixels(LoadHeightTwips));
        CentreInMdiClient(frame_, area->viewport());
    }
    // Terminal mode is entered before the frame is shown and activated, so the activation reaching
    // onChildActivated finds the session already in that mode.
    session_.EnterTerminalMode();
    if (fits)
        frame_->show();
    else
        frame_->showMaximized();
    area->setActiveSubWindow(frame_);
    // Focus goes to the text box, so keys pass through the filter at once.
    tbxTerm->setFocus();
    return frame_;
}

void TermScrn::onChildActivated(QMdiSubWindow* window)
{
    // Returning from another application, or leaving for it, is no visit.
    if (unloaded_ || !window || window == lastActive_)
        return;
    lastActive_ = window;
    if (window == frame_) {
        session_.Activated();
        return;
    }
    // Leaving for another child window deactivates the session, but frame_ is raised, so the
    // terminal stays on top of the other windows.
    session_.Deactivated();
    if (frame_)
        frame_->raise();
}

void TermScrn::showReceived(const QByteArray& received)
{
    // The converted bytes are appended to the whole shown text. When the result only extends that
    // text, just the tail is inserted: shown "ab" and result "abc" inserts "c". Otherwise, when
    // the start was rewritten or trimmed, the whole text is replaced.
    const QString shown = tbxTerm->toPlainText();
    const QString now = AppendTerminalText(shown, TerminalTextOf(received));
    QTextCursor cursor(tbxTerm->document());
    cursor.movePosition(QTextCursor::End);
    if (now.size() >= shown.size() && now.startsWith(shown)) {
        cursor.insertText(now.mid(shown.size()));
    } else {
        tbxTerm->setPlainText(now);
        cursor = QTextCursor(tbxTerm->document());
        cursor.movePosition(QTextCursor::End);
    }
    // The caret moves to the end, and the view scrolls so the newest text is visible.
    tbxTerm->setTextCursor(cursor);
    tbxTerm->ensureCursorVisible();
}

bool TermScrn::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tbxTerm && event->type() == QEvent::KeyPress) {
        const int byte = keyByte(static_cast<QKeyEvent*>(event));
        // Keys without a byte keep their usual handling in the box, such as moving the caret or
        // scrolling.
        if (byte < 0)
            return QWidget::eventFilter(watched, event);
        session_.SendKey(char(byte));
        // Returning true consumes the key, so the read-only box never handles it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TermScrn::closeEvent(QCloseEvent* event)
{
    if (!unloaded_) {
        // The flag keeps a repeated close from running these steps twice, and it tells the
        // destructor that the hook was already let go.
        unloaded_ = true;
        session_.Unloaded();
        if (setMenuTick)
            setMenuTick(false);
        // The hook is cleared here because a new window may take it over before this one is
        // deleted.
        engine_.onTerminalText = {};
        if (onUnloaded)
            onUnloaded();
    }
    event->accept();
}

void InstallTermScrn(ProgramHost& app, TerminalSession& session)
{
    app.addMenuHandlers(InstallTerminalMenu);
    app.registerWindow(WindowName::TermScrn, [&app, &session] {
        QMdiArea* area = app.windowArea();
        if (!area)
            return;
        // A terminal window that is already open is activated instead of a second one being made.
        if (auto* open = qobject_cast<QMdiSubWindow*>(app.openWindow(WindowName::TermScrn))) {
            area->setActiveSubWindow(open);
            return;
        }
        if (!TerminalAllowed(app.state)) {
            app.ui().ShowPlatformMessage(MessageIcon::Exclamation, "Kelvara II - System Warning",
                                         TerminalRefusedText);
            return;
        }
        auto* window = new TermScrn(session, app.engine());
        window->setMenuTick = [&app](bool on) {
            if (QAction* entry = app.menuEntry(MenuName::MTermActive))
                entry->setChecked(on);
        };
        // Untracking on unload lets the next open create a fresh window.
        window->onUnloaded = [&app] { app.trackWindow(WindowName::TermScrn, nullptr); };
        // The tracked object is the subwindow returned by load, which matches the qobject_cast of
        // the openWindow check above.
        app.trackWindow(WindowName::TermScrn, window->load(area));
    });
}

} // namespace kv
