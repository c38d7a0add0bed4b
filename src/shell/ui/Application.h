#pragma once
// The application object: owns the program state, the settings, the lines, the
// link engine, the mailbox registry and the windows; wires every hook between
// them; runs the start-up steps and the shutdown order.

#include "state/ProgramState.h"
#include "core/SecretStore.h"
#include "core/SettingsStore.h"
#include "shell/SingleInstance.h"
#include "core/ui/ModalWindows.h"
#include "link/FeatureReply.h"
#include "link/LinkEngine.h"
#include "core/Mailbox.h"

#include <QDialog>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

namespace kv {

class Frontpanel;
class LinkLoss;
class LinkTask;
class StatusPoll;
class CommandListTask;
class UnitCommandTasks;
class ShellLinkLossView;
class ShellStatusPollView;
class Results;
class Events;
class ControlsForm;
class MDIMenu;
class Opening;
class TerminalSession;
struct UnitIdentity;

// Versions shown on the splash and in the about box.
constexpr int ProgramMajorVersion = 1;
constexpr int ProgramMinorVersion = 0;
inline QString BuildVersionText(int major, int minor)
{
    return "Version " + QString::number(major) + "." + QString::number(minor);
}

// What the program runs on. Unset members get the program's own: the per-user
// INI store, the per-user secret key, the Qt lines and windows, the lock in the
// per-user runtime location, the system's serial ports.
struct ApplicationParts {
    SettingsStore* store = nullptr;
    SecretStore* secrets = nullptr;
    SerialLine* serial = nullptr;
    SocketLine* socket = nullptr;
    UiServices* ui = nullptr;
    QString lockFilePath;
    std::function<QStringList()> availableSerialDevices;
    // How the communication settings dialog looks at a serial device (opened
    // and closed at once): 0 or the open error number.
    std::function<int(const QString& device)> examineSerialDevice;
};

class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(ApplicationParts parts = {});
    ~Application() override;

    // The start-up steps. Returns false when another copy of the program runs
    // (the message was shown and nothing was loaded).
    bool start();

    ProgramState state;
    MailboxRegistry mailboxes;
    LinkEngine& engine() { return *engine_; }
    UiServices& ui() { return *ui_; }
    SettingsStore& store() { return *store_; }
    MDIMenu* mainWindow() const { return main_; }
    Frontpanel* frontpanel() const { return front_; }
    ControlsForm* controls() const { return controls_; }
    Results* results() const { return results_; }
    Events* events() const { return events_; }
    LinkLoss& linkLoss() { return *linkLoss_; }
    LinkTask& linkTask() { return *linkTask_; }
    CommandListTask& commandListTask() { return *commandListTask_; }
    bool splashShown() const { return splashShown_; }
    bool splashOpen() const { return !splash_.isNull(); }

    // Opens a window by its control name. Windows that are not part of this
    // version open a stand-in that says so.
    void showWindow(const QString& name);
    void closeWindow(const QString& name);
    bool windowOpen(const QString& name) const;
    // A window that is not modal, open until it closes; null when not open.
    void trackWindow(const QString& name, QWidget* window) { modeless_[name] = window; }
    QWidget* openWindow(const QString& name) const { return modeless_.value(name).data(); }
    // close, when given, closes the window while it is shown (modal windows).
    void registerWindow(const QString& name, std::function<void()> open, std::function<void()> close = {});
    // Every window opened, in order (stand-ins included).
    QStringList shownWindows;

    // Runs a modal dialog; tests replace it to answer without an event loop.
    std::function<int(QDialog&)> execDialog = [](QDialog& d) { return d.exec(); };

    // Modal windows open now (see ModalWindows.h). Every window shown with
    // exec() runs through execModal (or registers with a ModalWindows::Scope),
    // so the link-loss clean-up can post to it and close it with done(0).
    ModalWindows& modalWindows() { return modal_; }
    int execModal(const QString& name, QDialog& dialog) { return modal_.exec(name, dialog, execDialog); }

    // Task codes whose handlers are installed.
    bool taskAvailable(int code) const { return installedTasks_.contains(code); }

    // The branches of the command-list runner's feature reply reader.
    FeatureReplyBranches featureReplies;
    // What the subsystems' install functions keep for the program's life.
    QList<std::shared_ptr<void>> installed;

    // Opens a serial device and closes it again: 0 or the open error number.
    int examineSerialDevice(const QString& device) const;

private:
    void createWindows();
    void wireMainWindow();
    void loadSettings();
    void unload();
    void installTasks();
    void wirePanels();
    void waitBox(const QString& message, const std::function<void()>& startTask);
    UnitIdentity unitIdentity() const;

    std::unique_ptr<SettingsStore> ownStore_;
    std::unique_ptr<SecretStore> ownSecrets_;
    std::unique_ptr<SerialLine> ownSerial_;
    std::unique_ptr<SocketLine> ownSocket_;
    std::unique_ptr<UiServices> ownUi_;
    SettingsStore* store_;
    SecretStore* secrets_;
    SerialLine* serial_;
    SocketLine* socket_;
    UiServices* ui_;
    std::unique_ptr<LinkEngine> engine_;
    SingleInstance instance_;
    std::function<QStringList()> availableSerialDevices_;
    std::function<int(const QString&)> examineSerialDevice_;

    MDIMenu* main_ = nullptr;
    Frontpanel* front_ = nullptr;
    ControlsForm* controls_ = nullptr;
    Results* results_ = nullptr;
    Events* events_ = nullptr;
    std::unique_ptr<LinkLoss> linkLoss_;
    std::unique_ptr<LinkTask> linkTask_;
    std::unique_ptr<StatusPoll> statusPoll_;
    std::unique_ptr<CommandListTask> commandListTask_;
    std::unique_ptr<UnitCommandTasks> unitCommandTasks_;
    std::unique_ptr<TerminalSession> terminal_;
    std::unique_ptr<ShellLinkLossView> lossView_;
    std::unique_ptr<ShellStatusPollView> pollView_;
    QPointer<Opening> splash_;
    bool splashShown_ = false;
    QHash<QString, std::function<void()>> openers_;
    QHash<QString, std::function<void()>> closers_;
    QHash<QString, QPointer<QWidget>> modeless_;
    ModalWindows modal_;
    QSet<int> installedTasks_;
    bool unloaded_ = false;
};

} // namespace kv
