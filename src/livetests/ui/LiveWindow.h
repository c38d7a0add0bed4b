#pragma once
// What every live-application window shares: it is a modal dialog with a
// mailbox, registered as loaded while it exists; it is shown through the
// program's modal runner, runs its opening steps once after it is shown
// (never on an activation event), and runs its closing steps exactly once,
// however it closes (Close, the close box, a failure, the link-loss clean-up).

#include "core/Mailbox.h"
#include "link/StatusPoll.h"

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;

namespace kv {

class LinkEngine;
class UiServices;
struct ProgramState;
struct RequestResult;

class LiveWindow : public QDialog, public MailboxWindow {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> beep;            // the platform beep
        std::function<void()> print;           // the print dialog, report type already chosen
        std::function<int(QDialog&)> runModal; // runs the window modally while it is registered
    };

    LiveWindow(const QString& name, LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner,
               Hooks hooks);
    ~LiveWindow() override;

    // Shows the window modally; the opening steps run once it is shown. The
    // closing steps have run when it returns.
    void runModal();
    // The opening steps, once (runModal runs them after the window is shown).
    void opened();
    void onMailbox(const QString& code) override;
    void done(int result) override;

    QLabel* lblMailbox = nullptr;

    bool closing() const { return closing_; }

    // Courier New, or a metric-compatible fixed-pitch font.
    static QFont fixedFont(double points, bool bold);

protected:
    // The opening steps (once, after the window is shown).
    virtual void activate() = 0;
    // A mailbox code (never empty, never while closing).
    virtual void mailbox(const QString& code) = 0;
    // The closing steps; run once, only when the window was opened.
    virtual void unload() = 0;

    void closeEvent(QCloseEvent* event) override;
    // "Loading..." in the link panel and the hourglass, or both cleared.
    void loading(bool on);
    // The application the status poll asks the unit for.
    void setMonitorMode(PollMode mode);
    // From here on no mailbox code reaches the window: it is closing.
    void startClosing() { closing_ = true; }
    // Why a request was refused, as the user is told.
    static QString refusalText(const RequestResult& r);
    // Tells the user why a request was refused.
    void refused(const RequestResult& r);
    // Places the window on the main window.
    void place();

    LinkEngine& engine_;
    ProgramState& state_;
    UiServices& ui_;
    MailboxRegistry& mailboxes_;
    QWidget* owner_;
    Hooks hooks_;
    QString name_;

private:
    void closingSteps();

    bool activated_ = false;
    bool closing_ = false;
    bool unloaded_ = false;
};

} // namespace kv
