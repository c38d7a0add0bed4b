#pragma once
// The main window: the multiple-document frame with the whole menu tree, the
// one-shot timers, and the four fixed panels (front panel, controls, results,
// events). Menu entries open the windows of the other parts of the program,
// start or queue link tasks, or change program-wide variables.

#include "shell/MenuRules.h"
#include "link/TaskRequests.h"

#include <QAction>
#include <QHash>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <functional>

namespace kv {

struct ProgramState;
class LinkEngine;
class UiServices;
class MailboxRegistry;
class ControlsForm;

// What the menus read of the unit and the link that other parts of the program
// keep. The application wires each to its owner; unset ones read as neutral.
struct MenuInputs {
    std::function<QString()> interfaceOptionText;  // "RJ-45 ETHERNET (OPT 01)", "NONE"...
    std::function<QString()> interfaceOptionCode;  // "01"...
    std::function<int()> unitStatusFlags;
    std::function<int()> framingMode;              // 1 E1
    std::function<int()> framingFormat;
    std::function<int()> revisionLetter;           // character code of the revision letter
    std::function<int()> revisionNumber;
    std::function<bool()> oldFirmware;
    std::function<QString()> localPassword;
    std::function<int()> selectedSite;
    std::function<void(int)> setSelectedSite;
    std::function<void()> setScanSitesPending;     // ScanSitesPending := -1
    std::function<bool(int taskCode)> taskAvailable;
    // The lines of a setup read list; false when the builder of that list
    // type is not available.
    std::function<bool(int listType, QList<CommandLine>& lines)> buildReadList;
};

class MDIMenu : public QMainWindow {
    Q_OBJECT
public:
    MDIMenu(ProgramState& state, LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes,
            QWidget* parent = nullptr);

    // ---- the menu tree, by control name ----
    QAction* action(const QString& name) const { return actions_.value(name); }
    QMenu* menu(const QString& name) const { return menus_.value(name); }
    // Enables a menu (its title in the menu bar) or an entry by name.
    void setEntryEnabled(const QString& name, bool enabled);
    bool entryEnabled(const QString& name) const;
    void setEntryCaption(const QString& name, const QString& caption);
    QString entryCaption(const QString& name) const;

    // Loads the option ticks from the state, and writes them back.
    void showOptionTicks();
    // Captions and states of the dial entries for the connection type.
    void captionForConnection();

    // ---- panels ----
    QMdiArea* mdiArea() const { return mdi_; }
    QMdiSubWindow* addPanel(QWidget* panel);
    void setPanels(QWidget* frontpanel, ControlsForm* controls, QWidget* results, QWidget* events);
    void placePanels();
    void tilePanels();

    // ---- window events ----
    void loadWindow();               // Load: size, place, reset per-run state
    void onResize();                 // Resize rule
    // ---- menu-opening rules ----
    void onCommMenuOpening();
    void onSetupMenuOpening();
    void onApplicationMenuOpening();

    // ---- entries ----
    void fileOpen();
    void openFileNames(const QString& names);
    void filePrint();
    void setupEntry(const QString& entry);
    void interfaceSettingsEntry();
    void viewEntry(int category);
    void historyEntry(bool graph, int mode);
    void applicationEntry(const QString& entry);
    void commEntry(const QString& entry);
    void remoteDataEntry();
    void remoteDataOpenStep();
    void localPasswordEntry();
    void remoteAccessPasswordEntry();

    // ---- one-shot timers ----
    QTimer Opt1Hrdw1Timer;
    QTimer RptTimer;
    QTimer WaitTimer;
    void armOpt1Timer(int action, int ms);
    void onOpt1Timer();
    void onRptTimer();
    // How often a full queue is met before the second record is given up.
    static constexpr int SecondRecordTries = 10;
    static inline const QString SecondRecordNotSentText =
        "The unit stayed busy: the second remote password record was not sent, so the old remote password "
        "may still be accepted. Set the Remote Access Password again.";
    void onWaitTimer();

    // ---- wired by the application ----
    MenuInputs inputs;
    // Opens a window by its control name, modally unless it says otherwise.
    std::function<void(const QString& window)> showWindow;
    // Closes a window by name (the terminal window's own entry).
    std::function<void(const QString& window)> closeWindow;
    std::function<bool(const QString& window)> windowOpen;
    // The Open dialog: the chosen paths, none when cancelled.
    std::function<QStringList()> chooseFiles;
    // Runs when the window unloads, after the RTS line was dropped: the
    // shutdown order of the application.
    std::function<void()> onUnload;
    // The wait box: shown modally with the message after startTask ran, until
    // the task closes it.
    std::function<void(const QString& message, const std::function<void()>& startTask)> showWaitBox;
    // The front panel's link caption and the restart button.
    std::function<void(const QString&)> setLinkCaption;

    ControlsForm* controls() const { return controls_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QMenu* addMenu(QMenu* parent, const QString& name, const QString& caption);
    QAction* addEntry(QMenu* menu, const QString& name, const QString& caption, std::function<void()> onClick);
    void buildMenus();
    void open(const QString& window);
    bool taskAvailable(int code) const;
    void waitBox(const QString& message, const std::function<void()>& startTask);
    bool queueReadList(const QString& window, int listType, const QList<CommandLine>& lines);
    QString text(const std::function<QString()>& f) const { return f ? f() : QString(); }
    int number(const std::function<int()>& f, int fallback = 0) const { return f ? f() : fallback; }

    ProgramState& state_;
    LinkEngine& engine_;
    UiServices& ui_;
    int secondRecordTries_ = 0;
    MailboxRegistry& mailboxes_;
    QMdiArea* mdi_ = nullptr;
    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    QWidget* frontpanel_ = nullptr;
    ControlsForm* controls_ = nullptr;
    QWidget* results_ = nullptr;
    QWidget* events_ = nullptr;
    QSize frontSize_, resultsSize_, eventsSize_;
    bool unloaded_ = false;
    bool resizing_ = false;
};

} // namespace kv
