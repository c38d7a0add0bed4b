#pragma once
// What every setup window shares: the mailbox codes Ready (the group is ready:
// fill and show modally), Written (the write list is done: hide) and Failed (a
// read or a write failed: the failure box, then hide); OK, which writes only what the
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
    // Destroys the window once nothing of it is running any more: at once when
    // it is not shown, else when its modal show has returned (the posted show
    // reads the window after it); a show still waiting to run never shows.
    void destroyWhenDone();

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
    // The program shows the window (not the window system restoring it after
    // a minimize): before its texts are fitted and its first control focused,
    // and after.
    virtual void aboutToShow() {}
    virtual void shown() {}
    // The program hid the window (OK, Cancel, the close box, link loss; not
    // the window system minimizing it).
    virtual void hidden() {}
    // Checks made when OK is pressed, before anything is compared or sent; a
    // window that refuses says why and keeps its values (nothing is sent).
    virtual bool checkBeforeWrite() { return true; }
    // The window's list ended: Written (done) or Failed (failed, CommandListIndex
    // still names the failing line). Runs before anything else of the code.
    virtual void listEnded(bool /*done*/) {}

    // The group's read flag is cleared when a write list of the window ends
    // without Written (a failure, or the link lost before the end), so the next
    // opening reads the unit again.
    void heldOnlyOnceWritten() { heldOnlyOnceWritten_ = true; }
    // A write list of the window was queued and has not ended yet.
    bool writeOutstanding() const { return writeOutstanding_; }
    // The latest write list will never end (the link it ran over is gone).
    void writeAbandoned() { writeOutstanding_ = false; }
    // The last line of the window's latest write list has gone to the unit.
    bool lastWriteLineSent() const;

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override;
    void changeEvent(QEvent* event) override;
    // Tab into an option group lands on its selected button, and leaves the
    // group at the next Tab (the arrow keys move within it).
    bool focusNextPrevChild(bool next) override;

    SetupContext ctx_;

private:
    void setLinkCaption(const QString& text);
    // Every text whole at the window's font (drop-down lists, check boxes,
    // option buttons, labels); OK and Cancel stay at the bottom right.
    void fitTexts();
    // Gives the focus to the first control of the tab order that takes a value.
    void focusFirstControl();
    void opened();
    void written();
    void failed();

    int writeListType_;
    bool ParameterReadFlags::*readFlag_;
    bool inModal_ = false;
    bool destroyAfterShow_ = false;
    bool hiding_ = false;
    bool heldOnlyOnceWritten_ = false;
    bool writeOutstanding_ = false; // a write list was queued and has not ended
    int writeLast_ = -1;            // index of the last line of the latest write list
};

} // namespace kv
