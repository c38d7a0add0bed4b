#pragma once
// The application object: owns the program state, the settings, the lines, the
// link engine, the mailbox registry and the windows; wires every hook between
// them; runs the start-up steps and the shutdown order.

#include "core/SecretStore.h"
#include "core/SettingsStore.h"
#include "shell/SingleInstance.h"
#include "core/ui/ProgramHost.h"
#include "shell/ui/MDIMenu.h"
#include "link/FeatureReply.h"
#include "link/LinkEngine.h"

#include <QDeadlineTimer>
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
// INI store, the per-user secret key, the Qt lines and windows, the locks in
// the settings and data folders, the system's serial ports.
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

class Application : public ProgramHost {
    Q_OBJECT
public:
    explicit Application(ApplicationParts parts = {});
    ~Application() override;

    // The start-up steps. Returns false when another copy of the program runs
    // (the message was shown and nothing was loaded).
    bool start();
    // Ends the program in order and asks nothing (the session ends, the
    // program is told to stop): every event loop ends, so no window or box
    // waits for an answer any more; the modal windows close as on Cancel,
    // dropping what they were writing; the main window unloads as on Exit
    // (settings saved, link closed), and the unit work that queues (the
    // relay server's disconnect, an owed "hvf0", the stop of a stream) is
    // done with the events going on, the user's input left waiting. Exit
    // waits the same way; the bound of UnitWorkAtEndMs is counted once, from
    // the first of Exit and the signal.
    void endInOrder();
    static constexpr int UnitWorkAtEndMs = 5000;
    bool ending() const override { return ending_; }

    LinkEngine& engine() override { return *engine_; }
    UiServices& ui() override { return *ui_; }
    SettingsStore& store() { return *store_; }
    MDIMenu* mainWindow() const override { return main_; }
    Frontpanel* frontpanel() const { return front_; }
    ControlsForm* controls() const { return controls_; }
    Results* results() const { return results_; }
    Events* events() const { return events_; }
    EventsView* eventsView() const override;
    LinkLoss& linkLoss() override { return *linkLoss_; }
    LinkTask& linkTask() override { return *linkTask_; }
    CommandListTask& commandListTask() override { return *commandListTask_; }
    UnitCommandTasks& unitCommandTasks() override { return *unitCommandTasks_; }
    bool splashShown() const { return splashShown_; }
    bool splashOpen() const { return !splash_.isNull(); }

    // Opens a window by its control name (WindowName). A name no part
    // registered opens nothing and is reported as a fault of the program.
    void showWindow(const QString& name) override;
    void closeWindow(const QString& name) override;
    bool windowOpen(const QString& name) const override;
    void trackWindow(const QString& name, QWidget* window) override { modeless_[name] = window; }
    QWidget* openWindow(const QString& name) const override { return modeless_.value(name).data(); }
    void registerWindow(const QString& name, std::function<void()> open, std::function<void()> close = {}) override;
    // Every window asked for, in order.
    QStringList shownWindows;
    // The names of the windows registered to open.
    QStringList registeredWindows() const { return openers_.keys(); }

    bool taskAvailable(int code) const override;

    // The branches of the command-list runner's feature reply reader.
    FeatureReplyBranches featureReplies;
    FeatureReplyBranches& featureReplyBranches() override { return featureReplies; }

    int examineSerialDevice(const QString& device) const override;

    // The main window's menu and panels, for the installed parts.
    void addMenuHandlers(std::function<void(MainMenu&)> install) override;
    QAction* menuEntry(const QString& name) const override;
    void setMenuEntryEnabled(const QString& name, bool enabled) override;
    void captionMenuForConnection() override;
    void setLinkCaption(const QString& text) override;
    QMdiArea* windowArea() const override;
    void setControlsLineCoding(const QString& text) override;
    void fillControlsSiteList(const QStringList& names, int selected) override;
    void setReadListBuilder(ReadListBuilder build) override;
    ReadListBuilder readListBuilder() const override;

private:
    // The start-up steps of start(), in their order.
    // False, with the reason shown, when another copy of the program runs.
    bool acquireInstance();
    void loadMainWindowAndSplash();
    void showFixedPanels();
    void openLinkAtStart();
    // The start's steps after the link opened (or did not).
    void linkOpenedAtStart(bool open);
    void closeSplash();
    // The start-up options: terminal, modem initialization, dialling or the link.
    void runStartupOptions();
    void dialOrLinkAtStart(bool serial);
    void createWindows();
    void wireMainWindow();
    void loadSettings();
    void unload();
    // The work queued for the unit that the end waits for.
    bool unitWorkPending() const;
    void finishUnitWork();
    // The parts' ending hooks, once.
    void endPartsWork();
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
    QList<std::function<void(MainMenu&)>> menuHandlers_;
    QHash<QString, std::function<void()>> openers_;
    QHash<QString, std::function<void()>> closers_;
    QHash<QString, QPointer<QWidget>> modeless_;
    QSet<int> installedTasks_;
    bool unloaded_ = false;
    bool ending_ = false;
    QDeadlineTimer unitWorkDeadline_; // while ending: when waiting for the unit stops
    bool partsEnded_ = false;
};

} // namespace kv
