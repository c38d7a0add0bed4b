#pragma once
// What the program offers the parts it installs: the program state and the
// mailboxes, the engine and its tasks, the window registry, modal windows, and
// the main window's menu. The shell's Application implements it; every install
// function receives it, so no part of the program reaches the shell itself.

#include "core/Mailbox.h"
#include "core/ui/ModalWindows.h"
#include "state/ProgramState.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDialog;
class QMdiArea;
class QWidget;

namespace kv {

class CommandListTask;
class EventsView;
class LinkEngine;
class LinkLoss;
class LinkTask;
class MainMenu;
class UiServices;
class UnitCommandTasks;
struct CommandLine;
class FeatureReplyBranches;

class ProgramHost : public QObject {
public:
    ~ProgramHost() override = default;

    ProgramState state;
    MailboxRegistry mailboxes;
    // What the install functions keep for the program's life.
    QList<std::shared_ptr<void>> installed;
    // Run once as the program ends (File > Exit or an ending signal), before
    // the end waits for the unit's work: a part ends there the work it began
    // whose window is not shown yet, so what the unit is owed gets queued.
    std::vector<std::function<void()>> endingHooks;

    // ---- the engine and its tasks ----
    virtual LinkEngine& engine() = 0;
    virtual UiServices& ui() = 0;
    virtual LinkLoss& linkLoss() = 0;
    virtual LinkTask& linkTask() = 0;
    virtual CommandListTask& commandListTask() = 0;
    virtual UnitCommandTasks& unitCommandTasks() = 0;
    // The branches of the command-list runner's feature reply reader.
    virtual FeatureReplyBranches& featureReplyBranches() = 0;
    // Task codes whose handlers are installed.
    virtual bool taskAvailable(int code) const = 0;
    // Opens a serial device and closes it again: 0 or the open error number.
    virtual int examineSerialDevice(const QString& device) const = 0;
    // The program is ending (Exit or an ending signal): windows closed from
    // now on close for the end.
    virtual bool ending() const = 0;

    // ---- windows, by control name ----
    // The parent of the program's windows; null before it exists.
    virtual QWidget* mainWindow() const = 0;
    // Names are WindowName constants; a name no part registered opens nothing
    // and is reported as a fault of the program.
    virtual void showWindow(const QString& name) = 0;
    virtual void closeWindow(const QString& name) = 0;
    virtual bool windowOpen(const QString& name) const = 0;
    // close, when given, closes the window while it is shown (modal windows).
    virtual void registerWindow(const QString& name, std::function<void()> open, std::function<void()> close = {}) = 0;
    // A window that is not modal, open until it closes; null when not open.
    virtual void trackWindow(const QString& name, QWidget* window) = 0;
    virtual QWidget* openWindow(const QString& name) const = 0;

    // Runs a modal dialog; tests replace it to answer without an event loop.
    std::function<int(QDialog&)> execDialog = defaultExec;
    // Modal windows open now (see ModalWindows.h). Every window shown with
    // exec() runs through execModal (or registers with a ModalWindows::Scope),
    // so the link-loss clean-up can post to it and close it with done(0).
    ModalWindows& modalWindows() { return modal_; }
    int execModal(const QString& name, QDialog& dialog) { return modal_.exec(name, dialog, execDialog); }

    // ---- the main window ----
    // Adds a part's menu entry handlers: install runs on the main window's
    // menu once it exists (at once when it already does).
    virtual void addMenuHandlers(std::function<void(MainMenu&)> install) = 0;
    // A menu entry by control name; null when there is none (or no main window).
    virtual QAction* menuEntry(const QString& name) const = 0;
    virtual void setMenuEntryEnabled(const QString& name, bool enabled) = 0;
    // The captions and states of the dial entries for the connection type.
    virtual void captionMenuForConnection() = 0;
    // The events panel; null before the main window exists.
    virtual EventsView* eventsView() const = 0;
    // The front panel's link caption.
    virtual void setLinkCaption(const QString& text) = 0;
    // The controls panel's line-coding label and site list.
    virtual void setControlsLineCoding(const QString& text) = 0;
    virtual void fillControlsSiteList(const QStringList& names, int selected) = 0;
    // The area that holds the windows that live inside the main window.
    virtual QMdiArea* windowArea() const = 0;
    // The lines of a setup read list; false when the list type has no builder.
    using ReadListBuilder = std::function<bool(int listType, QList<CommandLine>& lines)>;
    virtual void setReadListBuilder(ReadListBuilder build) = 0;
    // The builder set by the setup part (the print job's Setups report reads
    // the groups it does not hold); empty when none was set.
    virtual ReadListBuilder readListBuilder() const = 0;

protected:
    static int defaultExec(QDialog& dialog);
    ModalWindows modal_;
};

} // namespace kv
