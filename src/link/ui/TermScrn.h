#pragma once
// The terminal window: a sizable child of the main window whose text box shows
// what the unit sends and whose keys go to the unit one at a time. Its
// activation takes the line (terminal mode) and another child window becoming
// active, or its closing, hands the line back to link establishment.

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

class QMdiArea;
class QMdiSubWindow;

namespace kv {

class ProgramHost;
class LinkEngine;
class TerminalSession;

class TermScrn : public QWidget {
    Q_OBJECT
public:
    TermScrn(TerminalSession& session, LinkEngine& engine, QWidget* parent = nullptr);
    ~TermScrn() override;

    QPlainTextEdit* tbxTerm = nullptr;

    // Load: ticks the menu entry, takes the size (or is maximised in a small
    // main window), centres itself in the client area and enters terminal
    // mode. Returns the child window that holds it.
    QMdiSubWindow* load(QMdiArea* area);
    // Shows received bytes at the end of the text box.
    void showReceived(const QByteArray& received);

    // Ticks or unticks the main window's "Terminal Active" entry.
    std::function<void(bool)> setMenuTick;
    // Runs when the window has unloaded (it is deleted later).
    std::function<void()> onUnloaded;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onChildActivated(QMdiSubWindow* window);

    TerminalSession& session_;
    LinkEngine& engine_;
    QPointer<QMdiSubWindow> frame_;
    QPointer<QMdiSubWindow> lastActive_;
    bool unloaded_ = false;
};

// Registers the window with the application: the menu entry and the start-up
// option open it; while terminal mode is not allowed it is refused with a message.
void InstallTermScrn(ProgramHost& app, TerminalSession& session);

} // namespace kv
