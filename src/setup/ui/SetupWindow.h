#pragma once
// What every setup window shares: the mailbox codes "1" (the group is ready:
// fill and show modally), "2" (the write list is done: hide) and "F" (a read or
// a write failed: the failure box, then hide); OK, which writes only what the
// user changed and commits it to the held values once the unit's list was
// accepted; Cancel and the close box, which only hide; OK disabled while the
// user may only view and while the window's own write list runs.
//
// The windows are created hidden at start-up and live until the program ends:
// an unload is turned into a hide unless the program is really ending.

#include "core/Mailbox.h"
#include "link/TaskRequests.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace kv {

struct ProgramState;
struct ParameterReadFlags;
class LinkEngine;
class ModalWindows;
class UiServices;

// What a setup window works with.
struct SetupContext {
    ProgramState& state;
    LinkEngine& engine;
    MailboxRegistry& mailboxes;
    QWidget* mainWindow = nullptr;
    // Where the window registers while it is shown modally, so the link-loss
    // clean-up finds it (none in tests that show it without waiting).
    ModalWindows* modalWindows = nullptr;
};

class SetupWindow : public QDialog, public MailboxWindow {
    Q_OBJECT
public:
    // `readFlag`: the group's read flag (nullptr for a group without one).
    SetupWindow(const QString& name, const QString& title, int writeListType, bool ParameterReadFlags::*readFlag,
                SetupContext context);
    ~SetupWindow() override;

    QString name() const { return objectName(); }
    void onMailbox(const QString& code) override;

    // The one place the window is shown modally from inside its "1" handler;
    // the link goes on beneath it. Tests may show it without waiting.
    std::function<void(SetupWindow&)> runModal;

    // True while this window's write list waits or runs.
    bool writing() const;
    // OK enabled unless the user may only view or the window's list still runs.
    void updateOkEnabled();

    QPushButton* sscOK = nullptr;
    QPushButton* sscCancel = nullptr;
    QLabel* lblMailbox = nullptr;

    void okClicked();
    void cancelClicked();
    // Hides the window, ending its modal show.
    void hideWindow();

protected:
    // Fills the controls from the held values.
    virtual void fillControls() = 0;
    // The commands for what the user changed, in the window's order; remembers
    // the values to commit.
    virtual QList<CommandLine> prepareWrite() = 0;
    // Copies the remembered values into the held set (the list was accepted).
    virtual void commitWrite() = 0;
    // Placement before the window is shown.
    virtual void placeWindow();
    // Each time the window becomes the active window.
    virtual void activated() {}

    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void changeEvent(QEvent* event) override;

    SetupContext ctx_;

private:
    void setLinkCaption(const QString& text);
    void opened();
    void written();
    void failed();

    int writeListType_;
    bool ParameterReadFlags::*readFlag_;
    bool inModal_ = false;
    bool hiding_ = false;
};

} // namespace kv
